/*
 * Turns UTF-8 text into JUCE strings and measures text in whole pixels, where 40.3 gives 40 from
 * textWidth() and 41 from ceilTextWidth().
 */
#include "app/look/TextMeasures.h"

#include <cmath>

namespace vm_app
{

juce::String utf8Text (const std::string& text)
{
    return juce::String::fromUTF8 (text.c_str(), static_cast<int> (text.size()));
}

int textWidth (const juce::Font& font, const juce::String& text)
{
    return juce::roundToInt (font.getStringWidthFloat (text));
}

int ceilTextWidth (const juce::Font& font, const juce::String& text)
{
    return static_cast<int> (std::ceil (font.getStringWidthFloat (text)));
}

} // namespace vm_app
