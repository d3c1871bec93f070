#pragma once

// How tall the timeline's hit-lane rows are, and the lane height a drag of the lanes divider
// asks for. All values are whole pixels.

namespace vm_app
{

/** The height of one lane row. preset is the layout record's lane height (below 1: 22 compact,
    30 otherwise). Rows shrink with the space per row ((available - reserved) / rows, 120 with
    no rows) but never grow beyond the preset nor go below 14 (compact) or 16. */
[[nodiscard]] int laneRowHeight (int preset, bool compact, int available, int rows, int reserved) noexcept;

/** The lane height after dragging the lanes divider by dragDistance from a start total of all
    rows: (startTotal + dragDistance) / rows, at least 14 or 16, at most what the space allows
    (and 120). 0 with no rows. */
[[nodiscard]] int laneHeightFromDrag (int startTotal, int dragDistance, int rows, bool compact, int available,
                                      int reserved) noexcept;

} // namespace vm_app
