#pragma once

// The style marks that the look reads from a component's properties.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

/** Marks the accented main action of a box or strip ("primary"). */
void makePrimary (juce::Button& button);

/** Marks one button of a segmented control ("segment"); its toggle state is the selected
    segment. */
void makeSegment (juce::Button& button);

/** Marks a component drawn with no fill or outline at rest ("ghost"). */
void makeGhost (juce::Component& component);

/** Puts a chevron beside the caption ("chevron" "left" when pointsLeft, else "right"). */
void makeChevron (juce::Button& button, bool pointsLeft);

/** Whether the component carries the boolean style property name. */
[[nodiscard]] bool hasStyle (const juce::Component& component, const juce::Identifier& name);

} // namespace vm_app
