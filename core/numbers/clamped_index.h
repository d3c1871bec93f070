#pragma once

#include <cstddef>

namespace velmora
{

/** x as an index from 0 to top, clamped while still a double, so that a huge position cannot
    overflow the conversion; not a number gives 0. */
[[nodiscard]] inline std::size_t clamped_index (double x, std::size_t top) noexcept
{
    if (! (x > 0.0))
        return 0;
    if (x >= static_cast<double> (top))
        return top;
    return static_cast<std::size_t> (x);
}

} // namespace velmora
