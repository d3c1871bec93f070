#pragma once

// The bars CSV (" bars.csv"): a REAPER marker at every bar of the export bar grid, with the
// sections and the gaps between segments as regions.

#include "core/export/reaper_csv.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;
struct ExportGrid;

/** The rows of the bars CSV: the regions (sections, then every gap, sorted by start and
    numbered 1, 2, 3 ...), then a marker "Bar <n>" at every map bar numbered by its grid number,
    then the sections too short for a region as markers numbered after the grid's last bar.
    A section wholly before the start of the timeline is left out. */
[[nodiscard]] std::vector<ReaperRow> bar_rows (const ExportGrid& grid, const BeatMap& map);

/** The bars CSV's text for the map with map time 0 at `offset` in the project (absent: the
    source's projectOffsetSec).
    @throws ExportError from the export bar grid; the Grid's own errors pass through. */
[[nodiscard]] std::string bars_csv (const BeatMap& map, std::optional<double> offset);

} // namespace velmora
