#pragma once

// Small drawing helpers the timeline's files share.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace velmora
{
struct GridDensity;
}

namespace vm_app
{

/** The nearest whole number, halves to even: how view pixels become device pixels. */
[[nodiscard]] inline int roundEven (double v) noexcept { return static_cast<int> (std::lrint (v)); }

/** The UI font of the height in weight 0 regular, 1 medium or 2 semibold. */
[[nodiscard]] juce::Font timelineFont (float height, int weight);

/** A marker's or section's colour text, or the default grey for none or an unreadable one. */
[[nodiscard]] juce::Colour markerColour (const std::string& text);

/** Whether the bar at index is one whose number the density labels: every bar when it labels
    each one, else every step-th counted from the first full bar, both ways. */
[[nodiscard]] bool onBarLabelStep (std::size_t index, const velmora::GridDensity& density);

} // namespace vm_app
