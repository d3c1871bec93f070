#pragma once

// The hits and runs of a map's lanes that stand out at a level, as the views, the automatic
// markers, the cue suggestions and the hits export show and use them.

#include "core/beatmap/lanes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** One hit that stands out. Hits of different lanes within "same_hit" of each other come out
    as one, on the lane that wins, naming the others in also. */
struct StandoutHit
{
    double t = 0.0;                ///< seconds; the lane hit's own time
    std::string lane;              ///< the lane the hit is on
    double strength = 0.0;         ///< the lane hit's strength, 0 to 1
    double salience = 0.0;         ///< the lane hit's salience, 0 to 1
    std::int64_t run_pos = 0;      ///< 1-based place in the kept run that holds it; 0 outside kept runs
    std::int64_t run_count = 0;    ///< that run's count; 0 outside kept runs
    std::vector<std::string> also; ///< the other lanes merged into it, in lane order; never "all" nor lane
};

/** One kept run, copied from the lanes' run (without its kept unknown members). */
struct StandoutRun
{
    std::string lane;
    double t0 = 0.0;         ///< seconds
    double t1 = 0.0;         ///< seconds
    std::int64_t count = 0;
    double salience = 0.0;
};

/** What stands out at a level. */
struct StandoutHits
{
    std::vector<StandoutHit> hits; ///< by time, equal times by lane order
    std::vector<StandoutRun> runs; ///< by t0, equal starts by lane order
};

/** The hits and runs of lanes that stand out at level (a salience threshold, 0 to 1): every
    run whose salience reaches the level, except that full-mix runs repeating other lanes'
    runs are dropped and, of runs of different lanes that overlap and share a hit, the one
    with more hits is kept; every hit of a kept run, whatever its salience; and every other
    hit whose salience reaches the level, merged with the hits of other lanes within
    "same_hit" seconds (lanes' params, default 0.03) into one. A hit of a set-aside run closer
    than "min_gap" (default 0.04) to a hit of a run that beat it, and near no kept run hit, is
    dropped. Lane order is a lane's position in lanes.hits. A level that is not a number keeps
    nothing.
    @param lane  when given, only the lane of that name and its runs take part; lane order
                 still counts every lane
    Never throws for lanes that pass the beat map's rule checks (beyond std::bad_alloc). */
[[nodiscard]] StandoutHits standout_hits (const Lanes& lanes, double level, const std::optional<std::string>& lane = std::nullopt);

} // namespace velmora
