/*
 * Makes one LaneParams without arguments and compares its id and its numbers with a table of
 * expected values, so a changed default fails here under the name of its field.
 */
#include "core/lanes/lane_params.h"

#include <gtest/gtest.h>

namespace
{

TEST (LaneParams, ADefaultRecordIsTheSetLanes3)
{
    const velmora::LaneParams p;
    EXPECT_EQ (p.paramsId, "lanes-3");

    struct Case
    {
        const char* name;
        double value;
        double expected;
    };
    // An integer that is not a constant does not convert to double inside braces without a cast,
    // hence the casts on the counts.
    const Case cases[] = {
        { "min_gap", p.min_gap, 0.04 },
        { "min_gap_low", p.min_gap_low, 0.1 },
        { "ring_attack", p.ring_attack, 0.5 },
        { "ref_rank", static_cast<double> (p.ref_rank), 15 },
        { "ref_share", p.ref_share, 0.1 },
        { "ref_floor", p.ref_floor, 0.25 },
        { "thr_abs", p.thr_abs, 0.05 },
        { "peak_window", p.peak_window, 2.0 },
        { "thr_peak_kick", p.thr_peak_kick, 0.5 },
        { "thr_peak_snare", p.thr_peak_snare, 0.5 },
        { "thr_peak_hihat", p.thr_peak_hihat, 0.25 },
        { "thr_peak_bass", p.thr_peak_bass, 0.4 },
        { "thr_peak_all", p.thr_peak_all, 0.1 },
        { "pre_avg", p.pre_avg, 0.2 },
        { "post_avg", p.post_avg, 0.1 },
        { "thr_rel", p.thr_rel, 1.5 },
        { "snare_over_kick", p.snare_over_kick, 0.9 },
        { "snare_floor", p.snare_floor, 0.1 },
        { "thr_mix", p.thr_mix, 0.03 },
        { "phase_tol", p.phase_tol, 0.0625 },
        { "pattern_reach", static_cast<double> (p.pattern_reach), 4 },
        { "pattern_min", static_cast<double> (p.pattern_min), 3 },
        { "ungridded_novelty", p.ungridded_novelty, 0.5 },
        { "run_gap", p.run_gap, 0.2 },
        { "run_min_hits", static_cast<double> (p.run_min_hits), 3 },
        { "same_hit", p.same_hit, 0.03 },
        { "default_level", p.default_level, 0.5 },
    };
    // The comparison is exact, with no tolerance: the same decimal literal gives the same double
    // on both sides, so even the smallest change of a default shows.
    for (const auto& c : cases)
        EXPECT_EQ (c.value, c.expected) << c.name;
}

} // namespace
