#pragma once

// The tempo segments held to the musical segments of the grid ("V12").

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

class Grid;

/** Tempo segments must have t1 above t0 and q above 0 (the first that does not ends the
    check); inside every musical segment with more than one beat they must start on bars and
    follow one another from its start to its end (times matching within 1e-6 s; one problem
    at most per musical segment); a one-beat segment has none; and no tempo segment may lie
    outside every musical segment. Needs a grid over bars that passed the bar rules. */
void check_tempo_segments (const Grid& grid, std::vector<MapProblem>& problems);

} // namespace velmora
