/*
 * Checks standout_hits, which turns lanes and a level into one time-ordered list of hits and the
 * list of runs that were kept. Runs are settled first, the one with more hits winning where two
 * lanes' runs share a hit; then single hits that reach the level join nearby hits or stand alone.
 * Small tables spell out the ranking and the special treatment of the full mix. Seeded random runs
 * are then compared with a plain greedy pick written out here, and a last test measures how the
 * cost grows with the number of runs. The two summary functions reduce results to strings so that
 * whole lists can be compared.
 */
#include "core/hits/standout_hits.h"

#include "core/hits/run_members.h"
#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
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
        // Position 0 marks a hit outside a run, since places count from 1.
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
    // The kept runs are listed in the order of the result, so comparing these strings also checks
    // that order.
    std::vector<std::string> out;
    for (const auto& r : result.runs)
    {
        char t[32];
        std::snprintf (t, sizeof t, "%.3f", r.t0);
        out.push_back (r.lane + " " + t + " " + std::to_string (r.count));
    }
    return out;
}

// A lane's hit ranks above one of the full mix, then the higher salience wins, then the lane
// order. The best hit gathers neighbours within same_hit, 0.03 s here: the snare at 0.025 takes
// both the kick at 0.0 and the hihat at 0.05, although those two are 0.05 apart. Starting from the
// earliest hit would leave the hihat on its own. Merged lanes are listed in also, except the full
// mix, which is not named.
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
        // These lanes hold no runs, and hits lying close together must not create any.
        EXPECT_TRUE (result.runs.empty()) << c.name;
    }

    // The level is inclusive at its upper end: salience 1.0 reaches level 1 and 0.999 does not.
    const velmora::Lanes lanes = hit_test::lanes ({ lane ("kick", { 1.0, 2.0 }, { 1, 1 }, { 1.0, 0.999 }) });
    EXPECT_EQ (summary (velmora::standout_hits (lanes, 1.0)), (std::vector<std::string> { "1.000 kick" })) << "level 1";
    EXPECT_TRUE (velmora::standout_hits (lanes, std::nan ("")).hits.empty()) << "a level that is not a number";

    // same_hit comes from the lanes' params.
    velmora::Lanes wide = hit_test::lanes ({ lane ("kick", { 1.0 }, 0.6), lane ("snare", { 1.04 }, 0.7) });
    // The same 0.04 s distance keeps kick and snare apart under the built-in 0.03. With 0.05 they
    // merge, and the snare leads by its higher salience.
    wide.params.set ("same_hit", velmora::Json (0.05));
    EXPECT_EQ (summary (velmora::standout_hits (wide, 0.5)), (std::vector<std::string> { "1.040 snare +kick" }));
}

TEST (StandoutHits, TheLongerRunWinsAndTheLevelLimitsTheRest)
{
    // The snare run's own hits have salience 0.2, below the level, so they can appear only through
    // their run. The kick hit at 2.155 has salience 0.3 and loses its run, so it does not join the
    // snare at 2.15. The snare at 9.0 just misses the level with 0.49.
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
    // The kick at 8.0 absorbs the full-mix hit at 8.01 without naming it.
    const std::vector<std::string> expected { "2.000 snare 1/5", "2.050 snare 2/5", "2.100 snare 3/5 +kick", "2.150 snare 4/5",
                                              "2.200 snare 5/5 +kick", "4.000 hihat 1/3", "4.050 hihat 2/3", "4.100 hihat 3/3",
                                              "6.050 bass", "8.000 kick" };
    EXPECT_EQ (summary (result), expected);
    EXPECT_EQ (run_summary (result), (std::vector<std::string> { "snare 2.000 5", "hihat 4.000 3" }));
    ASSERT_EQ (result.hits.size(), expected.size());
    // A hit keeps its own salience of 0.2 and does not take over the run's 0.7.
    EXPECT_EQ (result.hits[0].salience, 0.2);
    EXPECT_EQ (result.hits[9].salience, 0.95);

    // Level 0 lets the bass run in, but the kick run still loses to the longer snare run: the
    // level decides which runs compete, not which of them wins.
    EXPECT_EQ (run_summary (velmora::standout_hits (lanes, 0.0)), (std::vector<std::string> { "snare 2.000 5", "hihat 4.000 3", "bass 6.000 3" }))
        << "level 0";

    // Only the kick lane: its run has no rival, and the full mix takes no part.
    const velmora::StandoutHits kick = velmora::standout_hits (lanes, 0.5, "kick");
    // With the snare out of the way the kick run is kept, so its hit at 2.155 shows as 2/3 despite
    // a salience below the level.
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
    // Runs of one lane do not compete, so both overlapping kick runs stay and the later one sets
    // the place of the hits they share. In the rows without hits, a kick run of count 0 stays in
    // the run list but places nothing, while a full-mix run of count -1 is dropped.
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

/** Seeded lanes of runs that meet and share hits across lanes, and the runs' greedy pick found
    by comparing every candidate with every run kept before it. */
struct RandomRuns
{
    // The runs in here are what the expected list was picked from, so the lanes have to be passed
    // to standout_hits unchanged.
    velmora::Lanes lanes;
    std::vector<std::string> kept; ///< as run_summary
};

// Builds the lanes from one seed and works out the expected runs without calling standout_hits. It
// does use runs_share_hit for the conflict test, so the comparison is about the choice of runs and
// not about that function. The time taken grows with the square of the number of runs, which is
// fine for the small inputs used here.
RandomRuns random_runs (unsigned seed, std::size_t lane_count, std::size_t runs_per_lane, double level)
{
    std::mt19937 random (seed);
    // Gaps range from well under the 0.03 tolerance to ten times it, so hits of different lanes
    // meet in some places and miss each other in others.
    std::uniform_real_distribution<double> gap (0.005, 0.3);
    // Only five lengths are possible, so many runs tie on count and the later sort keys get
    // exercised.
    std::uniform_int_distribution<int> length (2, 6);
    std::uniform_real_distribution<double> salience (0.0, 1.0);
    std::vector<velmora::LaneHits> hits;
    std::vector<velmora::Run> runs;
    for (std::size_t l = 0; l < lane_count; ++l)
    {
        const std::string name = "lane " + std::to_string (l);
        std::vector<double> t;
        double at = gap (random);
        for (std::size_t r = 0; r < runs_per_lane; ++r)
        {
            const auto count = length (random);
            const double t0 = at;
            for (int k = 0; k < count; ++k)
            {
                // Time only moves forward, which keeps each lane's hits ascending and its runs
                // apart. After the last hit at has already moved on, so the run's end is read from
                // t.back().
                t.push_back (at);
                at += gap (random);
            }
            runs.push_back (run (name, t0, t.back(), count, salience (random)));
            at += gap (random);
        }
        hits.push_back (lane (name, t, 0.5));
    }
    // The vectors are moved in before candidates are taken, because each candidate points at a run
    // inside out.lanes.runs. That vector must not change while the pointers are in use.
    RandomRuns out { hit_test::lanes (std::move (hits), std::move (runs)), {} };

    struct Candidate
    {
        const velmora::Run* run;
        std::size_t lane_order;
    };
    std::vector<Candidate> selection;
    // The level filters runs by their own salience. The number after the five characters of "lane
    // " is read back as the lane order, so the naming above and this substr have to change
    // together.
    for (const auto& r : out.lanes.runs)
        if (r.salience >= level)
            selection.push_back ({ &r, static_cast<std::size_t> (std::stoul (r.lane.substr (5))) });
    // More hits come first, then the earlier lane, then the earlier start. Salience takes no part
    // in the order once a run has passed the level.
    std::stable_sort (selection.begin(), selection.end(), [] (const Candidate& a, const Candidate& b) {
        if (a.run->count != b.run->count)
            return a.run->count > b.run->count;
        if (a.lane_order != b.lane_order)
            return a.lane_order < b.lane_order;
        return a.run->t0 < b.run->t0;
    });
    std::vector<Candidate> kept;
    for (const auto& c : selection)
    {
        // A run is refused only by runs already kept. One that lost earlier blocks nobody, so a
        // short run may stay although it meets a longer one that was itself refused. The 0.03 has
        // to match the built-in same_hit carried by these lanes.
        bool conflicts = false;
        for (const auto& k : kept)
            conflicts = conflicts || velmora::runs_share_hit (*k.run, *c.run, out.lanes, 0.03);
        if (! conflicts)
            kept.push_back (c);
    }
    // The pick ran by length, but the result lists its runs by start time, with the lane order
    // settling equal starts.
    std::stable_sort (kept.begin(), kept.end(), [] (const Candidate& a, const Candidate& b) {
        return a.run->t0 != b.run->t0 ? a.run->t0 < b.run->t0 : a.lane_order < b.lane_order;
    });
    for (const auto& k : kept)
    {
        // The format has to stay the same as in run_summary, since the two lists are compared as
        // strings.
        char t[32];
        std::snprintf (t, sizeof t, "%.3f", k.run->t0);
        out.kept.push_back (k.run->lane + " " + t + " " + std::to_string (k.run->count));
    }
    return out;
}

// The seed also sets the shape: 2 to 6 lanes, 3 to 22 runs in each, and level 0 for every fourth
// seed so that no run is filtered out. Seed 7, for example, gives level 0.3 and 4 lanes of 10
// runs.
TEST (StandoutHits, TheKeptRunsAreTheGreedyPickOfEveryRunAgainstEveryKeptOne)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        const double level = seed % 4 == 0 ? 0.0 : 0.3;
        const RandomRuns c = random_runs (seed, 2 + seed % 5, 3 + seed % 20, level);
        const velmora::StandoutHits result = velmora::standout_hits (c.lanes, level);
        // Stops at the first seed that differs, and the printed seed is enough to build the same
        // lanes again.
        ASSERT_EQ (run_summary (result), c.kept) << "seed " << seed;
        // Every hit of a kept run is shown with its place in it.
        std::size_t placed = 0;
        for (const auto& hit : result.hits)
            placed += hit.run_pos != 0 ? 1 : 0;
        // Counts lie between 2 and 6 here, so the cast to an unsigned type cannot wrap.
        std::size_t held = 0;
        for (const auto& r : result.runs)
            held += static_cast<std::size_t> (r.count);
        EXPECT_LE (placed, held) << "seed " << seed;
    }
}

// Processor time of the calling thread alone, so waiting and work done by other threads are not
// counted. The starting point has no meaning by itself; only the difference of two readings is
// used.
double thread_cpu_seconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) / 1e9;
}

TEST (StandoutHits, FourTimesTheRunsCostAboutFourTimesTheWork)
{
    // Runs of many lanes one after another, none meeting another lane's: a search of every kept
    // run for each candidate makes the larger sixteen times the dearer; a cost that grows with
    // the runs four times. Above 10 the work is not linear, whatever the machine's load adds.
    const auto lanes_of = [] (std::size_t runs) {
        std::vector<velmora::LaneHits> hits (50);
        std::vector<velmora::Run> list;
        for (std::size_t r = 0; r < runs; ++r)
        {
            // Runs are dealt out to the 50 lanes in turn. Run 0 and run 50 both go to lane 0, at
            // 1.0 and 51.0, so each lane's times stay ascending.
            auto& l = hits[r % hits.size()];
            l.name = "lane " + std::to_string (r % hits.size());
            // Starts are 1 s apart and a run lasts 0.25 s, which leaves 0.75 s between neighbours,
            // far beyond the tolerance.
            const double t0 = 1.0 + static_cast<double> (r);
            l.t.insert (l.t.end(), { t0, t0 + 0.25 });
            list.push_back (run (l.name, t0, t0 + 0.25, 2, 0.9));
        }
        // Strength and salience are filled in once the times are complete, so the three lists have
        // equal lengths. Salience 0.1 is below the level 0.5 used below, so these hits appear only
        // as members of their runs.
        for (auto& l : hits)
        {
            l.strength.assign (l.t.size(), 1.0);
            l.salience.assign (l.t.size(), 0.1);
        }
        return hit_test::lanes (std::move (hits), std::move (list));
    };
    constexpr std::size_t n = 4000;
    // Both inputs are built before the first clock reading, which leaves their construction out of
    // the measurement.
    const auto small = lanes_of (n);
    const auto large = lanes_of (4 * n);
    double start = thread_cpu_seconds();
    // Requiring that all n runs are kept confirms that none conflict. The list of kept runs then
    // grows to its full length, the case in which searching it again for each candidate would cost
    // most.
    ASSERT_EQ (velmora::standout_hits (small, 0.5).runs.size(), n);
    const double small_cost = thread_cpu_seconds() - start;
    start = thread_cpu_seconds();
    ASSERT_EQ (velmora::standout_hits (large, 0.5).runs.size(), 4 * n);
    const double large_cost = thread_cpu_seconds() - start;
    // The ratio of the two costs does not depend on the processor's speed. The limit of 10 lies
    // between the 4 of linear growth and the 16 of quadratic growth, leaving room for measuring
    // noise.
    EXPECT_LT (large_cost / small_cost, 10.0) << small_cost << " s of processor time for " << n << " runs, " << large_cost << " s for " << 4 * n;
}

} // namespace
