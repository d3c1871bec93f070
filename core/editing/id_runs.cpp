/*
 * Tests whether a counted-up run of ids fits by comparing distances, since adding first and count
 * could itself overflow.
 */
#include "core/editing/id_runs.h"

#include <limits>

namespace velmora
{

bool run_fits (std::int64_t first, std::size_t count) noexcept
{
    if (count == 0 || first <= 0)
        return true;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    return static_cast<std::uint64_t> (count - 1) <= static_cast<std::uint64_t> (largest - first);
}

} // namespace velmora
