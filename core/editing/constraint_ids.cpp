#include "core/editing/constraint_ids.h"

#include <limits>
#include <stdexcept>

namespace velmora
{

std::int64_t constraint_id_after (std::int64_t id, std::uint64_t steps)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // The map's next free id comes from its document; counting past the largest value would
    // overflow, and an id equal to it would leave no next free id.
    if (id >= largest || steps >= static_cast<std::uint64_t> (largest - id))
        throw std::overflow_error ("This beat map has no constraint ids left, so the tempo change cannot be recorded.");
    return id + static_cast<std::int64_t> (steps);
}

} // namespace velmora
