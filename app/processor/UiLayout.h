#pragma once

// The editor's layout: the sizes the user gave its panes. The standalone program keeps it in the
// settings file, the plug-in in the host's saved state.

#include <cstdint>

namespace vm_app
{

/** Zero (or less) in a size means that pane's first size. */
struct UiLayout
{
    std::int32_t sideWidth = 0;  ///< pixels; 1 to 4000 when set
    bool sideCollapsed = false;
    std::int32_t laneHeight = 0; ///< pixels of one hit-lane row; 1 to 1000 when set
    std::int32_t listHeight = 0; ///< pixels of the docked marker list; 1 to 4000 when set
    bool hitsHidden = false;
    bool present = false; ///< read from a saved state that held a layout

    /** Compares the five layout fields; where a layout came from (present) is not part of it. */
    [[nodiscard]] bool operator== (const UiLayout& other) const noexcept
    {
        return sideWidth == other.sideWidth && sideCollapsed == other.sideCollapsed && laneHeight == other.laneHeight
               && listHeight == other.listHeight && hitsHidden == other.hitsHidden;
    }
};

} // namespace vm_app
