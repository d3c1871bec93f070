#pragma once

// The hits and runs a level keeps, lane by lane, for the editor's lanes and the timeline.

#include "core/beatmap/lanes.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora
{

/** The hits one lane keeps. */
struct LaneHitIndices
{
    std::string_view lane;              ///< the lane's name, the lanes' own text: valid while they live
    std::vector<std::uint64_t> indices; ///< into the lane's lists, ascending
};

/** What a level keeps. */
struct HitsAtLevel
{
    std::vector<LaneHitIndices> lanes; ///< one per lane of the lanes, in lane order
    std::vector<Run> runs;             ///< the kept runs, copies in stored order
};

/** The runs whose salience reaches level and whose lane is a lane of lanes, and per lane the
    hits whose salience reaches level or that a kept run holds (a run holds hits of the first
    lane of its name, and every lane of that name keeps those places). A level or salience that
    is not a number never reaches. */
[[nodiscard]] HitsAtLevel lanes_after (const Lanes& lanes, double level);

/** The same, with an index of the lanes the caller keeps across levels. */
[[nodiscard]] HitsAtLevel lanes_after (const Lanes& lanes, const LaneIndex& index, double level);

} // namespace velmora
