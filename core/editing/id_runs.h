#pragma once

// Ids and numbers counted up one by one must stay within 64 bits. The reader refuses what
// would pass the largest id, and so does the apply for commands built in code and for counts
// only it knows.

#include <cstddef>
#include <cstdint>

namespace velmora
{

/** Whether count values counted up from first, the last being first + count - 1, all fit in a
    signed 64-bit number. Always true for no values or a first of 0 or less. */
[[nodiscard]] bool run_fits (std::int64_t first, std::size_t count) noexcept;

} // namespace velmora
