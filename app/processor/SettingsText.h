#pragma once

// The settings file's text: an XML document whose PROPERTIES root holds one VALUE element a key,
// <VALUE name="key" val="value"/>, in the form JUCE's PropertiesFile writes. It is read with
// expat and written here, so that JUCE's own XML code never sees the file's bytes: its reader
// recurses once per nested element and loops on some broken texts, and its writer parses every
// value as XML again before it writes it.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm_app
{

/** The deepest nesting of elements a settings text may hold; the format itself needs two. */
inline constexpr int settingsNestingLimit = 16;

/** The longest settings text that is read. Our own file of every key is about 3 KB, and even
    one holding the longest values we store (a 4,096-byte folder path written as references, and
    200-character names) stays well under 100 KB; 1 MiB leaves room for a file edited by hand,
    and expat reads it in a few milliseconds. A longer text is no file of ours. */
inline constexpr std::size_t settingsLargestText = std::size_t { 1 } << 20;

/** One key of a settings text, as the file holds it. */
struct SettingsEntry
{
    juce::String key;
    juce::String value;  ///< the value of a plain VALUE element
    std::string element; ///< for a VALUE holding more than a plain value (child elements or text inside it): the element's own text, byte for byte; else empty
};

/** Every key of a settings text in the order of the text, whoever wrote it and whatever its
    value, as JUCE's PropertiesFile keeps them: each VALUE element with a name that is not empty
    (a key given twice keeps its last value in its first place). Nothing when the text is
    damaged: not well-formed UTF-8 XML, a NUL, a document type or an entity of its own, nesting
    deeper than settingsNestingLimit, or a root other than PROPERTIES. */
[[nodiscard]] std::optional<std::vector<SettingsEntry>> readSettingsEntries (std::string_view text);

/** The keys and values of a settings text as readSettingsEntries gives them, holding only the
    keys Velmora keeps whose values are plain and of the key's kind (see settingsValueIsOurs).
    Nothing when the text is damaged. */
[[nodiscard]] std::optional<juce::StringPairArray> readSettingsText (std::string_view text);

/** Whether the value is of the kind Velmora stores under the key: a number, an integer, a flag
    ("0" or "1"), a name or a folder path. Every other key, and a value with child elements or
    text inside its VALUE element, is no setting of Velmora's. */
[[nodiscard]] bool settingsValueIsOurs (std::string_view key, std::string_view value);

/** The text of the settings file for the values, byte for byte as JUCE's PropertiesFile writes
    them when no value looks like XML: the XML declaration, CR LF line ends, two blanks before
    each VALUE, every character outside JUCE's small set of plain ones written as a reference.
    A value holding a character that XML cannot carry (a control character other than tab, line
    feed and carriage return) is left out, so that the file always reads back. */
[[nodiscard]] std::string settingsText (const juce::StringPairArray& values);

/** The same for entries as readSettingsEntries gives them: an entry holding an element is
    written as that element's text, unchanged. */
[[nodiscard]] std::string settingsText (const std::vector<SettingsEntry>& entries);

} // namespace vm_app
