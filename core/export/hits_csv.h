#pragma once

// The hits CSV (" hits.csv"): the drum hits that stand out at the export's sensitivity as
// REAPER markers, named after the hit, coloured by lane, numbered from hit_number_base.

#include "core/export/reaper_csv.h"

#include <optional>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The marker rows of the hits CSV: the standout hits at `level` (a salience level, 0 to 1) by
    time, then lane, at offset + their time (absent offset: the source's projectOffsetSec),
    numbered without holes from hit_number_base. Hits before the start of the timeline are
    skipped and take no number.
    @throws ExportError, tested in this order, for a map without lanes, an offset that is not
            finite, a level that is not a number from 0 to 1. */
[[nodiscard]] std::vector<ReaperRow> hit_rows (const BeatMap& map, double level, std::optional<double> offset);

} // namespace velmora
