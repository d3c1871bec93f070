#pragma once

// The check a settings file passes before JUCE's XML reader sees it. That reader recurses once
// per nested element, so a small file of deep nesting overflows the stack of the program at its
// start; it follows a document type's entities, even into other files; and on broken tags, stray
// declarations or open quotes it can read past its text or loop for ever. The file JUCE writes
// for us is UTF-8, a PROPERTIES element of VALUE elements, a value that looks like XML kept as a
// child.

#include <juce_core/juce_core.h>

#include <string_view>

namespace vm_app
{

/** The deepest nesting of elements a settings file may hold: far more than any value needs. */
inline constexpr int settingsNestingLimit = 64;

/** Whether the text is UTF-8 without NUL and well-formed XML of the kind JUCE writes: a prolog of
    declarations and comments, one root element of elements nesting no deeper than
    settingsNestingLimit, with quoted attributes, character data, comments and CDATA, and no
    document type. A text that is no such XML is damaged: its keys read as their defaults. */
[[nodiscard]] bool settingsTextFits (std::string_view text) noexcept;

/** settingsTextFits of the file's bytes; a file that is missing or cannot be read passes. */
[[nodiscard]] bool settingsFileFits (const juce::File& file);

} // namespace vm_app
