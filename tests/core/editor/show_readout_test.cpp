// The show readout at chosen times of a small song, its countdown texts and beat light, and
// the beat patterns of unusual bars.

#include "core/editor/show_readout.h"

#include "core/songview/song_view.h"
#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

namespace velmora
{
namespace
{

// A two-beat pickup from 1 s, then 4/4 bars with beats 0.5 s apart: bar 2 from 2 s, bar 3
// from 4 s, a silent second, bar 4 from 7 s and bar 5 from 9 s to 11 s; 120 BPM; 100 s long.
std::shared_ptr<const SongView> song()
{
    BeatMap map = test::build_map ({ { .beats = 2, .partial = "pickup" }, {}, {}, { .starts_segment = true, .gap_before = 1.0 }, {} }, 1.0, 0.5, 100.0);
    test::add_tempo (map, 120.0);
    return test::view_of (map);
}

EditorMarker marker (std::int64_t id, double t)
{
    return { id, t, "M" + std::to_string (id), "", "", std::nullopt };
}

std::vector<EditorSection> sections()
{
    return { { 1, 2.0, 7.0, "Verse", "", true }, { 2, 7.0, 100.0, "Chorus", "", true } };
}

TEST (ShowReadout, BeforeTheFirstBeatCountsOneStepOntoIt)
{
    const auto view = song();
    const std::vector<EditorMarker> markers { marker (1, 2.5) };
    const ShowReadout r = show_readout (*view, markers, sections(), 0.5, 1.0);
    EXPECT_EQ (r.place, ReadoutPlace::BeforeFirstBeat);
    EXPECT_FALSE (r.beat);
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_FALSE (r.section);
    ASSERT_TRUE (r.next);
    EXPECT_EQ (r.next->index, 0u);
    // Beats 1.0, 1.5, 2.0, 2.5: four steps counting the one onto the first beat. The pickup's
    // first beat is beat 3, and beat 3 of bar 2 (3.0 s) lies past the target: no whole bar.
    EXPECT_EQ (r.toNext.beats, 4);
    EXPECT_EQ (r.toNext.bars, 0);
    EXPECT_EQ (r.toNext.beatsOver, 4);
    EXPECT_EQ (countdown_text (r.toNext), "4");
    const ShowReadout later = show_readout (*view, { marker (1, 5.0) }, sections(), 0.5, 1.0);
    // Beat 3 of bar 2 (3 s), beat 3 of bar 3 (5 s): two bars, and the step onto the first beat.
    EXPECT_EQ (countdown_text (later.toNext), "in 2 bars 1 beat");
    EXPECT_DOUBLE_EQ (r.progress, 0.005);
}

TEST (ShowReadout, AGapInTheGridAndThePlaceAfterTheLastBar)
{
    const auto view = song();
    const ShowReadout gap = show_readout (*view, {}, sections(), 6.5, 1.0);
    EXPECT_EQ (gap.place, ReadoutPlace::BetweenBars);
    EXPECT_EQ (gap.bar, 2u);
    EXPECT_EQ (gap.section, 0u);
    EXPECT_EQ (gap.meterText, "4/4");
    const ShowReadout after = show_readout (*view, {}, sections(), 50.0, 1.0);
    EXPECT_EQ (after.place, ReadoutPlace::AfterLastBar);
    EXPECT_EQ (after.beat, view->beats.size() - 1);
    EXPECT_EQ (after.bar, view->bars.size() - 1);
    EXPECT_EQ (after.section, 1u);
}

TEST (ShowReadout, ThreeMarkersAtOneTimeAreOneGroup)
{
    const auto view = song();
    const std::vector<EditorMarker> markers { marker (1, 2.0), marker (2, 4.0), marker (3, 4.0), marker (4, 4.0), marker (5, 9.0) };
    const ShowReadout r = show_readout (*view, markers, sections(), 3.0, 1.0);
    ASSERT_TRUE (r.next);
    EXPECT_EQ (r.next->index, 1u);
    EXPECT_EQ (r.next->extra, 2u);
    ASSERT_TRUE (r.following);
    EXPECT_EQ (r.following->index, 4u);
    EXPECT_EQ (countdown_text (r.toNext), "2");
    // From beat 3 of bar 2 to beat 3 of bar 4 (8 s) are two bars, then two beats to 9 s.
    EXPECT_EQ (countdown_text (r.toFollowing), "in 2 bars 2 beats");
    ASSERT_TRUE (r.last);
    EXPECT_EQ (r.last->index, 0u);
    EXPECT_EQ (r.last->extra, 0u);
}

TEST (ShowReadout, APassedMarkerReadsNowForAQuarterSecondAndItsBeat)
{
    const auto view = song();
    const std::vector<EditorMarker> markers { marker (1, 4.0), marker (2, 4.0), marker (3, 5.0) };
    struct Case
    {
        double t;
        std::uint64_t next;
        const char* text;
    };
    // The beat at 4.0 s ends at 4.5 s, later than 4.25 s, so "now" lasts to 4.5 s.
    const Case cases[] = { { 4.0 - 1e-7, 0, "now" }, { 4.3, 0, "now" }, { 4.5, 2, "1" } };
    for (const Case& c : cases)
    {
        const ShowReadout r = show_readout (*view, markers, sections(), c.t, 1.0);
        ASSERT_TRUE (r.next) << c.t;
        EXPECT_EQ (r.next->index, c.next) << c.t;
        EXPECT_EQ (countdown_text (r.toNext), c.text) << c.t;
    }
    const ShowReadout passed = show_readout (*view, markers, sections(), 4.5, 1.0);
    ASSERT_TRUE (passed.last);
    EXPECT_EQ (passed.last->index, 0u);
    EXPECT_EQ (passed.last->extra, 1u);
}

TEST (ShowReadout, HalfSpeedDoublesTheSecondsButNotTheCounts)
{
    const auto view = song();
    const std::vector<EditorMarker> markers { marker (1, 9.0), marker (2, 30.0) };
    const ShowReadout normal = show_readout (*view, markers, sections(), 2.0, 1.0);
    const ShowReadout half = show_readout (*view, markers, sections(), 2.0, 0.5);
    EXPECT_EQ (normal.toNext.seconds, 7.0);
    EXPECT_EQ (half.toNext.seconds, 14.0);
    EXPECT_EQ (half.toNext.beats, normal.toNext.beats);
    EXPECT_EQ (half.toNext.bars, normal.toNext.bars);
    EXPECT_EQ (countdown_text (half.toNext), "in 3 bars");
    EXPECT_EQ (half.toFollowing.seconds, 56.0);
    EXPECT_EQ (countdown_text (half.toFollowing), "in 56.0 s") << "30 s is past the grid";
}

TEST (Countdown, SecondsTextsStayInDecimalPointsAndTurnToMinutes)
{
    // A comma locale must not reach the text.
    const char* before = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = before != nullptr ? before : "C";
    std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
    struct Case
    {
        double seconds;
        const char* text;
    };
    const Case cases[] = { { 4.3, "4.3 s" }, { -2.0, "0.0 s" }, { std::nan (""), "0.0 s" }, { 59.94, "59.9 s" },
                           { 59.95, "1:00.0" }, { 75.25, "1:15.3" } };
    for (const Case& c : cases)
        EXPECT_EQ (format_countdown (c.seconds), c.text) << c.seconds;
    std::setlocale (LC_NUMERIC, saved.c_str());
}

TEST (Countdown, TheBeatLightFlashesForAtMostHalfABeat)
{
    EXPECT_DOUBLE_EQ (pulse_level (0.05, 0.2, true), 0.5);
    EXPECT_DOUBLE_EQ (pulse_level (0.05, 0.2, false), 0.25);
    EXPECT_EQ (pulse_level (0.1, 0.2, true), 0.0);
    EXPECT_GT (pulse_level (0.14, 1.0, true), 0.0);
    EXPECT_EQ (pulse_level (0.15, 1.0, true), 0.0);
    EXPECT_EQ (pulse_level (-0.01, 1.0, true), 0.0);
}

TEST (BeatPattern, UnusualBars)
{
    using Slots = std::vector<BeatSlot>;
    BeatMap map = test::build_map ({ { .beats = 3, .num = 7, .den = 8 }, { .beats = 2, .partial = "pickup" }, {}, { .beats = 25, .num = 25 } },
                                   0.0, 0.5);
    auto bars = *map.bars;
    bars[0].beatLengths = { 2, 2, 3 };
    map.bars = std::make_shared<const std::vector<Bar>> (bars);
    const auto view = test::view_of (map);

    const Slots seven { { 0, true }, { 0, false }, { 1, true }, { 1, false }, { 2, true }, { 2, false }, { 2, false } };
    EXPECT_EQ (beat_pattern (*view, 0), seven);
    const Slots pickup { { -1, true }, { -1, true }, { 0, true }, { 1, true } };
    EXPECT_EQ (beat_pattern (*view, 1), pickup);
    EXPECT_EQ (beat_pattern (*view, 2), (Slots { { 0, true }, { 1, true }, { 2, true }, { 3, true } }));
    const Slots plain = beat_pattern (*view, 3);
    ASSERT_EQ (plain.size(), 24u);
    EXPECT_EQ (plain.back(), (BeatSlot { 23, true }));
    EXPECT_TRUE (beat_pattern (*view, 4).empty());
}

} // namespace
} // namespace velmora
