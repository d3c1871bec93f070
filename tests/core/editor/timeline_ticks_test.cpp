/*
 * Checks how a beat map becomes ticks on a timeline and how a time snaps to one of them. The tests
 * build a small map with easy bar and beat times, replace its shared bar, beat or lane data where
 * a case needs it, and pass it to timeline_ticks, which returns grid ticks and hit ticks apart. A
 * tick's kind is 0 for a bar start, 1 for another beat, 2 for a subdivision and 3 for a hit. The
 * lower kind wins a tie, so these numbers are part of the snapping rule and not just labels.
 */
#include "core/editor/timeline_ticks.h"

#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{

using velmora::BeatMap;
using velmora::TimelineTick;
using velmora::test::BarSpec;

// The map holds its bars through a pointer to a const vector, so the change is made on a copy and
// a new vector takes the old one's place. Another map that shares the old vector keeps its bars as
// they were.
BeatMap with_bars (BeatMap map, const std::function<void (std::vector<velmora::Bar>&)>& change)
{
    auto bars = *map.bars;
    change (bars);
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    return map;
}

// Keeps the order of the grid, so a caller can compare the points by index. The beat's own tick
// has kind 0 or 1 and is left out.
std::vector<double> points_of_beat (const velmora::TimelineTicks& ticks, std::int64_t beat)
{
    std::vector<double> points;
    for (const TimelineTick& tick : ticks.grid)
        if (tick.kind == 2 && tick.beat == beat)
            points.push_back (tick.t);
    return points;
}

TEST (TimelineTicks, SubdivisionsComeFromBeatLengthsOrTheBarsSubdiv)
{
    // Each map: one bar of beats 1 s apart from 1 s; a second bar closes the first's last beat.
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> lengths;
        std::string subdiv;
        std::vector<std::vector<double>> points; ///< of beats 0, 1, 2
    };
    // A beat length above 1 gives the number of equal parts; where the length is 1, subdiv
    // decides. In the first row beat 0 runs from 1 s to 2 s in 3 parts, so its inner points are
    // 4/3 and 5/3, while beat 2 starts at 3 s, has 2 parts and gets 3.5.
    const Case cases[] = {
        { "3, 3, 2 cut into thirds, thirds and halves", { 3, 3, 2 }, "binary", { { 4.0 / 3, 5.0 / 3 }, { 7.0 / 3, 8.0 / 3 }, { 3.5 } } },
        { "swung: the off-beat two thirds in", { 1, 1, 1 }, "swung", { { 1.0 + 2.0 / 3 }, { 2.0 + 2.0 / 3 }, { 3.0 + 2.0 / 3 } } },
        { "ternary: two points", { 1, 1, 1 }, "ternary", { { 1.0 + 1.0 / 3, 1.0 + 2.0 / 3 }, { 2.0 + 1.0 / 3, 2.0 + 2.0 / 3 }, { 3.0 + 1.0 / 3, 3.0 + 2.0 / 3 } } },
        { "binary: the half", { 1, 1, 1 }, "binary", { { 1.5 }, { 2.5 }, { 3.5 } } },
    };
    for (const Case& c : cases)
    {
        const auto map = with_bars (velmora::test::build_map ({ { 3, 3, 4 }, { 1, 3, 4, "final" } }, 1.0, 1.0, 10.0), [&] (auto& bars) {
            bars[0].beatLengths = c.lengths;
            bars[0].subdiv = c.subdiv;
        });
        const auto ticks = velmora::timeline_ticks (map, {}, 0.5);
        for (std::int64_t beat = 0; beat < 3; ++beat)
        {
            const auto points = points_of_beat (ticks, beat);
            // The sizes must match before the loop below indexes the expected points, so a
            // mismatch ends the test here.
            ASSERT_EQ (points.size(), c.points[static_cast<std::size_t> (beat)].size()) << c.name << ", beat " << beat;
            for (std::size_t p = 0; p < points.size(); ++p)
                EXPECT_DOUBLE_EQ (points[p], c.points[static_cast<std::size_t> (beat)][p]) << c.name << ", beat " << beat;
        }
    }
}

TEST (TimelineTicks, ABeatIsCutIntoAtMost64Parts)
{
    const auto map = with_bars (velmora::test::build_map ({ { 1, 1, 4 }, { 1, 1, 4 } }, 1.0, 1.0, 10.0),
                                [] (auto& bars) { bars[0].beatLengths = { 100 }; });
    // The length of 100 is held at 64 parts, which leaves 63 points between the beat's two ends.
    const auto points = points_of_beat (velmora::timeline_ticks (map, {}, 0.5), 0);
    ASSERT_EQ (points.size(), 63u);
    EXPECT_DOUBLE_EQ (points.front(), 1.0 + 1.0 / 64);
    EXPECT_DOUBLE_EQ (points.back(), 1.0 + 63.0 / 64);
}

TEST (TimelineTicks, KindsOrderAndTheSongsBounds)
{
    // A one-beat pickup, a full bar, and a song that ends inside the second beat of the full bar.
    auto map = velmora::test::build_map ({ { 1, 4, 4, "pickup" }, {} }, -0.5, 1.0, 1.7);
    // Beats fall at -0.5, 0.5 and 1.5 s, each with a half 0.5 s after it. The half at 2.0 s is
    // past the song's end at 1.7 s and is dropped, although its beat stays.
    const auto ticks = velmora::timeline_ticks (map, {}, 0.5);
    std::vector<std::pair<int, double>> got;
    for (const TimelineTick& tick : ticks.grid)
        got.emplace_back (tick.kind, tick.t);
    // The pickup beat at -0.5 is left out but its half at 0.0 stays; the pickup's beat is no bar start.
    const std::vector<std::pair<int, double>> expected { { 2, 0.0 }, { 0, 0.5 }, { 2, 1.0 }, { 1, 1.5 } };
    EXPECT_EQ (got, expected);

    auto pickup_inside = velmora::test::build_map ({ { 1, 4, 4, "pickup" }, {} }, 0.5, 1.0);
    EXPECT_EQ (velmora::timeline_ticks (pickup_inside, {}, 0.5).grid.front().kind, 1);
}

TEST (TimelineTicks, ABeatThatEndsWhereItStartsHasNoPoints)
{
    auto map = velmora::test::build_map ({ { 2, 2, 4 }, { 1, 1, 4 } }, 1.0, 1.0, 10.0);
    auto beats = *map.beats;
    // Beat 0 now starts and ends at 1 s, so any point cut from it would land on the beat itself.
    beats[1].t = beats[0].t;
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
    EXPECT_TRUE (points_of_beat (velmora::timeline_ticks (map, {}, 0.5), 0).empty());
}

TEST (TimelineTicks, HitsOfTheShownLanesByTimeThenLane)
{
    auto map = velmora::test::build_map ({ {} }, 1.0, 0.5, 10.0);
    map.lanes = std::make_shared<const velmora::Lanes> (
        velmora::test::lanes_of_hits ({ { "kick", { 2.0, 1.0, 11.0 } }, { "snare", { 2.0 } }, { "hihat", { 1.5 } } }));
    // The request names the snare first, yet the kick keeps lane 0: the lane number does not
    // follow the order of the request. The kick at 11 s lies outside the 10 s song, and the hihat
    // is not asked for.
    const auto ticks = velmora::timeline_ticks (map, { "snare", "kick" }, 0.5);
    std::vector<std::pair<double, std::int64_t>> got;
    for (const TimelineTick& tick : ticks.hits)
        got.emplace_back (tick.t, tick.lane);
    const std::vector<std::pair<double, std::int64_t>> expected { { 1.0, 0 }, { 2.0, 0 }, { 2.0, 1 } };
    EXPECT_EQ (got, expected);
    EXPECT_TRUE (velmora::timeline_ticks (map, {}, 0.5).hits.empty());
}

TEST (TimelineTicks, SnapTable)
{
    // Two 4/4 bars of beats 0.5 s apart from 1 s, halves between; a kick at 1.3 s and one on the
    // second bar's start at 3 s.
    auto map = velmora::test::build_map ({ {}, {} }, 1.0, 0.5, 6.0);
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::lanes_of_hits ({ { "kick", { 1.3, 3.0 } } }));
    const auto ticks = velmora::timeline_ticks (map, { "kick" }, 0.5);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        double x;
        int mode;
        double radius;
        bool found;
        double time;
        int kind;
    };
    // A search that finds nothing hands back the asked time with kind 4. At 1.3 s mode 1 passes
    // over the half at 1.25 s and takes the beat at 1.5 s, which is 0.2 s away, so a radius of 0.1
    // finds nothing. The radius includes its edge, which is why 0 still finds a point exactly at
    // the asked time. The last beat is at 1 + 7 * 0.5 = 4.5 s.
    const Case cases[] = {
        { "off", 1.3, 0, 1.0, false, 1.3, 4 },
        { "beats skip a nearer half", 1.3, 1, 1.0, true, 1.5, 1 },
        { "beats and subdivisions", 1.3, 2, 1.0, true, 1.25, 2 },
        { "hits", 1.32, 3, 1.0, true, 1.3, 3 },
        { "beats and hits: the nearer hit", 1.32, 4, 1.0, true, 1.3, 3 },
        { "a bar start wins over a hit at its place", 3.01, 4, 1.0, true, 3.0, 0 },
        { "the same place in hits alone", 3.01, 3, 1.0, true, 3.0, 3 },
        { "of two equal beats the earlier", 1.75, 1, 1.0, true, 1.5, 1 },
        { "a beat wins a tie with a half", 1.375, 2, 1.0, true, 1.5, 1 },
        { "radius 0 on the point", 1.5, 1, 0.0, true, 1.5, 1 },
        { "radius 0 beside it", 1.5000001, 1, 0.0, false, 1.5000001, 4 },
        { "a negative radius", 1.5, 1, -1.0, false, 1.5, 4 },
        { "a radius that is no number", 1.5, 1, nan, false, 1.5, 4 },
        { "outside the radius", 1.3, 1, 0.1, false, 1.3, 4 },
        { "a mode above 4", 1.5, 5, 1.0, false, 1.5, 4 },
        { "before every point", -2.0, 1, 5.0, true, 1.0, 0 },
        { "after every point", 9.0, 1, 9.0, true, 4.5, 1 },
    };
    for (const Case& c : cases)
    {
        const auto result = ticks.snap (c.x, c.mode, c.radius);
        EXPECT_EQ (result.found, c.found) << c.name;
        EXPECT_DOUBLE_EQ (result.time, c.time) << c.name;
        EXPECT_EQ (result.tick.kind, c.kind) << c.name;
    }
    // Kept out of the table because NaN equals nothing, not even itself, so EXPECT_DOUBLE_EQ could
    // not pass.
    const auto lost = ticks.snap (nan, 1, 1.0);
    EXPECT_FALSE (lost.found);
    EXPECT_TRUE (std::isnan (lost.time));
}

TEST (TimelineTicks, TheTieRule)
{
    const TimelineTick beat { 1, 1.0, 0, 0, 0, 0 };
    const TimelineTick hit { 3, 2.0 + 5e-10, 0, 0, 0, 0 };
    EXPECT_TRUE (beat.closer_than (hit, 1.5)) << "equally far within 1e-9 s: the lower kind";
    EXPECT_FALSE (hit.closer_than (beat, 1.5));
    // Both beats are of one kind and 0.5 s from 1.5 s, so the earlier time decides.
    const TimelineTick later { 1, 2.0, 0, 0, 0, 0 };
    EXPECT_TRUE (beat.closer_than (later, 1.5));
    EXPECT_FALSE (later.closer_than (beat, 1.5));
    // Moving the asked time by 2e-9 s lengthens one distance and shortens the other, so they
    // differ by 4e-9 s and the distance decides again.
    EXPECT_TRUE (later.closer_than (beat, 1.5 + 2e-9)) << "more than 1e-9 s nearer";
}

TEST (TimelineTicks, NextSnapModeWrapsAfterFour)
{
    const std::pair<int, int> steps[] = { { 0, 1 }, { 1, 2 }, { 2, 3 }, { 3, 4 }, { 4, 0 } };
    for (const auto& [mode, next] : steps)
        EXPECT_EQ (velmora::next_snap_mode (mode), next) << mode;
}

} // namespace
