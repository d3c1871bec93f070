#pragma once

#include <cstdint>
#include <vector>

namespace velmora
{

struct BeatMap;
class Grid;

/** One bar as section detection and the cue suggestions see it. */
struct BarSpan
{
    double start = 0.0;          ///< seconds, from the bar grid
    double end = 0.0;            ///< seconds, from the bar grid
    std::uint64_t firstBeat = 0; ///< index of the bar's first beat in the map's beats
    std::uint64_t beatCount = 0;
    bool startsSegment = false;  ///< not the first bar, and in another grid segment than the bar before
};

/** One span per bar of the grid's map, in bar order; empty without bars. */
[[nodiscard]] std::vector<BarSpan> bar_spans (const Grid& grid);

/** bar_spans of a grid built here; empty without bars. @throws std::invalid_argument as Grid does. */
[[nodiscard]] std::vector<BarSpan> bar_spans (const BeatMap& map);

} // namespace velmora
