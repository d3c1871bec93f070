// Measuring how well a re-fitted map fills a corrected range.

#include "core/editing/tempo_fit.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;
using namespace velmora::testing;

namespace
{

// A doubling of 5 to 9 s: the old beats are 0.5 s apart, the new ones 0.25 s.
Constraint doubled_range()
{
    Constraint range = constraint (10, "TempoRange", "user", 5.0, 9.0);
    range.pMin = 0.25;
    range.pMax = 0.25;
    return range;
}

std::vector<double> times_from (double first, double last, double step)
{
    std::vector<double> times;
    for (double t = first; t <= last + 1e-9; t += step)
        times.push_back (t);
    return times;
}

BeatMap map_with_beats (const std::vector<double>& times)
{
    BeatMap map = even_map (1, 0.0, 1.0);
    set_beat_times (map, times);
    return map;
}

} // namespace

TEST (TempoFit, CountsTheBeatsFoundAgainstThoseTheOldRunsCallFor)
{
    const DecoderParams params = map_params();
    const BeatMap old_map = even_map (40, 0.0, 0.5);
    const TempoFit full = check_tempo_fit (map_with_beats (times_from (0.0, 19.5, 0.25)), old_map, doubled_range(), params);
    EXPECT_EQ (full.beatsFound, 17);
    EXPECT_EQ (full.beatsExpected, 15); // 4 s at 0.25 s is 16 steps, less one
    EXPECT_EQ (full.restarts, 0);
    EXPECT_TRUE (full.fits());

    // A bridged old beat at 7 s splits the run: two runs of 1.5 s, 5 each.
    BeatMap bridged = old_map;
    flag_beat (bridged, 14, "bridged");
    EXPECT_EQ (check_tempo_fit (old_map, bridged, doubled_range(), params).beatsExpected, 10);
    // An old segment start at 7 s opens a new run with itself: 1.5 s and 2 s, 5 and 7.
    BeatMap restarted = old_map;
    flag_beat (restarted, 14, "segment-start");
    EXPECT_EQ (check_tempo_fit (old_map, restarted, doubled_range(), params).beatsExpected, 12);

    EXPECT_FALSE ((TempoFit { 15, 16, 0, std::nullopt, {} }).fits());
    EXPECT_FALSE ((TempoFit { 16, 16, 1, 7.0, {} }).fits());
    EXPECT_TRUE ((TempoFit { 16, 16, 0, std::nullopt, {} }).fits());
}

TEST (TempoFit, SegmentStartsTheOldMapDoesNotExplainAreRestarts)
{
    const DecoderParams params = map_params();
    BeatMap new_map = map_with_beats (times_from (0.0, 19.5, 0.25));
    flag_beat (new_map, 28, "segment-start"); // 7.0 s
    const BeatMap old_map = even_map (40, 0.0, 0.5);

    const TempoFit unexplained = check_tempo_fit (new_map, old_map, doubled_range(), params);
    EXPECT_EQ (unexplained.restarts, 1);
    EXPECT_EQ (unexplained.firstRestart, 7.0);
    EXPECT_FALSE (unexplained.fits());

    BeatMap explained_by = old_map;
    flag_beat (explained_by, 14, "segment-start");
    EXPECT_EQ (check_tempo_fit (new_map, explained_by, doubled_range(), params).restarts, 0);
}

TEST (TempoFit, AGapTheOldMapBridgedIsAQuietPassage)
{
    const DecoderParams params = map_params();
    // The new map leaves 6 to 8 s empty and starts again at 8 s; the old one bridged it.
    std::vector<double> times = times_from (0.0, 6.0, 0.25);
    for (const double t : times_from (8.0, 19.5, 0.25))
        times.push_back (t);
    BeatMap new_map = map_with_beats (times);
    flag_beat (new_map, 25, "segment-start"); // 8.0 s
    BeatMap old_map = even_map (40, 0.0, 0.5);
    for (const std::size_t i : { 13, 14, 15 }) // 6.5, 7.0, 7.5 s
        flag_beat (old_map, i, "bridged");

    const TempoFit fit = check_tempo_fit (new_map, old_map, doubled_range(), params);
    ASSERT_EQ (fit.quietPassages.size(), 1u);
    EXPECT_EQ (fit.quietPassages[0].start, 6.0);
    EXPECT_EQ (fit.quietPassages[0].end, 8.0);
    EXPECT_EQ (fit.restarts, 0);
}

TEST (TempoFit, ARangeWithoutABeatPeriodExpectsNoBeatsInsteadOfFailing)
{
    const DecoderParams params = map_params();
    const BeatMap old_map = even_map (40, 0.0, 0.5);
    Constraint range = doubled_range();
    range.pMax.reset();
    TempoFit fit;
    EXPECT_NO_THROW (fit = check_tempo_fit (old_map, old_map, range, params));
    EXPECT_EQ (fit.beatsExpected, 0);
    EXPECT_EQ (fit.beatsFound, 9);
    range.pMax = 0.0;
    EXPECT_EQ (check_tempo_fit (old_map, old_map, range, params).beatsExpected, 0);
}
