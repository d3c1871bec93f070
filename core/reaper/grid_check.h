#pragma once

// How well REAPER's own bar lines fall on the map's bars where the song's item plays: one
// measure start asked of REAPER per bar of the map, and one sentence for the user.

#include "core/export/export_grid.h"
#include "core/reaper/project.h"
#include "core/reaper/track_item.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora
{
struct BeatMap;
}

namespace velmora::reaper
{

/** One bar whose REAPER measure starts off the grid by more than the tolerance. */
struct GridMismatch
{
    std::int64_t bar = 0;    ///< the grid bar's number
    double difference = 0.0; ///< seconds, REAPER's start minus the grid's; above 0: REAPER's is later
    std::string label;       ///< the number REAPER shows for the measure; empty when it gives none
};

struct GridCheck
{
    std::uint64_t bars = 0;   ///< map bars compared
    double largest = 0.0;     ///< seconds, the largest absolute difference
    std::vector<GridMismatch> mismatches; ///< every one, in grid order
    std::string text;
};

/** The grid of grid_for_item against REAPER's measures, the first map bar paired with the
    measure that starts nearest to where the project's last apply of this song put that bar
    (where it lies now when the project's last apply was of another song or none), and every
    later bar with the measures after it; so a moved item reads as its move whatever lead-in its
    new place takes. Never throws: a grid that cannot be built gives no bars and "REAPER's grid
    could not be checked. " with the reason. */
[[nodiscard]] GridCheck check_grid (Project& project, const BeatMap& map, const Placement& placement, double tolerance);
/** The map bars of the grid against REAPER's measures, grid bar n against measure n - 1 as the
    apply wrote them; a difference equal to the tolerance (seconds) passes. Lead-in and gap bars
    are not compared. */
[[nodiscard]] GridCheck compare_grid (Project& project, const ExportGrid& grid, double tolerance);

} // namespace velmora::reaper
