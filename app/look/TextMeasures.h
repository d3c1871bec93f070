#pragma once

// The text helpers every view shares: the core's UTF-8 texts as JUCE strings, and the widths
// of texts in a font, rounded the two ways the views lay out with.

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace vm_app
{

/** The UTF-8 text as a JUCE string. */
[[nodiscard]] juce::String utf8Text (const std::string& text);

/** The width of the text in the font, rounded to the nearest whole pixel: the one measure the
    editor's bars lay out and draw with. */
[[nodiscard]] int textWidth (const juce::Font& font, const juce::String& text);
/** The width of the text in the font, rounded up: what a box must give the text to hold it whole. */
[[nodiscard]] int ceilTextWidth (const juce::Font& font, const juce::String& text);

} // namespace vm_app
