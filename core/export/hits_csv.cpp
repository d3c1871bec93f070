/*
 * Checks the map, offset and level, then selects the standout hits, shifts each by the offset and
 * numbers the ones kept as REAPER rows.
 */
#include "core/export/hits_csv.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/export/lane_colours.h"
#include "core/export/marker_numbers.h"
#include "core/hits/hit_names.h"
#include "core/hits/standout_hits.h"
#include "core/numbers/reference_numbers.h"

#include <cmath>

namespace velmora
{

std::vector<ReaperRow> hit_rows (const BeatMap& map, double level, std::optional<double> offset_given)
{
    if (! map.lanes->paramsId)
        throw ExportError ("The map has no lanes (it was analysed with --no-lanes, or by a version before the hits lane). "
                           "Analyse the song again to get them.");
    const double offset = offset_given.value_or (map.source.projectOffsetSec);
    if (! std::isfinite (offset))
        throw ExportError ("The project offset must be a number of seconds, not " + py_repr (offset) + ".");
    // The negated range also refuses NaN, for which both comparisons are false.
    if (! (level >= 0.0 && level <= 1.0))
        throw ExportError ("The salience level must be from 0 to 1, not " + py_repr (level) + ".");

    const StandoutHits standout = standout_hits (*map.lanes, level);
    const std::int64_t first = hit_number_base (map, offset);
    std::vector<ReaperRow> rows;
    rows.reserve (standout.hits.size());
    for (const StandoutHit& hit : standout.hits)
    {
        const double t = offset + hit.t;
        // A hit at exactly 0 is kept.
        if (t < 0.0)
            continue;
        // rows.size() counts only kept hits: with first 100 and offset -2, a hit at 1 s is skipped
        // and one at 3 s becomes number 100 at 1 s.
        rows.push_back ({ false, first + static_cast<std::int64_t> (rows.size()), hit_name (hit), t, std::nullopt, lane_colour_hex (hit.lane) });
    }
    return rows;
}

} // namespace velmora
