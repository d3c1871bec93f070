#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vm_app
{

/** A side panel's title on the left of its top row and its shortcut on the right. */
void paintPanelTitle (juce::Graphics& g, int width, const juce::String& title, const juce::String& keys);

} // namespace vm_app
