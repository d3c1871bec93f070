#pragma once

// How the timeline's marker flags are laid out: markers on one whole pixel stack into one flag,
// each flag is as wide as its name and more label allow before the next one (full, cut or a
// stub), and the last one may hang to the left of its line when the right edge is near.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace velmora
{

/** One flag: a stack of one or more markers at one pixel. */
struct MarkerFlag
{
    std::uint64_t first = 0;          ///< the stack's first marker (an index in the model's shownMarkers)
    double x = 0.0;                   ///< the line's pixel, rounded half away from zero
    double width = 0.0;               ///< pixels of the box
    std::int32_t kind = 0;            ///< 0 full (name and more label fit), 1 cut to width, 2 stub of 1 to 7 pixels
    std::uint64_t more = 0;           ///< further markers in the stack; shown as more_label (more)
    std::uint64_t representative = 0; ///< the marker whose name the flag shows
    bool left = false;                ///< the box hangs to the left of the line
    std::int32_t level = 2;           ///< the line's prominence: 2 at least 12 pixels of room, 1 at least 5, 0 crowded
    bool selected = false;            ///< the stack holds a selected marker (while dragging: a moved one)
};

/** "+3" for 3 further markers; empty for 0. */
[[nodiscard]] std::string more_label (std::uint64_t n);

/** The flags of markers at the pixel positions xs (ascending) whose names are widths pixels wide,
    in a view width pixels wide; the shorter of xs and widths counts. selected, when not empty,
    holds one byte per marker (missing bytes count as not set): a stack names its first selected
    marker. moreWidth, when set, measures the more label of n further markers. Indices in the
    flags are places in xs; every level is 2. */
[[nodiscard]] std::vector<MarkerFlag> layout_flags (std::span<const double> xs, std::span<const double> widths, double width,
                                                    std::span<const std::uint8_t> selected,
                                                    const std::function<double (std::uint64_t)>& moreWidth);

} // namespace velmora
