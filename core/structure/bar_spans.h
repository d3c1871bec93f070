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
    double start = 0.0;           ///< seconds, from the bar grid
    double end = 0.0;             ///< seconds, from the bar grid
    std::uint64_t firstBeat = 0;  ///< index of its first beat in the map's beat list
    std::uint64_t beatCount = 0;  ///< the bar's beatCount
    bool startsSegment = false;   ///< not the first bar, and in another grid segment than the bar before
};

/** The map's bars in order; empty without bars.
    @throws std::invalid_argument from Grid for bars that do not fit the beats. */
[[nodiscard]] std::vector<BarSpan> bar_spans (const BeatMap& map);

/** The same from a grid already built over the map. */
[[nodiscard]] std::vector<BarSpan> bar_spans (const Grid& grid);

} // namespace velmora
