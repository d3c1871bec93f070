#include "core/hits/standout_hits.h"

#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using hit_test::lane;
using hit_test::run;

/** Each hit as "<t> <lane>[ <pos>/<count>][ +<also>...]", t with 3 decimals. */
std::vector<std::string> summary (const velmora::StandoutHits& result)
{
    std::vector<std::string> out;
    for (const auto& hit : result.hits)
    {
        char t[32];
        std::snprintf (t, sizeof t, "%.3f", hit.t);
        std::string line = std::string (t) + " " + hit.lane;
        if (hit.run_pos != 0)
            line += " " + std::to_string (hit.run_pos) + "/" + std::to_string (hit.run_count);
        for (const auto& other : hit.also)
            line += " +" + other;
        out.push_back (line);
    }
    return out;
}

/** Each kept run as "<lane> <t0> <count>". */
std::vector<std::string> run_summary (const velmora::StandoutHits& result)
{
    std::vector<std::string> out;
    for (const auto& r : result.runs)
    {
        char t[32];
        std::snprintf (t, sizeof t, "%.3f", r.t0);
        out.push_back (r.lane + " " + t + " " + std::to_string (r.count));
    }
    return out;
}

TEST (StandoutHits, SingleHitsOfDifferentLanesMergeIntoTheBestOne)
{
    struct Case
    {
        const char* name;
        std::vector<velmora::LaneHits> hits;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "kick beats the full mix whatever the saliences", { lane ("kick", { 1.0 }, 0.6), lane ("all", { 1.02 }, 0.9) }, { "1.000 kick" } },
        { "also when the full mix comes first", { lane ("kick", { 1.02 }, 0.6), lane ("all", { 1.0 }, 0.9) }, { "1.020 kick" } },
        { "equal saliences: lane order", { lane ("snare", { 1.0 }, 0.7), lane ("hihat", { 1.02 }, 0.7) }, { "1.000 snare +hihat" } },
        { "the higher salience", { lane ("snare", { 1.0 }, 0.7), lane ("hihat", { 1.02 }, 0.8) }, { "1.020 hihat +snare" } },
        { "a cluster grows from its best hit",
          { lane ("kick", { 0.0 }, 0.6), lane ("snare", { 0.025 }, 0.9), lane ("hihat", { 0.05 }, 0.7) },
          { "0.025 snare +kick +hihat" } },
        { "farther apart than same_hit", { lane ("kick", { 1.0 }, 0.6), lane ("snare", { 1.04 }, 0.6) }, { "1.000 kick", "1.040 snare" } },
        { "below the level", { lane ("kick", { 1.0 }, 0.4), lane ("snare", { 2.0 }, 0.5) }, { "2.000 snare" } },
        { "no hits", {}, {} },
    };
    for (const auto& c : cases)
    {
        const velmora::StandoutHits result = velmora::standout_hits (hit_test::lanes (c.hits), 0.5);
        EXPECT_EQ (summary (result), c.expected) << c.name;
        EXPECT_TRUE (result.runs.empty()) << c.name;
    }

    const velmora::Lanes lanes = hit_test::lanes ({ lane ("kick", { 1.0, 2.0 }, { 1, 1 }, { 1.0, 0.999 }) });
    EXPECT_EQ (summary (velmora::standout_hits (lanes, 1.0)), (std::vector<std::string> { "1.000 kick" })) << "level 1";
    EXPECT_TRUE (velmora::standout_hits (lanes, std::nan ("")).hits.empty()) << "a level that is not a number";

    // same_hit comes from the lanes' params.
    velmora::Lanes wide = hit_test::lanes ({ lane ("kick", { 1.0 }, 0.6), lane ("snare", { 1.04 }, 0.7) });
    wide.params.set ("same_hit", velmora::Json (0.05));
    EXPECT_EQ (summary (velmora::standout_hits (wide, 0.5)), (std::vector<std::string> { "1.040 snare +kick" }));
}

TEST (StandoutHits, TheLongerRunWinsAndTheLevelLimitsTheRest)
{
    const velmora::Lanes lanes = hit_test::lanes (
        {
            lane ("kick", { 2.105, 2.155, 2.205, 8.0 }, { 1, 1, 1, 1 }, { 0.9, 0.3, 0.9, 0.95 }),
            lane ("snare", { 2.0, 2.05, 2.1, 2.15, 2.2, 9.0 }, { 1, 1, 1, 1, 1, 1 }, { 0.2, 0.2, 0.2, 0.2, 0.2, 0.49 }),
            lane ("hihat", { 4.0, 4.05, 4.1 }, 0.6),
            lane ("bass", { 6.0, 6.05, 6.1 }, { 1, 1, 1 }, { 0.45, 0.8, 0.45 }),
            lane ("all", { 8.01 }, 1.0),
        },
        { run ("snare", 2.0, 2.2, 5, 0.7), run ("kick", 2.105, 2.205, 3, 0.9), run ("hihat", 4.0, 4.1, 3, 0.6), run ("bass", 6.0, 6.1, 3, 0.4) });

    // The snare run has more hits than the kick run it shares hits with, so it is kept despite
    // the kick's lane order and salience; the kick hits that reach the level join the snare
    // hits beside them. The bass run is below the level, so only its salient hit stays.
    const velmora::StandoutHits result = velmora::standout_hits (lanes, 0.5);
    const std::vector<std::string> expected { "2.000 snare 1/5", "2.050 snare 2/5", "2.100 snare 3/5 +kick", "2.150 snare 4/5",
                                              "2.200 snare 5/5 +kick", "4.000 hihat 1/3", "4.050 hihat 2/3", "4.100 hihat 3/3",
                                              "6.050 bass", "8.000 kick" };
    EXPECT_EQ (summary (result), expected);
    EXPECT_EQ (run_summary (result), (std::vector<std::string> { "snare 2.000 5", "hihat 4.000 3" }));
    ASSERT_EQ (result.hits.size(), expected.size());
    EXPECT_EQ (result.hits[0].salience, 0.2);
    EXPECT_EQ (result.hits[9].salience, 0.95);

    EXPECT_EQ (run_summary (velmora::standout_hits (lanes, 0.0)), (std::vector<std::string> { "snare 2.000 5", "hihat 4.000 3", "bass 6.000 3" }))
        << "level 0";

    // Only the kick lane: its run has no rival, and the full mix takes no part.
    const velmora::StandoutHits kick = velmora::standout_hits (lanes, 0.5, "kick");
    EXPECT_EQ (summary (kick), (std::vector<std::string> { "2.105 kick 1/3", "2.155 kick 2/3", "2.205 kick 3/3", "8.000 kick" }));
    EXPECT_EQ (run_summary (kick), (std::vector<std::string> { "kick 2.105 3" }));
}

TEST (StandoutHits, RunsOfTheFullMixAgainstLaneRuns)
{
    struct Case
    {
        const char* name;
        velmora::Lanes lanes;
        std::vector<std::string> hits;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        // Equal counts: the full-mix run is kept. Of the set-aside snare run's hits, 1.01 joins
        // the full-mix hit at 1.0, 1.135 lies closer than min_gap to 1.1 and goes, 1.25 and
        // 1.3 stay.
        { "a full-mix run with a hit of its own",
          hit_test::lanes ({ lane ("snare", { 1.01, 1.135, 1.25, 1.3 }, 0.9), lane ("all", { 1.0, 1.1, 1.2, 1.6 }, 0.2) },
                           { run ("all", 1.0, 1.6, 4, 0.8), run ("snare", 1.01, 1.3, 4, 0.8) }),
          { "1.000 all 1/4 +snare", "1.100 all 2/4", "1.200 all 3/4", "1.250 snare", "1.300 snare", "1.600 all 4/4" },
          { "all 1.000 4" } },
        // Every full-mix run hit repeats a kick run hit: the full-mix run is dropped before it
        // could win the tie, and its salient hits join the kick's ("all" is never named).
        { "a full-mix run repeating a lane run",
          hit_test::lanes ({ lane ("kick", { 2.01, 2.11, 2.21 }, 0.3), lane ("all", { 2.0, 2.1, 2.2 }, 0.9) },
                           { run ("all", 2.0, 2.2, 3, 0.8), run ("kick", 2.01, 2.21, 3, 0.7) }),
          { "2.010 kick 1/3", "2.110 kick 2/3", "2.210 kick 3/3" },
          { "kick 2.010 3" } },
        { "overlapping runs of one lane are both kept",
          hit_test::lanes ({ lane ("kick", { 1.0, 1.1, 1.2, 1.3 }, 0.1) }, { run ("kick", 1.0, 1.2, 3, 0.6), run ("kick", 1.1, 1.3, 3, 0.6) }),
          { "1.000 kick 1/3", "1.100 kick 1/3", "1.200 kick 2/3", "1.300 kick 3/3" },
          { "kick 1.000 3", "kick 1.100 3" } },
        { "runs without hits",
          hit_test::lanes ({ lane ("kick", { 1.0 }, 0.2), lane ("all", { 1.0 }, 0.2) },
                           { run ("kick", 1.0, 1.0, 0, 0.9), run ("all", 1.0, 1.0, -1, 0.9) }),
          {},
          { "kick 1.000 0" } },
        { "a run of a lane the lanes lack", hit_test::lanes ({ lane ("kick", { 1.0 }, 0.2) }, { run ("tom", 1.0, 1.0, 1, 0.9) }), {}, {} },
    };
    for (const auto& c : cases)
    {
        const velmora::StandoutHits result = velmora::standout_hits (c.lanes, 0.5);
        EXPECT_EQ (summary (result), c.hits) << c.name;
        EXPECT_EQ (run_summary (result), c.runs) << c.name;
    }
}

} // namespace
