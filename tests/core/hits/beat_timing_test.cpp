/*
 * Checks how beat_timing turns a beat map into per-beat tables of segments, bar lengths and a
 * median interval, and how beat_position uses them to place a time on the beat grid. A position is
 * a zero-based beat index plus a fraction of the interval in that beat's segment. Times too far
 * from a segment get no position, but still get the median interval.
 */
#include "core/hits/beat_timing.h"

#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace
{

TEST (BeatTiming, SegmentsBarsAndTheMedianInterval)
{
    // Two segments: beats 0-3 a quarter of a second apart, beats 4-6 (from a flagged beat) half
    // a second apart.
    velmora::BeatMap map = hit_test::grid_map ({ 1.0, 1.25, 1.5, 1.75, 4.0, 4.5, 5.0 }, 6.0, 0, { 4 });
    // Beat ids count from 1, while the tables and these notes count from 0, so id 3 is beat 2.
    std::vector<velmora::Bar> bars (4);
    bars[0].startBeatId = 1; // beats 0-2: three beats, but four beat lengths
    bars[0].beatCount = 3;
    bars[0].beatLengths = { 1, 1, 1, 1 };
    bars[1].startBeatId = 99; // not in the map: skipped
    bars[1].beatCount = 2;
    bars[2].startBeatId = 3; // overwrites beat 2, then beat 3
    bars[2].beatCount = 2;
    bars[3].startBeatId = 6; // runs past the last beat
    bars[3].beatCount = 5;
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (bars);

    const velmora::BeatTiming timing = velmora::beat_timing (map);
    EXPECT_EQ (timing.times, (std::vector<double> { 1.0, 1.25, 1.5, 1.75, 4.0, 4.5, 5.0 }));
    EXPECT_EQ (timing.segment_start, (std::vector<std::size_t> { 0, 0, 0, 0, 4, 4, 4 }));
    EXPECT_EQ (timing.segment_last, (std::vector<std::size_t> { 3, 3, 3, 3, 6, 6, 6 }));
    // Beat 2 first gets 4 from bar 0 and then 2 from bar 2, so the later bar wins. Beat 4 lies in
    // no bar and gets 1.
    EXPECT_EQ (timing.bar_beats, (std::vector<std::int64_t> { 4, 4, 2, 2, 1, 5, 5 }));
    // Intervals 0.25, 0.25, 0.25, 0.5, 0.5 (the gap between segments is not one).
    EXPECT_EQ (timing.median_interval, 0.25);

    // Without an interval inside a segment the median falls back to 0.5; in the second map,
    // counting the gap between segments would give 1.0.
    EXPECT_EQ (velmora::beat_timing (hit_test::grid_map ({}, 1.0)).median_interval, 0.5);
    EXPECT_EQ (velmora::beat_timing (hit_test::grid_map ({ 1.0, 2.0 }, 3.0, 0, { 1 })).median_interval, 0.5); // two one-beat segments
}

TEST (BeatPosition, MeasuresFromTheBeatBeforeOrExtrapolatesOneInterval)
{
    const velmora::BeatTiming one = velmora::beat_timing (hit_test::grid_map ({ 1.0, 1.5, 2.0 }, 3.0));
    // Segments 0-2 (0.5 s apart) and 3-4 (0.25 s apart), and a segment of one beat at 6.0; the
    // median interval is 0.5.
    const velmora::BeatTiming two = velmora::beat_timing (hit_test::grid_map ({ 1.0, 1.5, 2.0, 4.0, 4.25, 6.0 }, 7.0, 0, { 3, 5 }));
    struct Case
    {
        const char* name;
        const velmora::BeatTiming* timing;
        double time;
        std::optional<double> position; ///< none: off the grid
        std::size_t beat;
        double interval;
    };
    // The reach is one interval, included before a segment but excluded after it: 0.5 gives -1,
    // while 2.5 gives nothing. At 3.8 the time is 0.2 s before beat 3, whose interval is 0.25, so
    // the position is 2.2 though the beat is 3. A lone beat has no interval to measure with, so
    // even a time exactly on it gets no position.
    const Case cases[] = {
        { "one interval before the first beat", &one, 0.5, -1.0, 0, 0.5 },
        { "more than one interval before", &one, 0.4375, std::nullopt, 0, 0.5 },
        { "inside the segment", &one, 1.25, 0.5, 0, 0.5 },
        { "on a beat", &one, 1.5, 1.0, 1, 0.5 },
        { "a hair before a beat counts as on it", &one, 1.5 - 1e-10, 1.0 - 2e-10, 1, 0.5 },
        { "after the last beat, extrapolated", &one, 2.375, 2.75, 2, 0.5 },
        { "exactly one interval after the last beat", &one, 2.5, std::nullopt, 0, 0.5 },
        { "just after a segment's last beat", &two, 2.25, 2.5, 2, 0.5 },
        { "just before the next segment", &two, 3.8, 3.0 - 0.2 / 0.25, 3, 0.25 },
        { "between segments, far from both", &two, 3.0, std::nullopt, 0, 0.5 },
        { "inside the second segment", &two, 4.125, 3.5, 3, 0.25 },
        { "one-beat segment", &two, 6.0, std::nullopt, 0, 0.5 },
        { "before a one-beat segment", &two, 5.9, std::nullopt, 0, 0.5 },
    };
    for (const auto& c : cases)
    {
        const velmora::BeatPosition p = velmora::beat_position (c.time, *c.timing);
        EXPECT_EQ (p.position.has_value(), c.position.has_value()) << c.name;
        EXPECT_EQ (p.beat.has_value(), c.position.has_value()) << c.name;
        EXPECT_DOUBLE_EQ (p.interval, c.interval) << c.name;
        // EXPECT carries on after a failure, so both values are tested before they are read; the
        // beat of an off-grid case is never compared.
        if (p.position && c.position)
        {
            // Tighter than the 2e-10 offset of the "hair before" case, so a position rounded to
            // the whole beat would fail.
            EXPECT_NEAR (*p.position, *c.position, 1e-12) << c.name;
            EXPECT_EQ (*p.beat, c.beat) << c.name;
        }
    }

    // With no beats there is still an interval to use, the 0.5 default; a NaN time must come out
    // as off the grid.
    const velmora::BeatTiming none = velmora::beat_timing (hit_test::grid_map ({}, 1.0));
    EXPECT_FALSE (velmora::beat_position (0.5, none).position);
    EXPECT_EQ (velmora::beat_position (0.5, none).interval, 0.5);
    EXPECT_FALSE (velmora::beat_position (std::nan (""), one).position);
}

} // namespace
