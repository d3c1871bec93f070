#pragma once

#include <cstdint>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The bar number shown for every bar of the map, in bar order: the number its bar has in the
    export bar grid (the map's own project offset, fillers of up to 255 beats), so a lead-in
    before the first downbeat is bar 1 and the numbers agree with the exports and REAPER.
    When that grid cannot be built, 1 .. n. Empty for a map without bars. Never throws
    (beyond std::bad_alloc). */
[[nodiscard]] std::vector<std::int64_t> display_bar_numbers (const BeatMap& map);

} // namespace velmora
