#pragma once

// The check a settings file passes before JUCE's XML reader sees it. That reader recurses once
// per nested element, so a small file of deep nesting overflows the stack of the program at its
// start; and it follows a document type's entities, even into other files. The file JUCE writes
// for us is a PROPERTIES element of VALUE elements, a value that looks like XML kept as a child.

#include <juce_core/juce_core.h>

#include <string_view>

namespace vm_app
{

/** The deepest nesting of elements a settings file may hold: far more than any value needs. */
inline constexpr int settingsNestingLimit = 64;

/** Whether the text nests no deeper than settingsNestingLimit elements and declares no document
    type. Comments, processing instructions, CDATA and quoted attribute values are passed over;
    a text that is no XML at all passes, for JUCE to find damaged. */
[[nodiscard]] bool settingsTextFits (std::string_view text) noexcept;

/** settingsTextFits of the file's bytes; a file that is missing or cannot be read passes. */
[[nodiscard]] bool settingsFileFits (const juce::File& file);

} // namespace vm_app
