/*
 * Checks how bars that are already placed get a written shape: time signature, beat lengths,
 * grouping, feel and confidence. The tests build beat times from lists of beat lengths, mark
 * onsets on silent tracks at chosen fractions of a beat, and compare the resulting shape as one
 * line of text. The first tests shape one group of equal bars, the next ones a whole list of bars
 * over several segments, and the last ones try the single rules with numbers small enough to
 * follow by hand. Beat times and onset marks must come from the same clock, since the tracks are
 * addressed by seconds.
 */
#include "core/bars/bar_shape.h"

#include "core/bars/bar_decoding.h"
#include "core/bars/shape_rules.h"
#include "core/decoder/onset_codes.h"

#include "bars_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{

using velmora::BarShape;
using velmora::StageBBar;

/** An onset envelope coded at the analysis rate (hop 64 at 22050 Hz), silent until marked. */
struct OnsetTrack
{
    // The two extra frames make room for rounding: a mark at exactly `seconds` may round up to one
    // frame past the truncated length, and that index must still exist.
    explicit OnsetTrack (double seconds) : codes (static_cast<std::size_t> (seconds * 22050.0 / 64.0) + 2, 0) {}

    /** Sets the frame nearest time t. */
    void mark (double t, std::uint8_t code) { codes.at (static_cast<std::size_t> (std::lround (t * 22050.0 / 64.0))) = code; }

    // Hands out a pointer into codes, so the track has to outlive the view.
    [[nodiscard]] velmora::OnsetCodes view() const { return { codes.data(), static_cast<std::int64_t> (codes.size()), 64, 22050 }; }

    // One code per frame of 64 samples, about 344.5 frames a second; 0 is silence.
    std::vector<std::uint8_t> codes;
};

/** Beat times: `bars` bars of the given beat lengths (seconds), one after another, then a
    closing beat. */
std::vector<double> times_of (int bars, const std::vector<double>& beats, double start = 0.0)
{
    // Eight bars of four beats give 33 times: 32 beats and the closing one.
    std::vector<double> times;
    double now = start;
    for (int k = 0; k < bars; ++k)
        for (const double beat : beats)
        {
            times.push_back (now);
            now += beat;
        }
    // Without this time the last beat would have no interval, and its bar could not be measured.
    times.push_back (now);
    return times;
}

velmora::BarSegment segment_at (const std::vector<double>& times, std::int64_t first = 0)
{
    // Both score lists are zero because these tests hand in the bars themselves, so no tiling is
    // scored and only the times count.
    const std::vector<std::int64_t> zeros (times.size());
    return bars_test::segment_of (times, zeros, zeros, first);
}

std::vector<std::int64_t> starts_of (int bars, std::int64_t m)
{
    // Bars follow each other without a gap: 8 bars of 7 start at 0, 7, 14 and so on up to 49.
    std::vector<std::int64_t> starts;
    for (int k = 0; k < bars; ++k)
        starts.push_back (k * m);
    return starts;
}

/** A shape as text: "num/den [lengths] (grouping) subdiv sig flags". */
std::string text_of (const BarShape& shape)
{
    // Numbers and lists go into the text unrounded, so one string comparison covers every field of
    // the shape that is printed here.
    std::string text = std::to_string (shape.num) + "/" + std::to_string (shape.den) + " [";
    for (std::size_t i = 0; i < shape.beatLengths.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string (shape.beatLengths[i]);
    text += "]";
    // A missing grouping leaves out the brackets altogether, which keeps it distinct from an empty
    // one, printed as "()".
    if (shape.grouping)
    {
        text += " (";
        for (std::size_t i = 0; i < shape.grouping->size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string ((*shape.grouping)[i]);
        text += ")";
    }
    // The order has to match the values of subdiv, which is used as the index and must be 0, 1 or
    // 2.
    static const char* const feels[] = { "binary", "ternary", "swung" };
    text += std::string (" ") + feels[shape.subdiv] + (shape.sigConf ? " high" : " low");
    for (const auto& flag : shape.flags)
        text += " " + flag;
    return text;
}

/** Marks every beat of the times (but the closing one) at the given fractions of the beat. */
void mark_beats (OnsetTrack& track, const std::vector<double>& times, const std::vector<double>& fractions, std::uint8_t code = 200)
{
    // The closing beat has no next time to take a fraction of. For a beat from 1.0 to 1.5, the
    // fraction 1/3 marks the frame nearest 1.167 s.
    for (std::size_t j = 0; j + 1 < times.size(); ++j)
        for (const double f : fractions)
            track.mark (times[j] + f * (times[j + 1] - times[j]), code);
}

// Each row is a group of equal bars in one segment. Only the beat times, the onsets within the
// beats and the accents differ, so a changed result points to the rule that the row is named
// after.
TEST (GroupShape, ShapesTable)
{
    const auto params = bars_test::full_params();
    // Half a second a beat here and a quarter second in the next two lists: the beat length helps
    // to decide whether a meter is written over 4 or over 8.
    const auto four = times_of (8, { 0.5, 0.5, 0.5, 0.5 });
    const auto seven = times_of (8, std::vector<double> (7, 0.25));
    const auto six = times_of (8, std::vector<double> (6, 0.25));
    // A bar lasts 1.4 s, so the shares are 2/7, 2/7 and 3/7, exactly 2:2:3.
    const auto additive = times_of (8, { 0.4, 0.4, 0.6 });
    // The shares are about 0.274, 0.315 and 0.411 against 0.286, 0.286 and 0.429: near enough for
    // the pattern to be named, too far off for high confidence.
    const auto near_additive = times_of (8, { 0.4, 0.46, 0.6 });
    // Lengths that jump about inside the bar and fit no mix of twos and threes, so the shape falls
    // back to plain beats with a free-time flag.
    const auto uneven_four = times_of (8, { 0.3, 0.9, 0.5, 0.2 });
    const auto uneven_eight = times_of (4, { 0.3, 0.9, 0.5, 0.2, 0.3, 0.9, 0.5, 0.2 });

    struct Case
    {
        const char* name;
        std::vector<double> times;
        // Beats in a bar. The times must hold a whole number of such bars and one closing beat.
        std::int64_t m;
        std::vector<double> full_fractions; ///< onsets within every beat
        std::vector<std::int64_t> low_positions; ///< accented beats of every bar
        std::string shape;
    };
    // Rows that differ in one input show what it decides. Seven beats of 0.25 s go over 8 even
    // without accents, six of 0.25 s do so only when 3+3 is heard, and five of 0.5 s stay over 4
    // although grouped 3+2. For seven beats, half-beat onsets alone or accents alone leave the
    // confidence low; both together make it high.
    const Case cases[] = {
        { "half-beat onsets", four, 4, { 0.5 }, {}, "4/4 [1,1,1,1] binary high" },
        { "onsets at both thirds", four, 4, { 1.0 / 3.0, 2.0 / 3.0 }, {}, "12/8 [3,3,3,3] ternary high" },
        { "onsets at the second third", four, 4, { 2.0 / 3.0 }, {}, "4/4 [1,1,1,1] swung high" },
        { "no onsets", four, 4, {}, {}, "4/4 [1,1,1,1] binary low" },
        { "compound 12 stays binary", times_of (4, std::vector<double> (12, 0.25)), 12, { 1.0 / 3.0, 2.0 / 3.0 }, {},
          "12/8 [1,1,1,1,1,1,1,1,1,1,1,1] (3,3,3,3) binary high" },
        { "7 beats accented 2+2+3", seven, 7, {}, { 0, 2, 4 }, "7/8 [1,1,1,1,1,1,1] (2,2,3) binary low" },
        { "7 beats, clear half-beats and accents", seven, 7, { 0.5 }, { 0, 2, 4 }, "7/8 [1,1,1,1,1,1,1] (2,2,3) binary high" },
        { "7 beats without accents", seven, 7, { 0.5 }, {}, "7/8 [1,1,1,1,1,1,1] binary low" },
        { "6 beats without accents", six, 6, { 0.5 }, {}, "6/4 [1,1,1,1,1,1] binary low" },
        { "6 beats accented 3+3", six, 6, { 0.5 }, { 0, 3 }, "6/8 [1,1,1,1,1,1] (3,3) binary high" },
        { "5 beats at a slow tempo", times_of (8, std::vector<double> (5, 0.5)), 5, { 0.5 }, { 0, 3 },
          "5/4 [1,1,1,1,1] (3,2) binary high" },
        { "3 beats lasting 2:2:3", additive, 3, {}, {}, "7/8 [2,2,3] (2,2,3) binary high" },
        { "3 beats nearly 2:2:3", near_additive, 3, {}, {}, "7/8 [2,2,3] (2,2,3) binary low" },
        { "uneven beats fitting no pattern", uneven_four, 4, {}, {}, "4/4 [1,1,1,1] binary low free-time" },
        { "uneven 8-beat bars", uneven_eight, 8, {}, {}, "8/4 [1,1,1,1,1,1,1,1] binary low free-time" },
    };
    for (const auto& c : cases)
    {
        const auto segment = segment_at (c.times);
        // The extra second keeps marks near the last beat inside the tracks, as marking beyond the
        // end throws.
        OnsetTrack full (c.times.back() + 1.0), low (c.times.back() + 1.0);
        mark_beats (full, c.times, c.full_fractions);
        // The closing beat is taken off before dividing: 33 times in bars of 4 give 32 / 4 = 8
        // starts.
        const auto starts = starts_of (static_cast<int> ((c.times.size() - 1) / static_cast<std::size_t> (c.m)), c.m);
        for (const auto s : starts)
            for (const auto p : c.low_positions)
                low.mark (c.times[static_cast<std::size_t> (s + p)], 200);
        // The views are named variables because group_shape takes their addresses, so they must
        // live until the call returns.
        const auto full_view = full.view(), low_view = low.view();
        EXPECT_EQ (text_of (velmora::group_shape (segment, starts, c.m, params, &full_view, &low_view)), c.shape) << c.name;
    }
}

TEST (GroupShape, MissingOnsetViews)
{
    const auto params = bars_test::full_params();
    const auto seven = times_of (8, std::vector<double> (7, 0.25));
    const auto segment = segment_at (seven);
    // Without full-band codes the feel is binary and unsure; without low-band codes no grouping
    // is looked for, and a fast 7 is still written over 8.
    EXPECT_EQ (text_of (velmora::group_shape (segment, starts_of (8, 7), 7, params, nullptr, nullptr)), "7/8 [1,1,1,1,1,1,1] binary low");
    // A view without any codes has to give the same result as a null pointer.
    const velmora::OnsetCodes empty {};
    EXPECT_EQ (text_of (velmora::group_shape (segment, starts_of (8, 7), 7, params, &empty, nullptr)), "7/8 [1,1,1,1,1,1,1] binary low");
}

//==============================================================================
StageBBar bar_at (std::int64_t first, std::int64_t count, std::int32_t meter, std::int32_t partial = 0, std::int64_t segment = 0)
{
    // The tests pass partial as 0 for a full bar, 1 for a pickup and 2 for a cut final bar. The
    // first beat is numbered across all segments, not from the start of its own segment.
    return { first, count, meter, partial, 1.0, segment, std::nullopt };
}

// The two runs of 4-beat bars are kept apart by a single 3-beat bar, and only the first run has
// onsets. What the silent run gets therefore shows whether both runs were judged together.
TEST (BarShapes, LoneBarsAndGroups)
{
    // Three 4-beat bars with half-beat onsets, one 3-beat bar with onsets at the thirds, three
    // 4-beat bars without onsets, all at half a second a beat.
    std::vector<double> times;
    // 28 times: 12 + 3 + 12 = 27 beats and the closing one.
    for (int i = 0; i <= 27; ++i)
        times.push_back (0.5 * i);
    // Beats are numbered from 100, so the bar that starts at beat 112 must be read at index 12 of
    // the times. A mix-up of the two numberings would fail here.
    const auto segment = segment_at (times, 100);
    OnsetTrack full (15.0), low (15.0);
    // A quarter second is the middle of a half-second beat.
    for (int j = 0; j < 12; ++j)
        full.mark (times[static_cast<std::size_t> (j)] + 0.25, 200);
    for (int j = 12; j < 15; ++j)
        for (const double f : { 1.0 / 3.0, 2.0 / 3.0 })
            full.mark (times[static_cast<std::size_t> (j)] + 0.5 * f, 200);
    const std::vector<StageBBar> bars { bar_at (100, 4, 4), bar_at (104, 4, 4), bar_at (108, 4, 4), bar_at (112, 3, 3),
                                        bar_at (115, 4, 4), bar_at (119, 4, 4), bar_at (123, 4, 4) };
    struct Case
    {
        const char* name;
        std::int64_t lone_bar_plain;
        std::vector<std::string> shapes;
    };
    const std::string binary_high = "4/4 [1,1,1,1] binary high";
    // With 1, the lone 3-beat bar gets the plain 3/4 in spite of its clear thirds, and the silent
    // 4-beat run shares the high confidence of the first. With 0, the lone bar is read as 9/8 and
    // the silent run, left to its own evidence, drops to low.
    const Case cases[] = {
        { "lone bar plain, runs grouped", 1,
          { binary_high, binary_high, binary_high, "3/4 [1,1,1] binary low", binary_high, binary_high, binary_high } },
        { "every run its own group", 0,
          { binary_high, binary_high, binary_high, "9/8 [3,3,3] ternary high", "4/4 [1,1,1,1] binary low",
            "4/4 [1,1,1,1] binary low", "4/4 [1,1,1,1] binary low" } },
    };
    for (const auto& c : cases)
    {
        // Fresh parameters for each case, so the setting of one row does not reach the next.
        auto params = bars_test::full_params();
        params.lone_bar_plain = c.lone_bar_plain;
        const auto shapes = velmora::bar_shapes (bars, { segment }, params, full.view(), low.view());
        ASSERT_EQ (shapes.size(), bars.size()) << c.name;
        for (std::size_t k = 0; k < shapes.size(); ++k)
            EXPECT_EQ (text_of (shapes[k]), c.shapes[k]) << c.name << ", bar " << k;
    }
}

TEST (BarShapes, PartialBarsBorrowTheirNeighboursShape)
{
    const auto params = bars_test::full_params();
    // Segment 0: a one-beat pickup, four ternary 4-beat bars, four 3-beat bars lasting 2:2:3
    // and a two-beat final bar. Segment 1: only a two-beat pickup of meter 4. Segment 2: one
    // two ternary 4-beat bars.
    std::vector<double> intervals (17, 0.5);
    for (int k = 0; k < 4; ++k)
        intervals.insert (intervals.end(), { 0.4, 0.4, 0.6 });
    // The two beats of the final bar last 0.4 s each, the first two lengths of the 2:2:3 bars
    // before it.
    intervals.insert (intervals.end(), { 0.4, 0.4 });
    std::vector<double> times { 0.0 };
    for (const double d : intervals)
        times.push_back (times.back() + d);
    // Segment 0 has 17 + 12 + 2 = 31 intervals and so 32 times, which makes n0 32. Segment 1 takes
    // beats 32 and 33, and segment 2 starts at 34.
    const auto n0 = static_cast<std::int64_t> (times.size());
    const std::vector<velmora::BarSegment> segments { segment_at (times), segment_at ({ 40.0, 40.5 }, n0),
                                                      segment_at (times_of (2, { 0.5, 0.5, 0.5, 0.5 }, 50.0), n0 + 2) };

    OnsetTrack full (55.0), low (55.0);
    const auto ternary = [&full] (double from, double to)
    {
        // Stopping a quarter second early leaves out the beat at `to` itself: from 0.0 to 8.5 the
        // last beat marked is the one at 8.0, the seventeenth.
        for (double t = from; t < to - 0.25; t += 0.5)
            for (const double f : { 1.0 / 3.0, 2.0 / 3.0 })
                full.mark (t + 0.5 * f, 200);
    };
    // Covers the pickup and the four 4-beat bars; the 2:2:3 bars that follow stay silent and are
    // known by their beat lengths alone.
    ternary (0.0, 8.5);
    ternary (50.0, 54.0);

    // The order of this list fixes the bar numbers in the rows below: 0 is the pickup, 1 to 4 the
    // ternary bars, 5 to 8 the 2:2:3 bars and 9 the final bar.
    std::vector<StageBBar> bars { bar_at (0, 1, 4, 1) };
    for (int k = 0; k < 4; ++k)
        bars.push_back (bar_at (1 + 4 * k, 4, 4));
    for (int k = 0; k < 4; ++k)
        bars.push_back (bar_at (17 + 3 * k, 3, 3));
    bars.push_back (bar_at (29, 2, 3, 2));
    // The two beats at 40 s make up all of segment 1, so the bar after this pickup in the list
    // belongs to segment 2.
    bars.push_back (bar_at (n0, 2, 4, 1, 1));
    bars.push_back (bar_at (n0 + 2, 4, 4, 0, 2));
    bars.push_back (bar_at (n0 + 6, 4, 4, 0, 2));

    const auto shapes = velmora::bar_shapes (bars, segments, params, full.view(), low.view());
    ASSERT_EQ (shapes.size(), bars.size());
    struct Row
    {
        const char* name;
        std::size_t bar;
        std::string shape;
    };
    // A partial bar takes signature, feel and confidence from its neighbour but keeps only as many
    // lengths as it has beats: the one-beat pickup reads 12/8 [3]. Bar 10 must not borrow across
    // the segment border, or it would read 12/8 [3,3] instead of the plain 4/4 [1,1].
    const Row rows[] = {
        { "pickup before a ternary bar", 0, "12/8 [3] ternary high" },
        { "the ternary bar", 1, "12/8 [3,3,3,3] ternary high" },
        { "an additive bar", 5, "7/8 [2,2,3] (2,2,3) binary high" },
        { "final bar after it", 9, "7/8 [2,2] (2,2,3) binary high" },
        { "pickup whose next bar is in another segment", 10, "4/4 [1,1] binary low" },
        { "that next bar", 11, "12/8 [3,3,3,3] ternary high" },
        { "the bar after it", 12, "12/8 [3,3,3,3] ternary high" },
    };
    for (const auto& row : rows)
        EXPECT_EQ (text_of (shapes[row.bar]), row.shape) << row.name;
}

TEST (BarShapes, RefusesABarOfAMissingSegment)
{
    const auto params = bars_test::full_params();
    OnsetTrack track (1.0);
    const auto segment = segment_at ({ 0.0, 0.5, 1.0 });
    // The bar names segment 1 while the list holds only segment 0.
    EXPECT_THROW ((void) velmora::bar_shapes ({ bar_at (0, 2, 2, 0, 1) }, { segment }, params, track.view(), track.view()),
                  std::out_of_range);
    // Without bars there is nothing to look up, so even an empty segment list is accepted.
    EXPECT_TRUE (velmora::bar_shapes ({}, {}, params, track.view(), track.view()).empty());
}

TEST (BarShapes, PlainAndPartialShapes)
{
    EXPECT_EQ (text_of (velmora::plain_shape (5)), "5/4 [1,1,1,1,1] binary low");
    // A negative count keeps its number in the signature but yields no lengths, rather than being
    // turned into a huge size.
    EXPECT_EQ (text_of (velmora::plain_shape (-2)), "-2/4 [] binary low");
    BarShape full;
    full.num = 7;
    full.den = 8;
    full.beatLengths = { 2, 2, 3 };
    full.grouping = std::vector<std::int64_t> { 2, 2, 3 };
    full.sigConf = true;
    full.flags = { "free-time" };
    // With 1, a pickup, the last two of 2, 2, 3 are kept, since a pickup is the end of a bar. With
    // 2, a final bar, the first two are kept. Grouping and signature stay those of the full bar.
    EXPECT_EQ (text_of (velmora::partial_shape (full, 2, 1)), "7/8 [2,3] (2,2,3) binary high free-time");
    EXPECT_EQ (text_of (velmora::partial_shape (full, 2, 2)), "7/8 [2,2] (2,2,3) binary high free-time");
    // Asking for more beats than the bar has gives all of its lengths.
    EXPECT_EQ (text_of (velmora::partial_shape (full, 5, 1)), "7/8 [2,2,3] (2,2,3) binary high free-time");
}

//==============================================================================
TEST (ShapeRules, RangesAndIntervals)
{
    // Bars that touch merge into one half-open range: the starts 0, 4 and 8 give 0 to 12. The gap
    // before 16 opens a new range.
    const auto ranges = velmora::bar_ranges ({ 0, 4, 8, 16 }, 4);
    EXPECT_EQ (ranges, (std::vector<velmora::BeatRange> { { 0, 12 }, { 16, 20 } }));
    EXPECT_TRUE (velmora::bar_ranges ({}, 4).empty());

    // The closing interval of a range is there only when the segment has the next beat.
    const std::vector<double> times { 0.0, 1.0, 3.0, 6.0, 10.0, 15.0 };
    // The first range ends at beat 2, whose time exists, so it has two intervals. The second would
    // need a time at index 6 for a third interval, and the list ends at index 5.
    const auto intervals = velmora::beat_intervals ({ { 0, 2 }, { 3, 6 } }, times);
    ASSERT_EQ (intervals.size(), 2u);
    EXPECT_EQ (intervals[0], (std::vector<double> { 1.0, 2.0 }));
    EXPECT_EQ (intervals[1], (std::vector<double> { 4.0, 5.0 }));
}

TEST (ShapeRules, Steadiness)
{
    auto params = bars_test::full_params();
    // Set here so that the worked numbers below do not depend on the built-in parameters.
    params.theta_iso = 0.15;
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> intervals;
        bool steady;
    };
    // A change is the absolute log of the ratio of two neighbouring intervals. From 0.4 to 0.6 it
    // is ln 1.5, about 0.405, and the same on the way back, so the third row lies well above 0.15.
    const Case cases[] = {
        { "no pairs", { { 0.5 }, { 0.7 } }, true },
        { "pairs only within a range", { { 0.5, 0.5 }, { 0.9, 0.9 } }, true },
        { "median of changes above theta", { { 0.4, 0.6, 0.4, 0.6 } }, false },
        // Changes ln 1.1 (0.0953) twice and ln 2 once: the median is 0.0953.
        { "one big change among small ones", { { 1.0, 1.1, 1.0, 2.0 } }, true },
        // An even count: the mean of ln 1.1 and ln 1.3 (0.179) is above theta.
        { "even count", { { 1.0, 1.1 }, { 1.0, 1.3 } }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::is_steady (c.intervals, params), c.steady) << c.name;
}

TEST (ShapeRules, SubdivisionProfileBinsEveryFrame)
{
    // 24 frames a second over a one-second beat: frame f falls in bin f.
    std::vector<std::uint8_t> codes;
    // Six frames more than the beat lasts: if frames 24 to 29 were counted too, some bins would no
    // longer hold their own number.
    for (int f = 0; f < 30; ++f)
        codes.push_back (static_cast<std::uint8_t> (f));
    const velmora::OnsetCodes fine { codes.data(), static_cast<std::int64_t> (codes.size()), 1, 24 };
    const auto profile = velmora::subdivision_profile ({ { 0, 1 } }, { 0.0, 1.0 }, fine);
    for (std::size_t i = 0; i < 24; ++i)
        EXPECT_EQ (profile[i], static_cast<double> (i)) << "bin " << i;

    // 12 frames a second: odd bins are reached by no frame and take the code of frame
    // round (i / 2), ties to even.
    std::vector<std::uint8_t> tens;
    for (int f = 0; f < 12; ++f)
        tens.push_back (static_cast<std::uint8_t> (10 * f));
    // Frame f lies at f / 12 of the beat and so falls in bin 2f, which leaves every odd bin to be
    // filled.
    const velmora::OnsetCodes coarse { tens.data(), static_cast<std::int64_t> (tens.size()), 1, 12 };
    const auto filled = velmora::subdivision_profile ({ { 0, 1 } }, { 0.0, 1.0 }, coarse);
    EXPECT_EQ (filled[0], 0.0);
    EXPECT_EQ (filled[1], 0.0);   // frame 0 (0.5 to even)
    EXPECT_EQ (filled[2], 10.0);  // frame 1
    EXPECT_EQ (filled[3], 20.0);  // frame 2 (1.5 to even)
    EXPECT_EQ (filled[5], 20.0);  // frame 2 (2.5 to even)
    EXPECT_EQ (filled[7], 40.0);  // frame 4 (3.5 to even)
    EXPECT_EQ (filled[22], 110.0);
    EXPECT_EQ (filled[23], 110.0); // frame 12 (11.5 to even) lies beyond the codes: the last one

    // Beats without length count for nothing; no beat at all gives zeros.
    const auto none = velmora::subdivision_profile ({ { 0, 1 } }, { 2.0, 2.0 }, fine);
    for (const double bin : none)
        EXPECT_EQ (bin, 0.0);
}

TEST (ShapeRules, AccentGroupingNeedsAClearWinner)
{
    auto params = bars_test::full_params();
    // Both limits are fixed here because the rows are chosen around them.
    params.theta_acc = 8.0;
    params.snap_win = 0.025;
    // Seven beats a bar at 0.25 s, two bars.
    const auto times = times_of (2, std::vector<double> (7, 0.25));
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> accents; ///< per position, in both bars
        std::optional<std::vector<std::int64_t>> grouping;
    };
    const Case cases[] = {
        { "2+2+3", { 200, 0, 200, 0, 200, 0, 0 }, std::vector<std::int64_t> { 2, 2, 3 } },
        { "3+2+2", { 200, 0, 0, 200, 0, 200, 0 }, std::vector<std::int64_t> { 3, 2, 2 } },
        { "no accents: every candidate scores 0", { 0, 0, 0, 0, 0, 0, 0 }, std::nullopt },
        // Scores 6 for [2, 2, 3] and 0 for the others: 6 < theta_acc.
        { "too weak", { 0, 0, 6, 0, 6, 0, 0 }, std::nullopt },
    };
    for (const auto& c : cases)
    {
        OnsetTrack low (5.0);
        // The same accents go into both bars, whose first beats are at 0 and 7, so the two bars
        // never disagree.
        for (const std::int64_t s : { 0, 7 })
            for (std::size_t p = 0; p < 7; ++p)
                low.mark (times[static_cast<std::size_t> (s) + p], c.accents[p]);
        EXPECT_EQ (velmora::accent_grouping (times, { 0, 7 }, 7, low.view(), params), c.grouping) << c.name;
    }
    OnsetTrack silent (5.0);
    EXPECT_EQ (velmora::accent_grouping (times, { 0, 7 }, 4, silent.view(), params), std::nullopt) << "no candidates for 4";
}

TEST (ShapeRules, GroupingCandidates)
{
    using Groupings = std::vector<std::vector<std::int64_t>>;
    // The comparison includes the order of the candidates, not just the set of them.
    EXPECT_EQ (velmora::grouping_candidates (5), (Groupings { { 3, 2 }, { 2, 3 } }));
    EXPECT_EQ (velmora::grouping_candidates (6), (Groupings { { 3, 3 }, { 2, 2, 2 } }));
    EXPECT_EQ (velmora::grouping_candidates (7), (Groupings { { 2, 2, 3 }, { 3, 2, 2 }, { 2, 3, 2 } }));
    EXPECT_TRUE (velmora::grouping_candidates (4).empty());
}

TEST (ShapeRules, BeatProportionsAndAdditivePatterns)
{
    const auto params = bars_test::full_params();
    // Two bars 0.4 0.4 0.6 then one 0.6 0.4 0.4 whose closing beat is missing.
    const std::vector<double> times { 0.0, 0.4, 0.8, 1.4, 1.8, 2.2, 2.8, 3.4, 3.8 };
    // The third bar starts at index 6 and would need a time at index 9, but the last index is 8.
    // It is left out, and the shares come from the two whole bars: 0.4 / 1.4 = 2/7 and 0.6 / 1.4 =
    // 3/7.
    const auto proportions = velmora::beat_proportions (times, { 0, 3, 6 }, 3);
    ASSERT_TRUE (proportions.has_value());
    ASSERT_EQ (proportions->size(), 3u);
    EXPECT_NEAR ((*proportions)[0], 2.0 / 7.0, 1e-12);
    EXPECT_NEAR ((*proportions)[2], 3.0 / 7.0, 1e-12);
    // When the only bar is incomplete, or a bar has no beats, there is no result at all rather
    // than a list of zeros.
    EXPECT_FALSE (velmora::beat_proportions (times, { 6 }, 3).has_value());
    EXPECT_FALSE (velmora::beat_proportions (times, { 0 }, 0).has_value());

    const auto pattern = velmora::additive_pattern (*proportions, params);
    ASSERT_TRUE (pattern.has_value());
    EXPECT_EQ (pattern->lengths, (std::vector<std::int64_t> { 2, 2, 3 }));
    EXPECT_LT (pattern->error, 1e-12);

    // Equal shares are no mix of twos and threes within theta_grp.
    EXPECT_FALSE (velmora::additive_pattern ({ 0.25, 0.25, 0.25, 0.25 }, params).has_value());
    // A pattern needs a 2 and a 3: shares of 2:2 fit [2, 3] badly.
    auto loose = params;
    // A limit this wide lets a poor fit through, so that only the demand for both a 2 and a 3 is
    // tested.
    loose.theta_grp = 1.0;
    const auto mixed = velmora::additive_pattern ({ 0.5, 0.5 }, loose);
    ASSERT_TRUE (mixed.has_value());
    // Shares of 0.5 are equally far from [2, 3] and [3, 2], 0.1 in each place, so the test asks
    // only that the two lengths differ.
    EXPECT_EQ (mixed->lengths.size(), 2u);
    EXPECT_NE (mixed->lengths[0], mixed->lengths[1]);
    EXPECT_FALSE (velmora::additive_pattern ({ 1.0 }, loose).has_value());
    EXPECT_FALSE (velmora::additive_pattern ({}, loose).has_value());
}

} // namespace
