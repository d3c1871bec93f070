#include "core/checks/map_checks.h"
#include "core/hits/beat_timing.h"
#include "core/hits/hit_names.h"
#include "core/hits/hit_picking.h"
#include "core/hits/pattern_novelty.h"
#include "core/hits/run_finding.h"
#include "core/hits/standout_hits.h"

#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

using velmora::LaneFileHits;

/** Sixteen beats half a second apart from 1.0 s, in 4/4 bars, in a ten-second song. */
velmora::BeatMap four_bars()
{
    return hit_test::grid_map (hit_test::even_beats (1.0, 0.5, 16), 10.0, 4);
}

/** The time of a fractional beat position of four_bars(). */
double at_beat (double position)
{
    return 1.0 + 0.5 * position;
}

const velmora::LaneHits& lane_named (const velmora::Lanes& lanes, const std::string& name)
{
    const velmora::LaneHits* lane = lanes.find (name);
    if (lane == nullptr)
        throw std::runtime_error ("no lane " + name);
    return *lane;
}

std::vector<velmora::BeatPosition> positions_of (const std::vector<double>& times, const velmora::BeatTiming& timing)
{
    std::vector<velmora::BeatPosition> positions;
    for (const double t : times)
        positions.push_back (velmora::beat_position (t, timing));
    return positions;
}

//==============================================================================
TEST (PatternNovelty, TheThirdWeakestRepetitionOfTheMostRegularSpacingDecides)
{
    // Without bars the spacings are one and two beats. The hit at beat 8 has strength 1; one
    // beat apart its repetitions are 0.1 ... 0.8, two beats apart 0.3, 0.4, 0.7, 0.8 and 0.9.
    const velmora::BeatTiming timing = velmora::beat_timing (hit_test::grid_map (hit_test::even_beats (1.0, 0.5, 16), 10.0));
    const std::vector<std::pair<double, double>> hits { { 0, 0.9 }, { 2, 0.9 },  { 4, 0.7 },  { 5, 0.5 },  { 6, 0.3 }, { 7, 0.1 }, { 8, 1.0 },
                                                        { 9, 0.2 }, { 10, 0.4 }, { 11, 0.6 }, { 12, 0.8 }, { 14, 0.9 } };
    std::vector<double> times;
    std::vector<double> strengths;
    for (const auto& [beat, s] : hits)
    {
        times.push_back (at_beat (beat));
        strengths.push_back (s);
    }
    const auto positions = positions_of (times, timing);

    struct Case
    {
        const char* name;
        std::int32_t pattern_min;
        double expected;
    };
    const Case cases[] = {
        { "third weakest: 0.3 and 0.7, the smaller value wins", 3, 0.3 },
        { "weakest: 0.1 and 0.3", 1, 0.7 },
        { "beyond the list: the strongest, 0.8 and 0.9", 100, 0.1 },
        { "zero counts from the end: the strongest", 0, 0.1 },
        { "minus one: the second strongest, 0.7 and 0.9", -1, 0.1 },
    };
    for (const auto& c : cases)
    {
        velmora::LaneParams params;
        params.pattern_min = c.pattern_min;
        EXPECT_NEAR (velmora::pattern_novelty (strengths, positions, timing, params)[6], c.expected, 1e-12) << c.name;
    }
}

TEST (PatternNovelty, WindowsOffTheGridAndSilentHits)
{
    const velmora::BeatTiming timing = velmora::beat_timing (four_bars());
    const velmora::LaneParams params;

    // Every other beat holds a hit 1/16 of a beat late (the window's edge) or a little later.
    for (const auto& [offset, expected] : { std::pair { 0.0625, 0.0 }, std::pair { 0.07, 1.0 } })
    {
        std::vector<double> times;
        for (int beat = 0; beat < 16; ++beat)
            times.push_back (at_beat (beat == 8 ? 8.0 : beat + offset));
        const std::vector<double> strengths (times.size(), 1.0);
        EXPECT_EQ (velmora::pattern_novelty (strengths, positions_of (times, timing), timing, params)[8], expected) << offset;
    }

    // Off the grid, of strength 0, or without a repetition place: the ungridded novelty.
    const std::vector<double> times { 0.2, at_beat (3), at_beat (5) };
    const std::vector<double> strengths { 1.0, 0.0, 1.0 };
    EXPECT_EQ (velmora::pattern_novelty (strengths, positions_of (times, timing), timing, params),
               (std::vector<double> { 0.5, 0.5, 1.0 }));
    velmora::LaneParams no_reach;
    no_reach.pattern_reach = 0;
    no_reach.ungridded_novelty = 0.25;
    EXPECT_EQ (velmora::pattern_novelty (strengths, positions_of (times, timing), timing, no_reach),
               (std::vector<double> { 0.25, 0.25, 0.25 }));
}

TEST (FindRuns, RowsOfQuickHitsAgainstTheIntervalBefore)
{
    const auto interval = [] (std::vector<double> intervals) {
        std::vector<velmora::BeatPosition> positions;
        for (const double i : intervals)
            positions.push_back ({ std::nullopt, std::nullopt, i });
        return positions;
    };
    using Runs = std::vector<std::pair<std::size_t, std::size_t>>;
    struct Case
    {
        const char* name;
        std::vector<double> times;
        std::vector<velmora::BeatPosition> positions;
        Runs expected;
    };
    const Case cases[] = {
        { "gaps of 0.09 s at 0.5 s beats", { 1.0, 1.09, 1.18 }, interval ({ 0.5, 0.5, 0.5 }), { { 0, 2 } } },
        { "gaps of 0.11 s", { 1.0, 1.11, 1.22 }, interval ({ 0.5, 0.5, 0.5 }), {} },
        { "gap of exactly a fifth", { 1.0, 1.125, 1.25 }, interval ({ 0.625, 0.625, 0.625 }), {} },
        { "two quick hits alone", { 1.0, 1.05 }, interval ({ 0.5, 0.5 }), {} },
        { "no hits", {}, {}, {} },
        { "two rows", { 1.0, 1.05, 1.1, 2.0, 2.05, 2.1, 2.15 }, interval ({ 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5 }), { { 0, 2 }, { 3, 6 } } },
        { "the interval of the earlier hit counts", { 1.0, 1.06, 1.12, 1.18 }, interval ({ 0.25, 0.5, 0.5, 0.5 }), { { 1, 3 } } },
    };
    const velmora::LaneParams params;
    for (const auto& c : cases)
        EXPECT_EQ (velmora::find_runs (c.times, c.positions, params), c.expected) << c.name;
}

//==============================================================================
TEST (PickHits, ASteadyKickPatternStandsOutOnlyWhereItIsAccented)
{
    // Kicks on beats 1 and 3 of every bar; the one on beat 8 is accented.
    LaneFileHits kick { "kick", {}, {} };
    for (int beat = 0; beat < 16; beat += 2)
    {
        kick.t.push_back (at_beat (beat));
        kick.strength.push_back (beat == 8 ? 1.0 : 0.8);
    }
    const velmora::Lanes lanes = velmora::pick_hits ({ kick }, four_bars(), velmora::LaneParams {});

    ASSERT_EQ (lanes.hits.size(), 1u);
    const velmora::LaneHits& hits = lanes.hits[0];
    EXPECT_EQ (hits.name, "kick");
    EXPECT_EQ (hits.t, kick.t);
    EXPECT_EQ (hits.strength, kick.strength);
    // One beat apart the pattern is silent, but two beats and one bar apart it repeats at 0.8,
    // so only the accent stands out: (1 - 0.8) / 1.
    EXPECT_EQ (hits.salience, (std::vector<double> { 0, 0, 0, 0, 0.2, 0, 0, 0 }));
    EXPECT_TRUE (lanes.runs.empty());
    EXPECT_EQ (lanes.paramsId, "lanes-3");
    EXPECT_EQ (lanes.params, velmora::LaneParams {}.to_json());
}

/** Back beats at 0.7 on every odd beat, and in the last bar a fill of 32nd notes at 0.6 from
    beat 14 that lands on the last back beat. */
LaneFileHits snare_with_fill()
{
    LaneFileHits snare { "snare", {}, {} };
    for (int beat = 1; beat < 15; beat += 2)
    {
        snare.t.push_back (at_beat (beat));
        snare.strength.push_back (0.7);
    }
    for (int k = 0; k < 8; ++k)
    {
        snare.t.push_back (at_beat (14 + 0.125 * k));
        snare.strength.push_back (0.6);
    }
    snare.t.push_back (at_beat (15));
    snare.strength.push_back (0.7);
    return snare;
}

TEST (PickHits, ASnareFillBecomesARunThatLiftsItsHits)
{
    const velmora::Lanes lanes = velmora::pick_hits ({ snare_with_fill() }, four_bars(), velmora::LaneParams {});
    const velmora::LaneHits& hits = lane_named (lanes, "snare");
    ASSERT_EQ (hits.t.size(), 16u);

    // The fill's first and last hits sit where the back beats repeat (novelty 0), the seven
    // between where the pattern is silent (novelty 1); the run's mean novelty, 7/9, lifts all
    // nine: 7/9 * 0.6, then 0.6, then 7/9 * 0.7.
    const std::vector<double> expected { 0, 0, 0, 0, 0, 0, 0, 0.467, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.544 };
    EXPECT_EQ (hits.salience, expected);
    ASSERT_EQ (lanes.runs.size(), 1u);
    const velmora::Run& run = lanes.runs[0];
    EXPECT_EQ (run.lane, "snare");
    EXPECT_EQ (run.t0, 8.0);
    EXPECT_EQ (run.t1, 8.5);
    EXPECT_EQ (run.count, 9);
    EXPECT_EQ (run.salience, 0.6);
}

TEST (PickHits, TheFillStandsOutAsOneRunAtTheDefaultLevel)
{
    const velmora::Lanes lanes = velmora::pick_hits ({ snare_with_fill() }, four_bars(), velmora::LaneParams {});
    const velmora::StandoutHits shown = velmora::standout_hits (lanes, 0.5);
    ASSERT_EQ (shown.runs.size(), 1u);
    ASSERT_EQ (shown.hits.size(), 9u); // the back beats (salience 0) are not shown
    for (std::size_t i = 0; i < shown.hits.size(); ++i)
    {
        EXPECT_EQ (shown.hits[i].run_pos, static_cast<std::int64_t> (i + 1));
        EXPECT_EQ (shown.hits[i].run_count, 9);
    }
    EXPECT_EQ (velmora::hit_fill_name (shown.hits[2]), "Snare fill 3/9");
    EXPECT_EQ (velmora::hit_name (shown.hits[8]), "Snare run 9/9");
}

TEST (PickHits, AGatedHatStandsOutOnlyWhereTheFullMixDoes)
{
    // Hi-hat eighths at 0.5 with accents on beats 4 and 10. The full mix hits every beat at 0.5
    // except beat 4, and beat 10 at 0.8.
    LaneFileHits hihat { "hihat", {}, {} };
    for (int k = 0; k < 32; ++k)
    {
        hihat.t.push_back (at_beat (0.5 * k));
        hihat.strength.push_back (k == 8 || k == 20 ? 1.0 : 0.5);
    }
    LaneFileHits all { "all", {}, {} };
    for (int beat = 0; beat < 16; ++beat)
        if (beat != 4)
        {
            all.t.push_back (at_beat (beat));
            all.strength.push_back (beat == 10 ? 0.8 : 0.5);
        }

    // The full mix listed first still comes after the drum lanes.
    const velmora::Lanes lanes = velmora::pick_hits ({ all, hihat }, four_bars(), velmora::LaneParams {});
    ASSERT_EQ (lanes.hits.size(), 2u);
    EXPECT_EQ (lanes.hits[0].name, "hihat");
    EXPECT_EQ (lanes.hits[1].name, "all");

    // Both accents repeat their pattern at half strength (novelty 0.5). At beat 4 no full-mix
    // hit lies within min_gap, so the hat is capped to 0; at beat 10 it takes the full mix's
    // smaller novelty, (0.8 - 0.5) / 0.8.
    std::vector<double> hat (32, 0.0);
    hat[20] = 0.375;
    EXPECT_EQ (lanes.hits[0].salience, hat);
    std::vector<double> mix (15, 0.0);
    mix[9] = 0.3;
    EXPECT_EQ (lanes.hits[1].salience, mix);
    EXPECT_TRUE (lanes.runs.empty());
}

TEST (PickHits, TheFullMixCapsTheNoveltyOfTheDrumLanes)
{
    // A lone snare hit on the grid has novelty 1 and strength 1, so its salience is its capped
    // novelty. A full-mix hit of strength 0 has novelty 0.5, a lone one of strength 1 novelty 1.
    struct Case
    {
        const char* name;
        LaneFileHits all;
        double snare_time;
        double expected;
    };
    const Case cases[] = {
        { "no full-mix hit within min_gap", { "all", { 5.05 }, { 1.0 } }, 5.0, 0.0 },
        { "0.03 s away: the smaller novelty", { "all", { 7.03 }, { 0.0 } }, 7.0, 0.5 },
        { "equally far: the later full-mix hit (0.5)", { "all", { 3.0, 3.0625 }, { 1.0, 0.0 } }, 3.03125, 0.5 },
        { "equally far: the later full-mix hit (1)", { "all", { 3.0, 3.0625 }, { 0.0, 1.0 } }, 3.03125, 1.0 },
        { "a full-mix lane that kept no hit", { "all", { 20.0 }, { 1.0 } }, 5.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        const LaneFileHits snare { "snare", { c.snare_time }, { 1.0 } };
        const velmora::Lanes lanes = velmora::pick_hits ({ snare, c.all }, four_bars(), velmora::LaneParams {});
        EXPECT_EQ (lane_named (lanes, "snare").salience, (std::vector<double> { c.expected })) << c.name;
    }
    const velmora::Lanes alone = velmora::pick_hits ({ { "snare", { 5.0 }, { 1.0 } } }, four_bars(), velmora::LaneParams {});
    EXPECT_EQ (lane_named (alone, "snare").salience, (std::vector<double> { 1.0 })) << "no full-mix lane";
}

TEST (PickHits, WithoutBeatsEveryHitIsOffTheGrid)
{
    const LaneFileHits kick { "kick", { 1.0, 1.05, 1.1, 2.0 }, { 1.0, 1.0, 0.5, 1.0 } };
    const velmora::Lanes lanes = velmora::pick_hits ({ kick }, hit_test::grid_map ({}, 3.0), velmora::LaneParams {});
    // Novelty 0.5 everywhere; a fifth of the 0.5 s default interval joins the first three into
    // a run whose boost of 0.5 gives (1 - 0.5 * 0.5) * strength.
    EXPECT_EQ (lane_named (lanes, "kick").salience, (std::vector<double> { 0.75, 0.75, 0.375, 0.5 }));
    ASSERT_EQ (lanes.runs.size(), 1u);
    EXPECT_EQ (lanes.runs[0].count, 3);
    EXPECT_EQ (lanes.runs[0].salience, 0.75);
}

TEST (PickHits, LanesHitsAndRunsComeInTheirOrders)
{
    const velmora::BeatMap no_beats = hit_test::grid_map ({}, 10.0);
    const velmora::LaneParams params;

    const velmora::Lanes empty = velmora::pick_hits ({}, no_beats, params);
    EXPECT_EQ (empty.paramsId, "lanes-3");
    EXPECT_EQ (empty.params, params.to_json());
    EXPECT_TRUE (empty.hits.empty());
    EXPECT_TRUE (empty.runs.empty());

    const std::vector<LaneFileHits> file {
        { "tom", { 4.0 }, { 1.0 } },
        { "snare", { 1.0, 1.05, 1.1 }, { 1.0, 1.0, 1.0 } },
        { "all", { 9.0 }, { 1.0 } },
        { "kick", { 1.0, 1.05, 1.1 }, { 1.0, 1.0, 1.0 } },
        { "bass", { 0.5, 0.55, 0.6 }, { 1.0, 1.0, 1.0 } },
        { "kick", { 2.0 }, { 1.0 } },
    };
    const velmora::Lanes lanes = velmora::pick_hits (file, no_beats, params);
    std::vector<std::string> names;
    for (const auto& lane : lanes.hits)
        names.push_back (lane.name);
    EXPECT_EQ (names, (std::vector<std::string> { "kick", "snare", "bass", "all", "tom" }));
    EXPECT_EQ (lanes.hits[0].t, (std::vector<double> { 1.0, 1.05, 1.1 })) << "the first lane of a name";

    std::vector<std::pair<std::string, double>> runs;
    for (const auto& run : lanes.runs)
        runs.emplace_back (run.lane, run.t0);
    const std::vector<std::pair<std::string, double>> expected { { "bass", 0.5 }, { "kick", 1.0 }, { "snare", 1.0 } };
    EXPECT_EQ (runs, expected);
}

TEST (PickHits, KeepsHitsInsideTheSongWithStrengthsFromZeroToOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        LaneFileHits kick;
        std::vector<double> t;
        std::vector<double> strength;
        std::vector<double> salience; ///< off the grid: half the unrounded clamped strength
    };
    const Case cases[] = {
        { "the song's ends are kept", { "kick", { -0.1, 0.0, 5.0, 10.0, 10.001, nan }, { 1, 1, 1, 1, 1, 1 } }, { 0.0, 5.0, 10.0 }, { 1, 1, 1 },
          { 0.5, 0.5, 0.5 } },
        { "strengths clamped and rounded", { "kick", { 1.0, 2.0, 3.0, 4.0 }, { 1.7, -0.2, nan, 0.12345 } }, { 1.0, 2.0, 3.0, 4.0 },
          { 1.0, 0.0, 0.0, 0.123 }, { 0.5, 0.0, 0.0, 0.062 } },
        { "a time not after the one before is dropped", { "kick", { 1.0, 0.5, 1.0, 2.0 }, { 1, 1, 1, 1 } }, { 1.0, 2.0 }, { 1, 1 }, { 0.5, 0.5 } },
        { "every hit outside", { "kick", { -1.0, 11.0 }, { 1, 1 } }, {}, {}, {} },
    };
    for (const auto& c : cases)
    {
        const velmora::Lanes lanes = velmora::pick_hits ({ c.kick }, hit_test::grid_map ({}, 10.0), velmora::LaneParams {});
        const velmora::LaneHits& kick = lane_named (lanes, "kick");
        EXPECT_EQ (kick.t, c.t) << c.name;
        EXPECT_EQ (kick.strength, c.strength) << c.name;
        EXPECT_EQ (kick.salience, c.salience) << c.name;
        for (std::size_t i = 0; i < kick.strength.size(); ++i)
            EXPECT_FALSE (std::signbit (kick.strength[i])) << c.name << " hit " << i;
    }
}

TEST (PickHits, PickedLanesPassTheMapsLaneRules)
{
    LaneFileHits kick { "kick", {}, {} };
    LaneFileHits hihat { "hihat", {}, {} };
    LaneFileHits all { "all", {}, {} };
    for (int k = 0; k < 32; ++k)
    {
        hihat.t.push_back (at_beat (0.5 * k));
        hihat.strength.push_back (k % 4 == 0 ? 1.0 : 0.4);
        if (k % 2 == 0)
        {
            kick.t.push_back (at_beat (0.5 * k));
            kick.strength.push_back (0.9);
            all.t.push_back (at_beat (0.5 * k) + 0.01);
            all.strength.push_back (k == 12 ? 1.0 : 0.6);
        }
    }
    LaneFileHits tom { "tom", { 9.0, 9.05, 9.1, 9.15, 9.9, 10.5 }, { 1.2, 0.5, 0.5, -1, 0.3, 1 } };

    velmora::BeatMap map = four_bars();
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::pick_hits ({ tom, all, snare_with_fill(), hihat, kick }, map, velmora::LaneParams {}));
    ASSERT_EQ (map.lanes->runs.size(), 2u);
    for (const auto& problem : velmora::check_beat_map (map))
        EXPECT_NE (problem.code.front(), 'L') << velmora::problem_text (problem);

    // The rules do look at the lanes: a salience above 1 is found.
    velmora::Lanes broken = *map.lanes;
    broken.hits[0].salience[0] = 2.0;
    map.lanes = std::make_shared<const velmora::Lanes> (broken);
    const auto problems = velmora::check_beat_map (map);
    EXPECT_TRUE (std::any_of (problems.begin(), problems.end(), [] (const velmora::MapProblem& p) { return p.code == "L3"; }));
}

} // namespace
