#pragma once

// Rows of quick hits in one lane: the runs the user sees as fills.

#include "core/hits/beat_timing.h"
#include "core/lanes/lane_params.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace velmora
{

/** The runs among a lane's hits as (first index, last index) pairs, in time order and never
    overlapping: rows of at least run_min_hits hits, each less than run_gap times the interval
    of the hit before it after that hit.
    @param times      ascending hit times, seconds
    @param positions  one per time, from beat_position */
[[nodiscard]] std::vector<std::pair<std::size_t, std::size_t>> find_runs (const std::vector<double>& times,
                                                                          const std::vector<BeatPosition>& positions,
                                                                          const LaneParams& params);

} // namespace velmora
