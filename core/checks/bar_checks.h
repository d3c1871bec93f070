#pragma once

// The rules on bars: that they cover the beats ("V3"), that each adds up to its meter ("V4"
// to "V6"), and that partial bars sit at the edges of their musical segment ("V7").

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

struct BeatMap;
class Grid;

/** The bars must take the beats in list order, each its beatCount (a negative count takes
    none), without gap or overlap, and "segment-start" may flag only a bar's first beat.
    Stops at the first bar that breaks the order or runs out of beats ("V3"). */
void check_bar_cover (const BeatMap& map, std::vector<MapProblem>& problems);

/** Per bar, independently: beatCount of 1 or more and equal to the number of beat lengths,
    each beat length 1 or more, den 1, 2, 4, 8 or 16 ("V4"); beat lengths summing exactly to
    num for a complete bar and below it for a partial one ("V5"); a grouping of positive
    entries summing to num ("V6"). */
void check_bar_shapes (const BeatMap& map, std::vector<MapProblem>& problems);

/** A "pickup" bar must be the first and a "final" bar the last of its musical segment
    ("V7"). Needs a grid, so only for a map whose bars passed the rules above. */
void check_partial_bars (const Grid& grid, std::vector<MapProblem>& problems);

} // namespace velmora
