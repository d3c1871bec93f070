/*
 * Tests which bars regrid_candidates flags as running at another beat level than the bars around
 * them, then the helpers for spans, beat lengths and onset windows. A Layout is built by chained
 * calls that append beat times and tiling entries together; done comes last, because it turns the
 * collected times into the segment. flags_of runs the function under test on that segment and
 * tiling and writes one digit per bar, so a failure shows which bar differs.
 */
#include "core/bars/regrid_candidates.h"

#include "core/bars/bar_tiling.h"
#include "core/bars/onset_window.h"
#include "core/decoder/onset_codes.h"

#include "bars_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{

using velmora::BarTiling;

/** A segment and its tiling built bar by bar: each bar holds `meter` beats of `beat` seconds;
    a cut bar holds fewer beats than its meter. One closing beat follows the last bar. */
struct Layout
{
    velmora::BarSegment segment;
    BarTiling tiling;

    // A negative `beats` asks for a full bar, while bar (4, 1.0, 2) appends two beats under a
    // 4-beat meter and so makes a cut bar.
    Layout& bar (std::int32_t meter, double beat, std::int64_t beats = -1)
    {
        const std::int64_t count = beats < 0 ? meter : beats;
        const auto start = static_cast<std::int64_t> (times.size());
        for (std::int64_t i = 0; i < count; ++i)
        {
            // Stored before it advances, so after the loop `now` is the time at which the next bar
            // or the closing beat starts.
            times.push_back (now);
            now += beat;
        }
        tiling.bars.push_back ({ start, meter, count });
        return *this;
    }

    /** A full bar whose beats last the given seconds. */
    Layout& bar_of (const std::vector<double>& beats)
    {
        const auto start = static_cast<std::int64_t> (times.size());
        for (const double beat : beats)
        {
            times.push_back (now);
            now += beat;
        }
        const auto meter = static_cast<std::int32_t> (beats.size());
        tiling.bars.push_back ({ start, meter, meter });
        return *this;
    }

    Layout& bars (int count, std::int32_t meter, double beat)
    {
        for (int k = 0; k < count; ++k)
            bar (meter, beat);
        return *this;
    }

    /** The segment, with a closing beat unless `closed` is false. */
    Layout& done (bool closed = true)
    {
        // The closing beat belongs to no bar of the tiling but gives the last one a measured end:
        // bar (4, 0.5) yields beats at 0, 0.5, 1 and 1.5 s, and this one at 2 s.
        if (closed)
            times.push_back (now);
        segment = bars_test::segment_of (times, std::vector<std::int64_t> (times.size()), std::vector<std::int64_t> (times.size()));
        return *this;
    }

    std::vector<double> times;
    double now = 0.0;
};

/** Flags as a text of 0 and 1, one digit per bar. */
std::string flags_of (const Layout& layout, std::int32_t dominant)
{
    const auto flags = velmora::regrid_candidates (layout.segment, layout.tiling, dominant, bars_test::full_params());
    std::string text;
    for (const auto f : flags)
        text += f != 0 ? '1' : '0';
    return text;
}

TEST (RegridCandidates, MarksBarsAtAnotherBeatLevel)
{
    // These beats add up to 2 s, as four steady beats of 0.5 s do, so the last two cases differ in
    // the steadiness of the neighbours and not in any bar's length.
    const std::vector<double> uneven { 0.4, 0.6, 0.4, 0.6 };
    struct Case
    {
        const char* name;
        Layout layout;
        std::int32_t dominant;
        std::string flags;
    };
    // The steady neighbours last 4 x 0.5 = 2 s. Three beats of 2/3 s fill the same 2 s and are
    // marked; three beats of 0.5 s keep the neighbours' beat, last 1.5 s and are not. Four beats
    // of 1 s or 0.25 s give 4 s or 1 s, double or half, and are marked.
    const Case cases[] = {
        { "one full bar", Layout().bar (4, 0.5).done(), 4, "0" },
        { "3-beat bar as long as its 4-beat neighbours",
          Layout().bars (4, 4, 0.5).bar (3, 2.0 / 3.0).bars (4, 4, 0.5).done(), 4, "000010000" },
        { "3-beat bar three quarters as long", Layout().bars (4, 4, 0.5).bar (3, 0.5).bars (4, 4, 0.5).done(), 4, "000000000" },
        { "4-beat bar twice as long", Layout().bars (4, 4, 0.5).bar (4, 1.0).bars (4, 4, 0.5).done(), 4, "000010000" },
        { "4-beat bar half as long", Layout().bars (4, 4, 0.5).bar (4, 0.25).bars (4, 4, 0.5).done(), 4, "000010000" },
        { "cut final bars are never marked and do not count as neighbours",
          Layout().bars (4, 4, 0.5).bar (4, 1.0, 2).done(), 4, "00000" },
        { "unsteady neighbours mark nothing",
          Layout().bar_of (uneven).bar_of (uneven).bar_of (uneven).bar_of ({ 0.8, 1.2, 0.8, 1.2 }).bar_of (uneven).bar_of (uneven).done(),
          4, "000000" },
        { "the same with steady neighbours", Layout().bars (3, 4, 0.5).bar_of ({ 0.8, 1.2, 0.8, 1.2 }).bars (2, 4, 0.5).done(), 4,
          "000100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (flags_of (c.layout, c.dominant), c.flags) << c.name;
}

TEST (RegridCandidates, EquallyFrequentNeighbourMetersGoToTheDominantThenTheSmaller)
{
    // Two 3-beat and two 4-beat neighbours on either side: a 2-beat bar of 1 s beats lasts as
    // long as a 4-beat bar (2 s), not as a 3-beat bar (1.5 s).
    auto layout = Layout().bars (2, 3, 0.5).bars (2, 4, 0.5).bar (2, 1.0).bars (2, 4, 0.5).bars (2, 3, 0.5).done();
    struct Case
    {
        const char* name;
        std::int32_t dominant;
        char middle;
    };
    // With 4 dominant the tie goes to the 2 s bars, which the middle bar matches. With 3 dominant,
    // or with 5, which no bar here has, it is held against 1.5 s and stays unmarked.
    const Case cases[] = {
        { "dominant 4 among the most frequent", 4, '1' },
        { "dominant 3 among the most frequent", 3, '0' },
        { "dominant 5 absent, the smaller meter 3", 5, '0' },
    };
    for (const auto& c : cases)
        EXPECT_EQ (flags_of (layout, c.dominant)[4], c.middle) << c.name;
}

TEST (BeatTiming, SpanAndBeatSeconds)
{
    const auto segment = bars_test::segment_of ({ 0.0, 0.5, 1.25, 2.0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 });
    const auto single = bars_test::segment_of ({ 3.0 }, { 0 }, { 0 });
    struct Case
    {
        const char* name;
        const velmora::BarSegment& segment;
        std::int64_t i;
        std::int64_t c;
        double span;
    };
    // Where beat i + c exists, the span is a difference of two times. Where i + c equals the beat
    // count, the last gap is added again: 0.5 to 2.0 is 1.5 s, plus 0.75. A single beat has no gap
    // to repeat, hence 0.
    const Case spans[] = {
        { "to the next bar's beat", segment, 0, 2, 1.25 },
        { "ending at the last beat", segment, 1, 3, 1.5 + 0.75 },
        { "the last beat alone", segment, 3, 1, 0.75 },
        { "a one-beat segment", single, 0, 1, 0.0 },
    };
    for (const auto& c : spans)
        EXPECT_DOUBLE_EQ (velmora::span_seconds (c.segment, c.i, c.c), c.span) << c.name;
    EXPECT_THROW ((void) velmora::span_seconds (segment, 2, 4), std::out_of_range);

    EXPECT_DOUBLE_EQ (velmora::beat_seconds (segment, 1), 0.75);
    EXPECT_DOUBLE_EQ (velmora::beat_seconds (segment, 3), 0.75);
    EXPECT_DOUBLE_EQ (velmora::beat_seconds (single, 0), 0.0);
    EXPECT_THROW ((void) velmora::beat_seconds (segment, 4), std::out_of_range);
    EXPECT_THROW ((void) velmora::beat_seconds (segment, -1), std::out_of_range);
}

TEST (OnsetWindow, LargestCodeNearATime)
{
    // Ten frames at 100 a second (hop 10 at 1000 Hz).
    const std::vector<std::uint8_t> codes { 5, 9, 1, 0, 7, 3, 0, 0, 2, 8 };
    const velmora::OnsetCodes view { codes.data(), static_cast<std::int64_t> (codes.size()), 10, 1000 };
    struct Case
    {
        const char* name;
        double t;
        double w;
        std::int32_t code;
    };
    // Frame k lies at k / 100 s, so 0.04 with 0.015 either side reaches frames 3, 4 and 5, with
    // codes 0, 7 and 3. The span 0.041 to 0.049 holds no frame and gives 0, as do windows outside
    // the data.
    const Case cases[] = {
        { "frames 3 to 5", 0.04, 0.015, 7 },
        { "window clipped at the start", 0.0, 0.015, 9 },
        { "window clipped at the end", 0.095, 0.01, 8 },
        { "wholly before the first frame", -1.0, 0.1, 0 },
        { "wholly after the last frame", 0.5, 0.1, 0 },
        { "between frames", 0.045, 0.004, 0 },
        { "not a number", std::nan (""), 0.01, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::max_in_window (view, c.t, c.w), c.code) << c.name;
    EXPECT_DOUBLE_EQ (velmora::onset_frame_rate (view), 100.0);
}

} // namespace
