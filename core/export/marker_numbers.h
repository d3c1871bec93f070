#pragma once

// How the REAPER export files number their markers so that all three can go into one project:
// bar markers by the grid's bar numbers from 1, hit markers from 1001 (or the next thousand
// above the last bar marker), the user's markers from the first ten thousand and one above the
// highest hit number, or by their order in time.

#include <cstdint>
#include <optional>

namespace velmora
{

struct BeatMap;

/** The number of the marker with this id when the numbers start at `first`: id + first - 1.
    @throws ExportError naming the marker when that number lies outside the signed 64-bit range. */
[[nodiscard]] std::int64_t number_from_id (std::int64_t id, std::int64_t first);

/** The number of a marker written after `written` others when the numbers count up in time
    order from `first`: first + written.
    @throws ExportError naming the marker (by its id) when that number lies outside the signed
            64-bit range. */
[[nodiscard]] std::int64_t number_in_order (std::int64_t first, std::int64_t written, std::int64_t id);

/** The first number of the hit markers: 1001 while the bars CSV's markers stay below 1000,
    else the next thousand plus 1 above its highest marker number. A bar grid that cannot be
    built (an ExportError) counts as no bar markers; the Grid's own errors pass through.
    The offset places map time 0 in the project (absent: the source's projectOffsetSec). */
[[nodiscard]] std::int64_t hit_number_base (const BeatMap& map, std::optional<double> offset);

} // namespace velmora
