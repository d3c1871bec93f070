/*
 * Shows a caption at the left and its value at the right of one bar, letting mouse clicks through
 * to whatever lies beneath. The setters repaint only on a real change, so they can be called
 * repeatedly at little cost.
 */
#include "app/look/BarText.h"

#include "app/look/Look.h"
#include "app/look/Palette.h"

namespace vm_app
{

BarText::BarText()
{
    setFont (Look::uiFont (12.0f));
    setBorderSize ({ 0, 8, 0, 8 });
    setInterceptsMouseClicks (false, false);
}

void BarText::setTexts (const juce::String& newCaption, const juce::String& newValue)
{
    if (newCaption == caption && newValue == value)
        return;
    caption = newCaption;
    value = newValue;
    setText (caption + " " + value, juce::dontSendNotification);
    repaint();
}

void BarText::setDim (bool isDim)
{
    if (isDim != dim)
    {
        dim = isDim;
        repaint();
    }
}

// Insets are limited to the width available. Disabled takes precedence over dim, and dim affects
// only the value. The caption may end in an ellipsis; the value does not.
void BarText::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (juce::jmax (0, leftInset), area.getWidth()));
    area.removeFromRight (juce::jmin (juce::jmax (0, rightInset), area.getWidth()));

    g.setFont (Look::uiFont (12.0f, 1));
    g.setColour (! enabled ? palette::textDisabled : dim ? palette::textDim : palette::text);
    g.drawText (value, area, juce::Justification::centredRight, false);

    g.setFont (Look::uiFont (12.0f));
    g.setColour (enabled ? palette::textDim : palette::textDisabled);
    g.drawText (caption, area, juce::Justification::centredLeft, true);
}

} // namespace vm_app
