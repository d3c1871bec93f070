#pragma once

#include <cstdint>

namespace velmora
{

/** The constraint id steps places after id, for numbering the constraints a tempo correction
    adds. The result must leave room for a next free id above it.
    @throws std::overflow_error "This beat map has no constraint ids left, so the tempo change
    cannot be recorded." when id + steps is not below the largest 64-bit value. */
[[nodiscard]] std::int64_t constraint_id_after (std::int64_t id, std::uint64_t steps);

} // namespace velmora
