/*
 * Draws a panel's top row in two boxes: the right 60 pixels are kept for the shortcut, and a title
 * too long for the rest ends in an ellipsis.
 */
#include "app/panels/PanelTitle.h"

#include "app/look/Look.h"
#include "app/look/Palette.h"

namespace vm_app
{

void paintPanelTitle (juce::Graphics& g, int width, const juce::String& title, const juce::String& keys)
{
    g.setColour (palette::text);
    g.setFont (Look::uiFont (15.0f, 2));
    g.drawText (title, juce::Rectangle<int> (0, 2, width - 60, 24), juce::Justification::centredLeft, true);
    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f));
    g.drawText (keys, juce::Rectangle<int> (width - 60, 2, 60, 24), juce::Justification::centredRight, false);
}

} // namespace vm_app
