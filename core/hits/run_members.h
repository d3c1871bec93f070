#pragma once

// Which hits of a lane a run holds, each hit's place in its run, and whether runs of two lanes
// share a hit. A run holds the count hits of its lane from the first one at or after its t0
// (less 1e-9 s); t1 does not take part. The lane of a name is the first lane of that name; a
// run naming no lane of the lanes holds no hit (callers pass only runs of their lanes).

#include "core/beatmap/lanes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora
{

/** A hit's place in a run. */
struct RunPlace
{
    std::int64_t pos = 0;   ///< 1-based place among the run's hits
    std::int64_t count = 0; ///< the run's count
    double salience = 0.0;  ///< the run's salience
};

/** For every lane of the lanes, by name (also lanes without a run): hit index -> its place. */
using RunMembers = std::unordered_map<std::string, std::map<std::size_t, RunPlace>>;

/** The times of run's hits, ascending; empty for a count of 0 or less or a t0 after the lane's
    last hit. */
[[nodiscard]] std::vector<double> run_hit_times (const Lanes& lanes, const Run& run);
[[nodiscard]] std::vector<double> run_hit_times (const LaneIndex& lanes, const Run& run);

/** The index range [first, end) of run's hits in lane, which is the run's lane. */
[[nodiscard]] std::pair<std::size_t, std::size_t> run_hit_range (const LaneHits& lane, const Run& run);

/** The places of the hits of runs, taken in the given order: a later run holding the same hit
    overwrites its place. */
[[nodiscard]] RunMembers run_members (const Lanes& lanes, const std::vector<Run>& runs);

/** Whether runs of two different lanes, whose spans overlap with tolerance (seconds) as
    slack, hold hits within tolerance of each other (inclusive). Runs of one lane never share.
    Symmetric. */
[[nodiscard]] bool runs_share_hit (const Run& a, const Run& b, const Lanes& lanes, double tolerance);
[[nodiscard]] bool runs_share_hit (const Run& a, const Run& b, const LaneIndex& lanes, double tolerance);

/** Whether run's lane is one of names; false for no names. */
[[nodiscard]] bool run_in_lanes (const Run& run, const std::vector<std::string>& names) noexcept;

/** Whether some time of the ascending list lies within tolerance of t (inclusive). */
[[nodiscard]] bool has_time_near (const std::vector<double>& times, double t, double tolerance) noexcept;

} // namespace velmora
