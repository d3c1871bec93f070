#pragma once

// How much each hit of a lane stands out from the repeating pattern of the beat grid.

#include "core/hits/beat_timing.h"
#include "core/lanes/lane_params.h"

#include <vector>

namespace velmora
{

/** One novelty from 0 to 1 per hit. Each hit on the grid is compared with the strongest hit
    within phase_tol beats of each of its repetitions pattern_reach places before and after it
    inside its segment, at one-beat, two-beat and one-bar spacing; per spacing the
    pattern_min-th weakest repetition q gives max(s - q, 0) / s, and the smallest of these is
    the novelty. A hit off the grid, of strength 0, or without a repetition place inside its
    segment has ungridded_novelty.
    @param strengths  clamped strengths, 0 to 1
    @param positions  one per strength, from beat_position over timing */
[[nodiscard]] std::vector<double> pattern_novelty (const std::vector<double>& strengths, const std::vector<BeatPosition>& positions,
                                                   const BeatTiming& timing, const LaneParams& params);

} // namespace velmora
