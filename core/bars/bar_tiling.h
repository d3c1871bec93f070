#pragma once

#include <cstdint>
#include <vector>

namespace velmora
{

class BarLattice;

/** One bar of a tiling. */
struct TiledBar
{
    std::int64_t start = 0;   ///< first beat, counted within the segment
    std::int32_t meter = 0;   ///< beats per bar
    std::int64_t length = 0;  ///< beats held: the meter, or fewer for a bar cut by the segment's end
};

/** The best tiling of one segment. */
struct BarTiling
{
    std::int64_t pickup = 0;  ///< beats before the first bar; the beat count when there is no bar
    std::vector<TiledBar> bars;
    std::int64_t score = 0;   ///< total score, Q16
};

/** The highest-scoring tiling of the lattice's segment, found exactly in 64-bit whole numbers.
    Among equal scores fixed orders decide, the first of equals staying: into a bar, the start
    after the pickup, then the same meter continued (previous bar in state 1, then 2), then a
    change from the smallest meter (state 1, then 2); at the end, whole bars by ascending meter
    (state 2 before state 1), then cut bars by start and meter, and the tiling without bars
    only when it is strictly better.
    @throws std::logic_error "search_bars: no tiling was found." when no tiling exists;
    errors of the lattice's queries pass through. */
[[nodiscard]] BarTiling search_bars (const BarLattice& lattice);

} // namespace velmora
