/*
 * Wraps text into a layout ready to draw; the 40 pixel floor gives a zero or negative width, as
 * before a first resize, a usable line.
 */
#include "app/feedback/LayoutText.h"

#include <algorithm>

namespace vm_app
{

juce::TextLayout layoutText (const juce::String& text, const juce::Font& font, juce::Colour colour, float width)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);
    juce::TextLayout layout;
    layout.createLayout (attributed, std::max (40.0f, width));
    return layout;
}

} // namespace vm_app
