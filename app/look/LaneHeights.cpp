/*
 * Divides the lanes' space evenly over the rows and limits the result. Both functions use
 * minimumRow, so a drag cannot ask for rows lower than the layout shows.
 */
#include "app/look/LaneHeights.h"

#include <algorithm>

namespace vm_app
{

namespace
{

int minimumRow (bool compact) noexcept
{
    return compact ? 14 : 16;
}

} // namespace

int laneRowHeight (int preset, bool compact, int available, int rows, int reserved) noexcept
{
    const int wanted = preset < 1 ? (compact ? 22 : 30) : preset;
    const int space = rows > 0 ? (available - reserved) / rows : 120;
    const int minimum = minimumRow (compact);
    // Preset 30 with 100 pixels for 5 rows gives 20. With 50 pixels the minimum of 16 wins, so the
    // rows need 80 and exceed the space.
    return std::min (std::clamp (space, minimum, 120), std::max (wanted, minimum));
}

int laneHeightFromDrag (int startTotal, int dragDistance, int rows, bool compact, int available, int reserved) noexcept
{
    if (rows <= 0)
        return 0;
    const int minimum = minimumRow (compact);
    const int wanted = std::max (1, (startTotal + dragDistance) / rows);
    // A total of 120 over 4 rows dragged by 22 asks for 142 / 4 = 35; the minimum also wins over a
    // smaller space limit.
    return std::min (std::max (wanted, minimum), std::max (minimum, std::min ((available - reserved) / rows, 120)));
}

} // namespace vm_app
