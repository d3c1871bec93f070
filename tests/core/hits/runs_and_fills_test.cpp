/*
 * Checks the helpers around standout hits: their display names, the percentage shown for a level,
 * which hits belong to a run, whether two runs share a hit, and what a level leaves of the lanes.
 * A run stores only its lane, start, end, count and salience, so its hits have to be found again
 * in the lane's times. The run tests rest on that lookup, which is why their tables vary start and
 * count against small fixed lanes. Most tables include empty, negative or non-finite input next to
 * the ordinary cases.
 */
#include "core/hits/hit_names.h"
#include "core/hits/lanes_after.h"
#include "core/hits/run_members.h"
#include "core/hits/standout_hits.h"

#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using hit_test::lane;
using hit_test::run;

// The defaults pos 0 and count 0 stand for a hit outside any run, which is named by its lanes
// instead of its place.
velmora::StandoutHit hit_on (std::string lane_name, std::vector<std::string> also = {}, std::int64_t pos = 0, std::int64_t count = 0)
{
    velmora::StandoutHit hit;
    hit.lane = std::move (lane_name);
    hit.also = std::move (also);
    hit.run_pos = pos;
    hit.run_count = count;
    return hit;
}

// A place in a run decides the name alone: the merged kick is left out of "Snare run 2/5".
// Otherwise the standard lanes come first in the order kick, snare, hihat, bass, all, whichever of
// them is the hit's own lane. Other lanes follow, the hit's own before those in also, so tom with
// conga and snare gives "Snare + tom + conga".
TEST (HitNames, NameRunPlacesOrTheMergedLanes)
{
    struct Case
    {
        const char* name;
        velmora::StandoutHit hit;
        const char* hit_name;
        const char* fill_name;
    };
    const Case cases[] = {
        { "snare with kick merged", hit_on ("snare", { "kick" }), "Kick + Snare", "Kick + Snare" },
        { "the full mix alone", hit_on ("all"), "Hit", "Hit" },
        { "another lane after the standard ones", hit_on ("tom", { "kick" }), "Kick + tom", "Kick + tom" },
        { "standard lanes in their order", hit_on ("all", { "bass", "hihat", "kick" }), "Kick + Hi-hat + Bass + Hit",
          "Kick + Hi-hat + Bass + Hit" },
        { "other lanes in list order", hit_on ("tom", { "conga", "snare" }), "Snare + tom + conga", "Snare + tom + conga" },
        { "place in a run", hit_on ("snare", { "kick" }, 2, 5), "Snare run 2/5", "Snare fill 2/5" },
        { "place in a run of another lane", hit_on ("tom", {}, 2, 5), "tom run 2/5", "tom fill 2/5" },
        { "place in a full-mix run", hit_on ("all", {}, 1, 12), "Hit run 1/12", "Hit fill 1/12" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::hit_name (c.hit), c.hit_name) << c.name;
        EXPECT_EQ (velmora::hit_fill_name (c.hit), c.fill_name) << c.name;
    }
}

// The percentage runs against the level: 0 shows 100 and 1 shows 0. Ties go to the even number, so
// 0.125 gives 87.5 and shows 88, while 0.875 gives 12.5 and shows 12. Finite levels outside 0 to 1
// are limited to that range, but minus infinity shows 0, where limiting alone would give 100.
TEST (HitLevelPercent, ShowsTheSensitivityOfALevel)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double level;
        std::int32_t percent;
    };
    const Case cases[] = {
        { "half", 0.5, 50 },      { "a half rounds up to even", 0.125, 88 }, { "a half rounds down to even", 0.875, 12 },
        { "below 0", -1.0, 100 }, { "above 1", 2.0, 0 },                     { "not a number", std::nan (""), 0 },
        { "infinite", inf, 0 },   { "minus infinity", -inf, 0 },             { "0", 0.0, 100 },
        { "1", 1.0, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::hit_level_percent (c.level), c.percent) << c.name;
}

TEST (RunMembers, FindARunsHitsFromItsStartAndCount)
{
    const velmora::Lanes lanes = hit_test::lanes ({ lane ("kick", { 1.0, 1.1, 1.2, 1.3 }, 0.5), lane ("snare", { 2.0 }, 0.5) });
    struct Case
    {
        const char* name;
        velmora::Run run;
        std::vector<double> times;
    };
    // The start is matched with a small tolerance, so 1.1 + 5e-10 still finds the hit at 1.1. From
    // there count hits are taken, or as many as the lane has left: a count of 5 from 1.2 gives
    // just 1.2 and 1.3.
    const Case cases[] = {
        { "from t0 for count hits", run ("kick", 1.1, 1.3, 2, 0.5), { 1.1, 1.2 } },
        { "a start a hair late still finds its hit", run ("kick", 1.1 + 5e-10, 1.3, 3, 0.5), { 1.1, 1.2, 1.3 } },
        { "t1 takes no part", run ("kick", 1.0, 1.0, 3, 0.5), { 1.0, 1.1, 1.2 } },
        { "the lane runs out", run ("kick", 1.2, 1.3, 5, 0.5), { 1.2, 1.3 } },
        { "count 0", run ("kick", 1.0, 1.3, 0, 0.5), {} },
        { "negative count", run ("kick", 1.0, 1.3, -2, 0.5), {} },
        { "after the last hit", run ("kick", 1.4, 1.5, 2, 0.5), {} },
        { "a lane the lanes lack", run ("tom", 1.0, 1.3, 2, 0.5), {} },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::run_hit_times (lanes, c.run), c.times) << c.name;
        const velmora::RunMembers members = velmora::run_members (lanes, { c.run });
        // There is one entry for each of the two lanes, with or without runs, and a run of the
        // unknown lane "tom" adds none.
        EXPECT_EQ (members.size(), 2u) << c.name;
        const auto places = members.find (c.run.lane);
        const std::size_t recorded = places == members.end() ? 0 : places->second.size();
        EXPECT_EQ (recorded, c.times.size()) << c.name;
    }

    // Overlapping runs of one lane: the later one gives the shared hits their place.
    const velmora::RunMembers members = velmora::run_members (lanes, { run ("kick", 1.0, 1.2, 3, 0.25), run ("kick", 1.1, 1.3, 3, 0.75) });
    // The inner keys are hit indices in the lane. The first run covers indices 0 to 2 and the
    // second 1 to 3, so the hit at index 1 changes from place 2 of the first run to place 1 of the
    // second, and index 0 keeps the first run's place and salience.
    const auto& kick = members.at ("kick");
    ASSERT_EQ (kick.size(), 4u);
    EXPECT_EQ (kick.at (0).pos, 1);
    EXPECT_EQ (kick.at (0).salience, 0.25);
    EXPECT_EQ (kick.at (1).pos, 1);
    EXPECT_EQ (kick.at (2).pos, 2);
    EXPECT_EQ (kick.at (2).salience, 0.75);
    EXPECT_EQ (kick.at (3).pos, 3);
    EXPECT_EQ (kick.at (3).count, 3);
    // A lane without runs still has its entry, so at() finds it and does not throw.
    EXPECT_TRUE (members.at ("snare").empty());
}

TEST (RunsShareHit, OverlappingRunsOfTwoLanesWithHitsWithinTheTolerance)
{
    const velmora::Lanes lanes = hit_test::lanes ({ lane ("kick", { 0.5, 1.0, 3.0 }, 0.5), lane ("snare", { 1.25, 1.5, 2.5 }, 0.5),
                                                    lane ("hihat", { 1.5, 2.0 }, 0.5) });
    struct Case
    {
        const char* name;
        velmora::Run a;
        velmora::Run b;
        bool shared;
    };
    // Times are multiples of 0.25, which doubles hold exactly, so the inclusive limit can be
    // tested without rounding. In the second row the spans overlap, but the kick run's two hits
    // are 0.5 and 1.0, and the nearest snare hit is at 1.5. The row with count 0 would share a hit
    // at 1.0 if it had any.
    const Case cases[] = {
        { "hits 0.25 s apart, inclusive", run ("kick", 0.5, 1.0, 2, 0.5), run ("snare", 1.25, 1.5, 2, 0.5), true },
        { "overlapping spans, nearest hits 0.5 s apart", run ("kick", 0.5, 3.0, 2, 0.5), run ("snare", 1.5, 2.5, 2, 0.5), false },
        { "spans too far apart", run ("kick", 0.5, 0.5, 1, 0.5), run ("snare", 1.25, 1.5, 2, 0.5), false },
        { "one lane never shares", run ("snare", 1.25, 1.5, 2, 0.5), run ("snare", 1.25, 2.5, 3, 0.5), false },
        { "the same hit time", run ("snare", 1.5, 2.5, 2, 0.5), run ("hihat", 1.5, 2.0, 2, 0.5), true },
        { "a run without hits", run ("kick", 1.0, 1.0, 0, 0.5), run ("snare", 1.25, 1.5, 2, 0.5), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::runs_share_hit (c.a, c.b, lanes, 0.25), c.shared) << c.name;
        // The answer may not depend on which run is given first.
        EXPECT_EQ (velmora::runs_share_hit (c.b, c.a, lanes, 0.25), c.shared) << c.name << " (swapped)";
    }

    EXPECT_TRUE (velmora::run_in_lanes (run ("kick", 0, 0, 1, 0), { "snare", "kick" }));
    EXPECT_FALSE (velmora::run_in_lanes (run ("kick", 0, 0, 1, 0), { "snare" }));
    EXPECT_FALSE (velmora::run_in_lanes (run ("kick", 0, 0, 1, 0), {}));
    // The limit is inclusive here too: 2.25 is exactly 0.25 from 2.0, while 1.5 is 0.5 from both
    // times.
    EXPECT_TRUE (velmora::has_time_near ({ 1.0, 2.0 }, 2.25, 0.25));
    EXPECT_FALSE (velmora::has_time_near ({ 1.0, 2.0 }, 1.5, 0.25));
    EXPECT_FALSE (velmora::has_time_near ({}, 1.0, 0.25));
}

TEST (LanesAfter, KeepsHitsReachingTheLevelAndEveryHitOfAKeptRun)
{
    // Kick hit 1 (salience 0.1) belongs to the kick run.
    const velmora::Lanes lanes =
        hit_test::lanes ({ lane ("kick", { 1.0, 1.05, 1.1, 3.0 }, { 1, 1, 1, 1 }, { 0.6, 0.1, 0.6, 0.5 }), lane ("all", { 1.0, 5.0 }, { 1, 1 }, { 0.0, 1.0 }) },
                         { run ("kick", 1.0, 1.1, 3, 0.6), run ("tom", 2.0, 2.1, 2, 0.9) });
    struct Case
    {
        const char* name;
        double level;
        double run_salience;
        std::vector<std::size_t> kick;
        std::vector<std::size_t> all;
        std::size_t runs;
    };
    const double nan = std::nan ("");
    // Reaching the level includes equality, so the kick hit of salience 0.5 stays at level 0.5.
    // Index 1, with salience 0.1, depends on the run: at run salience 0.6 it stays, at 0.4 it goes
    // while its neighbours stay on their own salience. Comparisons with NaN are false, hence
    // nothing is kept.
    const Case cases[] = {
        { "a hit of a kept run stays", 0.5, 0.6, { 0, 1, 2, 3 }, { 1 }, 1 },
        { "the run below the level", 0.5, 0.4, { 0, 2, 3 }, { 1 }, 0 },
        { "level 0 keeps everything of its lanes", 0.0, 0.4, { 0, 1, 2, 3 }, { 0, 1 }, 1 },
        { "above 1 keeps nothing", 1.01, 1.0, {}, {}, 0 },
        { "a level that is not a number keeps nothing", nan, 1.0, {}, {}, 0 },
    };
    for (const auto& c : cases)
    {
        // A copy for each row, so that the changed run salience does not carry over to the next.
        velmora::Lanes l = lanes;
        l.runs[0].salience = c.run_salience;
        const velmora::HitsAtLevel kept = velmora::lanes_after (l, c.level);
        // A lane that loses its hits still has its entry, so both lanes can be indexed even in the
        // rows that keep nothing.
        ASSERT_EQ (kept.lanes.size(), 2u) << c.name;
        EXPECT_EQ (kept.lanes[0].lane, "kick") << c.name;
        EXPECT_EQ (kept.lanes[0].indices, c.kick) << c.name;
        EXPECT_EQ (kept.lanes[1].lane, "all") << c.name;
        EXPECT_EQ (kept.lanes[1].indices, c.all) << c.name;
        // The tom run names no lane and is never kept.
        ASSERT_EQ (kept.runs.size(), c.runs) << c.name;
        if (c.runs == 1)
        {
            EXPECT_EQ (kept.runs[0].lane, "kick") << c.name;
        }
    }
}

} // namespace
