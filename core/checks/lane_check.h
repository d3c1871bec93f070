#pragma once

// The rules on the drum-hit lanes and their runs ("L1" to "L5").

#include "core/checks/map_problem.h"

#include <span>
#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The first entry of a lane's value list that does not lie from 0 to 1 (NaN included):
    "Lane '<lane>', hit <place from 1> has <list> <value>. It must be from 0 to 1." ("L3").
    Only the first such entry is reported. */
void check_hit_values (std::vector<MapProblem>& problems, std::string_view lane, std::string_view list,
                       std::span<const double> values);

/** Nothing without lanes (no paramsId). Otherwise: a non-empty paramsId and three lists of
    one length per lane ("L1"); hit times rising inside the track, up to 1e-6 s past its end
    ("L2", the first fault of a lane); strengths and saliences from 0 to 1 ("L3"); runs with a
    salience from 0 to 1 ("L3"), naming a lane of the map, lying inside the track and holding
    at least 2 hits from their start to their end, matched within 1e-6 s ("L4"); runs in time
    order, and none starting before the previous run of its lane ended ("L5"). */
void check_lanes (const BeatMap& map, std::vector<MapProblem>& problems);

} // namespace velmora
