#pragma once

// The hits and runs a level keeps, lane by lane, for the editor's lanes and the timeline.

#include "core/beatmap/lanes.h"

#include <cstddef>
#include <string>
#include <vector>

namespace velmora
{

/** The hits one lane keeps. */
struct LaneHitIndices
{
    std::string lane;                 ///< the lane's name
    std::vector<std::size_t> indices; ///< into the lane's lists, ascending
};

/** What a level keeps. */
struct HitsAtLevel
{
    std::vector<LaneHitIndices> lanes; ///< one per lane of the lanes, in lane order
    std::vector<Run> runs;             ///< the kept runs, copies in stored order
};

/** The runs whose salience reaches level and whose lane is a lane of lanes, and per lane the
    hits whose salience reaches level or that a kept run holds. A level or salience that is not
    a number never reaches. */
[[nodiscard]] HitsAtLevel lanes_after (const Lanes& lanes, double level);

} // namespace velmora
