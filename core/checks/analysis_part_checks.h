#pragma once

// The rules on the analysis parts a map may carry: the structure ("S1", "S2") and the
// vocals ("S3", "S4"). Inside the track means from 0 to the source's durationSec, with no
// slack; a time that is not a number is not inside.

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

struct BeatMap;

/** Nothing for a structure of version 0 or less. The energy curve has one value per time and
    rising times inside the track ("S1", the first bad time only); each detected section lies
    inside the track after the one before, has a name and a cluster, a colour that is absent or
    "#RRGGBB", and an energy from 0 to 1 ("S2", one per bad section). */
void check_structure (const BeatMap& map, std::vector<MapProblem>& problems);

/** Nothing for vocals of version 0 or less. The singing curve as the energy curve, the model
    named by a 64-digit lower-case SHA-256 whose first 8 digits are its id, with a non-empty
    model and rules, and sure from 0 to 1 ("S3"); passages inside the track, of positive
    length and not overlapping, and parts inside the track in time order with a sung share
    from 0 to 1 ("S4", the first bad one of each). */
void check_vocals (const BeatMap& map, std::vector<MapProblem>& problems);

} // namespace velmora
