#pragma once

// Word-wrapped text laid out once for painting, for the feedback box, the keys box, the prompt
// box and the editor's texts.

#include <juce_graphics/juce_graphics.h>

namespace vm_app
{

/** The text in one font and colour, left-aligned and wrapped at word ends at width pixels, never
    narrower than 40. */
[[nodiscard]] juce::TextLayout layoutText (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                           float width);

} // namespace vm_app
