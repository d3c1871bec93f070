/*
 * Flattens a Grid into one plain record per bar, in the map's bar order, so that callers need no
 * index of their own; the map overload builds a temporary Grid and hands it to the other.
 */
#include "core/grid/bar_spans.h"

#include "core/beatmap/beat_map.h"
#include "core/grid/grid.h"

#include <algorithm>

namespace velmora
{

std::vector<BarSpan> bar_spans (const Grid& grid)
{
    const auto& bars = *grid.map->bars;
    std::vector<BarSpan> spans;
    spans.reserve (bars.size());
    // Bar 0 never sets startsSegment, and a negative beat count becomes 0.
    for (std::uint64_t i = 0; i < bars.size(); ++i)
        spans.push_back ({ grid.bar_start (i), grid.bar_end (i), grid.bar_first_beat[i],
                           static_cast<std::uint64_t> (std::max<std::int64_t> (bars[i].beatCount, 0)),
                           i > 0 && grid.bar_segment[i] != grid.bar_segment[i - 1] });
    return spans;
}

std::vector<BarSpan> bar_spans (const BeatMap& map)
{
    if (map.bars->empty())
        return {};
    return bar_spans (Grid (map));
}

} // namespace velmora
