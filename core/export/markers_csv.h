#pragma once

// The markers CSV in its REAPER form (" markers.csv"): the user's markers, optionally with the
// sections as regions.

#include "core/export/reaper_csv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;

struct MarkersCsvOptions
{
    std::optional<double> offset;  ///< where map time 0 lies in the project; absent: the source's projectOffsetSec
    bool sectionsAsRegions = false;
    bool timeOrder = false;        ///< number the markers firstNumber, firstNumber + 1 ... in time order, not by id
    std::int64_t firstNumber = 0;  ///< 0 asks for the automatic first number above every hit number
};

struct MarkersCsv
{
    std::string text;
    std::vector<ReaperRow> rows;
    std::int64_t markerCount = 0;     ///< marker rows written
    std::int64_t regionCount = 0;     ///< section regions written
    std::vector<std::int64_t> leftOut; ///< ids of markers before the start of the timeline, not written
    std::int64_t firstNumber = 0;     ///< the first number used
};

/** The markers CSV of the map: the section regions (when asked for) numbered 1, 2, 3 ..., then
    the markers by time (ties by id) that lie on the timeline. The automatic first number is
    10001, or the next ten thousand and one above the highest number the hits CSV can use.
    @throws ExportError for an offset that is not finite, a first number below 0, or a marker
            number beyond 64 bits. */
[[nodiscard]] MarkersCsv markers_csv (const BeatMap& map, const MarkersCsvOptions& options);

} // namespace velmora
