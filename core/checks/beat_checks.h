#pragma once

// The rules on beats alone: time order and spacing ("V2") and confidences ("V12").

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

struct BeatMap;

/** Neighbouring beats must rise in time and lie at least 10 ms apart (a pair gives at most one
    of the two problems), and a beat's tModel must lie from 0 to the source's durationSec.
    Every breach is reported ("V2"). */
void check_beat_times (const BeatMap& map, std::vector<MapProblem>& problems);

/** Every beat's and then every bar's conf must lie from 0 to 1; NaN fails ("V12"). */
void check_confidences (const BeatMap& map, std::vector<MapProblem>& problems);

} // namespace velmora
