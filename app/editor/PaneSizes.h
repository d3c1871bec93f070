#pragma once

// The sizes of the editor's panes: the side panel's width, the docked marker list's height and
// what a drag of their dividers proposes. Pure functions of whole pixels, so that the layout and
// its tests agree without a window.

namespace vm_app
{

/** The side panel's width and whether it is folded, as a drag of its divider proposes them. */
struct SideDrag
{
    int width = 0;       ///< 0 while a panel that started folded stays folded
    bool folded = false;
};

/** The widest side panel for a room of total pixels less reserved: total - reserved - 480,
    clamped to 264..640. */
[[nodiscard]] int widestSidePanel (int total, int reserved) noexcept;

/** The side panel's width: 24 when folded; else the stored width (300, or 264 compact, when it
    is below 1) clamped to 264..widestSidePanel. */
[[nodiscard]] int sideWidth (int storedWidth, bool folded, bool compact, int total, int reserved) noexcept;

/** The side panel after dragging its divider by distance pixels (positive to the right) from a
    start width: below 200 it folds, keeping the start width (clamped) to unfold at, or 0 when
    it started folded; otherwise it is unfolded at the proposed width, clamped. */
[[nodiscard]] SideDrag sideWidthFromDrag (int startWidth, bool startFolded, int distance, int total,
                                          int reserved) noexcept;

/** height clamped to minimum..max(minimum, total - reserved - 280): the list never leaves the
    timeline less than 280 pixels (and the gap) unless its minimum asks for more. */
[[nodiscard]] int clampListHeight (int height, int minimum, int total, int reserved) noexcept;

/** The docked list's height after dragging its divider: clampListHeight (start + delta, ...). */
[[nodiscard]] int listHeightFromDrag (int start, int delta, int minimum, int total, int reserved) noexcept;

/** The docked list's automatic height in a main column of height h: m is the height of 4 rows
    (at most 7), u that of the song's rows, idealTimeline the timeline's ideal height. It
    fills what the timeline leaves (h - idealTimeline - 128) between m and max(m, u), leaves at
    least 288 pixels above it, and is never below m - 52. */
[[nodiscard]] int automaticListHeight (int m, int u, int h, int idealTimeline) noexcept;

/** How many marker rows the docked list is measured for in a main column of height h, given
    the height m of 4 rows: max(7, (2h / 5 - m + 104) / 26). */
[[nodiscard]] int listRowsFor (int h, int m) noexcept;

/** The compact layout is on below 1180 x 700. */
[[nodiscard]] constexpr bool isCompactSize (int width, int height) noexcept { return width < 1180 || height < 700; }

} // namespace vm_app
