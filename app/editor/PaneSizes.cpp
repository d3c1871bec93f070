/*
 * Works out pane widths and heights by clamping a wanted size between a minimum and what the
 * neighbouring pane can spare. Where the minimum and the spare room conflict, the minimum wins in
 * the side panel and in clampListHeight.
 */
#include "app/editor/PaneSizes.h"

#include <algorithm>

namespace vm_app
{

namespace
{

constexpr int foldedWidth = 24;
constexpr int narrowestSide = 264;
constexpr int foldBelow = 200;

} // namespace

int widestSidePanel (int total, int reserved) noexcept
{
    return std::clamp (total - reserved - 480, narrowestSide, 640);
}

int sideWidth (int storedWidth, bool folded, bool compact, int total, int reserved) noexcept
{
    if (folded)
        return foldedWidth;
    const int wanted = storedWidth < 1 ? (compact ? 264 : 300) : storedWidth;
    return std::clamp (wanted, narrowestSide, widestSidePanel (total, reserved));
}

SideDrag sideWidthFromDrag (int startWidth, bool startFolded, int distance, int total, int reserved) noexcept
{
    const int widest = widestSidePanel (total, reserved);
    // Dragging to the right narrows the panel. From 300, a distance of 60 proposes 240 and gives
    // 264, while 110 proposes 190 and folds it.
    const int proposed = (startFolded ? foldedWidth : startWidth) - distance;
    if (proposed < foldBelow)
        return { startFolded ? 0 : std::clamp (startWidth, narrowestSide, widest), true };
    return { std::clamp (proposed, narrowestSide, widest), false };
}

int clampListHeight (int height, int minimum, int total, int reserved) noexcept
{
    return std::clamp (height, minimum, std::max (minimum, total - reserved - 280));
}

int listHeightFromDrag (int start, int delta, int minimum, int total, int reserved) noexcept
{
    return clampListHeight (start + delta, minimum, total, reserved);
}

int automaticListHeight (int m, int u, int h, int idealTimeline) noexcept
{
    // With m 156, u 400, h 900 and an ideal of 500, v is 272 and stands. With h 400, v is
    // negative, filled becomes 156 and the limit of 288 above cuts it to 112.
    const int v = h - idealTimeline - 128;
    const int filled = std::clamp (v, m, std::max (m, u));
    return std::max (std::min (filled, h - 288), m - 52);
}

int listRowsFor (int h, int m) noexcept
{
    return std::max (7, (2 * h / 5 - m + 104) / 26);
}

} // namespace vm_app
