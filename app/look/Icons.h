#pragma once

// The icon table: 38 pictograms on a 24 x 24 grid, named by index where they are used
// (0 "Open" ... 37 "Side panel"). Only 3 (play) and 4 (pause) are filled; the others are
// stroked.

#include <juce_graphics/juce_graphics.h>

namespace vm_app
{

/** How many icons the table holds. */
inline constexpr int iconCount = 38;

/** The path of icon index (0 to iconCount - 1) in its 24-unit box, parsed from its SVG path
    text the first time it is asked for and kept until exit. Message thread only. */
[[nodiscard]] const juce::Path& iconPath (int index);

/** Whether icon index is filled rather than stroked. */
[[nodiscard]] bool iconIsFilled (int index) noexcept;

/** Draws icon index centred in area in one colour, scaled by min(w, h) / 24. A stroked icon is
    1.75 pixels wide whatever its scale, with curved joints and rounded ends. */
void drawIcon (juce::Graphics& g, int index, juce::Rectangle<float> area, juce::Colour colour);

} // namespace vm_app
