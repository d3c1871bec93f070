#pragma once

// A Lock constraint held to the map: the beats and bars it recorded must still be the map's.

#include "core/checks/map_problem.h"

#include <string>
#include <vector>

namespace velmora
{

class Grid;
struct Constraint;

/** The range t0 <= t < t1 (an absent end counts as 0). The map's beats in it must be the
    constraint's beats, pair by pair within 1e-6 s; the map's bars starting in it must be the
    constraint's bars (start within 1e-6 s, num, den, beat lengths, grouping, subdiv and
    partial). At most one problem each for beats and for bars, both starting with label
    ("V9"). The grid must be sound. */
void check_locked_range (const Grid& grid, const Constraint& lock, const std::string& label,
                         std::vector<MapProblem>& problems);

} // namespace velmora
