/*
 * Turns the settings file's text into entries and entries back into text. Reading runs one expat
 * parse in a SettingsReader made for that call: its callbacks track the depth, gather key and
 * value from a VALUE element's start tag and store the entry when that element closes, while a
 * refusal ends the parse with no result. readSettingsText then narrows the entries to the keys in
 * the table below whose values pass the check for their kind. Writing brings key and value pairs
 * to entries first, then escapes plain values and copies kept elements as they are.
 */
#include "app/processor/SettingsText.h"

#include "core/numbers/reference_numbers.h"
#include "core/text/utf8.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace vm_app
{

namespace
{

// Selects the check in settingsValueIsOurs. A new kind needs a case there, or its values are
// refused by the final return.
enum class Kind
{
    number,
    integer,
    flag,
    name,
    path
};

struct Key
{
    std::string_view name;
    Kind kind;
};

// Every key the processor reads and writes, with the kind of value it stores there.
constexpr Key keys[] = {
    { "nudgeSeconds", Kind::number },
    { "nudgeLargeSeconds", Kind::number },
    { "nudgeFineSeconds", Kind::number },
    { "snapRadiusPixels", Kind::number },
    { "latencyTrimSeconds", Kind::number },
    { "markerNamePattern", Kind::name },
    { "snapMode", Kind::integer },
    { "clickMarkers", Kind::flag },
    { "clickMarkerLevel", Kind::number },
    { "songVolume", Kind::number },
    { "similarMode", Kind::name },
    { "similarSensitivity", Kind::number },
    { "similarAlternate", Kind::flag },
    { "similarCopyMarkers", Kind::flag },
    { "showPulse", Kind::flag },
    { "detectSections", Kind::flag },
    { "findVocals", Kind::flag },
    { "fastAnalysis", Kind::flag },
    { "listShown", Kind::flag },
    { "listFloating", Kind::flag },
    { "timecodeRate", Kind::name },
    { "timecodeOffsetSeconds", Kind::number },
    { "timecodeRounding", Kind::name },
    { "timecodeStart", Kind::name },
    { "exportMarkers", Kind::flag },
    { "exportMarkersFormat", Kind::name },
    { "exportSectionsWithMarkers", Kind::flag },
    { "exportBars", Kind::flag },
    { "exportHits", Kind::flag },
    { "exportMidi", Kind::flag },
    { "exportMarkersInMidi", Kind::flag },
    { "exportMarkerNumbers", Kind::name },
    { "exportCueBom", Kind::flag },
    { "exportSemicolons", Kind::flag },
    { "exportFolder", Kind::path },
    { "exportMidiProfile", Kind::name },
    { "exportLtc", Kind::flag },
    { "exportLtcPreroll", Kind::number },
    { "exportLtcLevel", Kind::number },
    { "exportLtcStereo", Kind::flag },
    { "exportClick", Kind::flag },
    { "exportClickBeat", Kind::number },
    { "exportClickBar", Kind::number },
    { "exportClickMarkers", Kind::flag },
    { "exportClickMarker", Kind::number },
    { "exportClickWithSong", Kind::flag },
    { "exportClickSong", Kind::number },
    { "exportWavRate", Kind::integer },
    { "exportWavBits", Kind::integer },
    { "layoutSideWidth", Kind::integer },
    { "layoutSideFolded", Kind::flag },
    { "layoutLaneHeight", Kind::integer },
    { "layoutListHeight", Kind::integer },
    { "layoutHitsHidden", Kind::flag },
};

constexpr std::uint64_t longestName = 200;     ///< code points, as a stored marker name
constexpr std::size_t longestPath = PATH_MAX;  ///< bytes

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, fall below
// 0x20 and make every accented name look like a control character.
bool hasControlCharacter (std::string_view text, bool deleteToo)
{
    return std::any_of (text.begin(), text.end(), [deleteToo] (char c) {
        const auto byte = static_cast<unsigned char> (c);
        return byte < 0x20 || (deleteToo && byte == 0x7f);
    });
}

/** Gathers the VALUE elements of a PROPERTIES root as expat reports them. */
class SettingsReader
{
public:
    // The encoding given here overrides the one the text's own declaration names. The handlers get
    // this object's address as user data, so it must stay where it is while the parse runs.
    SettingsReader() : parser (XML_ParserCreate ("UTF-8"), &XML_ParserFree)
    {
        if (parser == nullptr)
            throw std::bad_alloc();
        XML_SetUserData (parser.get(), this);
        XML_SetElementHandler (parser.get(), &SettingsReader::startElement, &SettingsReader::endElement);
        XML_SetCharacterDataHandler (parser.get(), &SettingsReader::characters);
        XML_SetStartDoctypeDeclHandler (parser.get(), &SettingsReader::doctype);
        XML_SetEntityDeclHandler (parser.get(), &SettingsReader::entity);
        XML_SetParamEntityParsing (parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    }

    // Good for one call: the parser is finished after its last piece, and the entries are moved
    // out. The text must stay alive during the call, since kept elements are cut from it by byte
    // position.
    std::optional<std::vector<SettingsEntry>> read (std::string_view text)
    {
        // One call for the whole text: expat looks again at a token left open at the end of a
        // piece every time it is given more, so pieces made a long token cost its length
        // squared. The bound keeps the length within what an int counts.
        static_assert (settingsLargestText <= static_cast<std::size_t> (std::numeric_limits<int>::max()));
        if (text.size() > settingsLargestText)
            return std::nullopt;
        whole = text;
        // XML_TRUE marks the end of the input, so an element still open there is an error, as is
        // an empty text with no root.
        if (XML_Parse (parser.get(), text.data(), static_cast<int> (text.size()), XML_TRUE) != XML_STATUS_OK)
            return std::nullopt;
        if (refused || ! sawRoot)
            return std::nullopt;
        return std::move (entries);
    }

private:
    // Stopping makes XML_Parse fail, but expat may still deliver a callback after it, such as the
    // end of an empty element. The flag stays set whatever those callbacks do.
    void refuse()
    {
        refused = true;
        XML_StopParser (parser.get(), XML_FALSE);
    }

    static void XMLCALL startElement (void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto& reader = *static_cast<SettingsReader*> (data);
        // The root has depth 1, so with a limit of 16 the sixteenth level passes and the
        // seventeenth is refused.
        if (++reader.depth > settingsNestingLimit)
            return reader.refuse();
        if (reader.depth == 1)
        {
            if (std::strcmp (name, "PROPERTIES") != 0)
                return reader.refuse();
            reader.sawRoot = true;
            return;
        }
        if (reader.depth == 2)
        {
            // The attributes live only as long as this call.
            bool named = false;
            // Every element directly under the root starts afresh here, so nothing of the one
            // before it leaks into its key or value.
            reader.keyText.clear();
            reader.valueText.clear();
            reader.valueIsPlain = true;
            // expat hands over names and values alternately, ended by a null pointer, hence the
            // step of two.
            for (auto** at = attributes; *at != nullptr; at += 2)
            {
                if (std::strcmp (at[0], "name") == 0)
                {
                    reader.keyText = at[1];
                    named = true;
                }
                else if (std::strcmp (at[0], "val") == 0)
                    reader.valueText = at[1];
            }
            // An element of another name, or without a usable key, is parsed to its end but gives
            // no entry.
            reader.inValue = named && ! reader.keyText.empty() && std::strcmp (name, "VALUE") == 0;
            // The position of the tag's '<' in the whole text. It is taken now because at the end
            // tag expat reports that tag's position instead.
            reader.elementStart = static_cast<std::size_t> (XML_GetCurrentByteIndex (reader.parser.get()));
            return;
        }
        // JUCE keeps a value that looks like XML as the element's child; none of ours does.
        reader.valueIsPlain = false;
    }

    static void XMLCALL endElement (void* data, const XML_Char*)
    {
        auto& reader = *static_cast<SettingsReader*> (data);
        // The comparison uses the depth before the decrement, so it matches the element directly
        // under the root. The end of a child inside a VALUE has depth 3 or more and just lowers
        // the count.
        if (reader.depth-- == 2 && reader.inValue)
        {
            SettingsEntry entry { juce::String::fromUTF8 (reader.keyText.data(), static_cast<int> (reader.keyText.size())), {}, {} };
            if (reader.valueIsPlain)
                entry.value = juce::String::fromUTF8 (reader.valueText.data(), static_cast<int> (reader.valueText.size()));
            else
            {
                // An element with content ends in an end tag, which this call covers.
                const auto end = static_cast<std::size_t> (XML_GetCurrentByteIndex (reader.parser.get()) + XML_GetCurrentByteCount (reader.parser.get()));
                // For <VALUE name="a">x</VALUE> starting at byte 40, the end tag starts at 57 and
                // has 8 bytes, so end is 65 and the 25 bytes from 40 are kept.
                entry.element = std::string (reader.whole.substr (reader.elementStart, end - reader.elementStart));
            }
            // try_emplace leaves a known key's index alone. Keys a=1, b=2, a=3 give a=3 at index 0
            // and b=2 at index 1, so the order of the file survives a repeated key.
            const auto [at, isNew] = reader.places.try_emplace (reader.keyText, reader.entries.size());
            if (isNew)
                reader.entries.push_back (std::move (entry));
            else
                reader.entries[at->second] = std::move (entry);
            reader.inValue = false;
        }
    }

    // expat may deliver one run of text in several pieces; a single piece with a character other
    // than a blank is enough to make the value not plain, and later blank pieces do not undo that.
    static void XMLCALL characters (void* data, const XML_Char* text, int length)
    {
        auto& reader = *static_cast<SettingsReader*> (data);
        const std::string_view chars (text, static_cast<std::size_t> (length));
        // Blanks between the elements are layout; other text inside a VALUE is no value of ours.
        if (reader.depth >= 2 && chars.find_first_not_of (" \t\r\n") != std::string_view::npos)
            reader.valueIsPlain = false;
    }

    // Called when the document type opens, before its declarations are read, so the parse ends
    // before an entity could be defined or expanded.
    static void XMLCALL doctype (void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<SettingsReader*> (data)->refuse();
    }

    static void XMLCALL entity (void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                                const XML_Char*, const XML_Char*)
    {
        static_cast<SettingsReader*> (data)->refuse();
    }

    std::unique_ptr<XML_ParserStruct, decltype (&XML_ParserFree)> parser;
    // A view of the caller's text, which expat's byte positions index.
    std::string_view whole;
    std::vector<SettingsEntry> entries;
    std::unordered_map<std::string, std::size_t> places; ///< where each key stands in entries; keys compared with their capitals, as the property set does
    std::size_t elementStart = 0;
    int depth = 0;
    bool sawRoot = false;
    bool refused = false;
    // True from the start tag of a VALUE with a key until its end tag.
    bool inValue = false;
    bool valueIsPlain = true;
    std::string keyText;
    std::string valueText;
};

/** Whether JUCE's writer writes the character as it is rather than as a reference. */
bool plainCharacter (juce::juce_wchar c)
{
    // The ampersand, the double quote and the angle brackets are missing on purpose: writeEscaped
    // has names for them. The test below 0x80 comes before the cast, as U+012C would otherwise
    // narrow to 0x2C and pass as a comma.
    constexpr std::string_view others = " .,;:-()_+=?!$#@[]/|*%~{}'\\";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || (c > 0 && c < 0x80 && others.find (static_cast<char> (c)) != std::string_view::npos);
}

/** Whether XML 1.0 can carry the character, as text or as a reference. */
bool xmlCharacter (juce::juce_wchar c)
{
    // The gaps are the control characters, the surrogates and U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
        || (c >= 0x10000 && c <= 0x10ffff);
}

// Works by code point, not by byte: U+00E9 becomes &#233; as one reference. A line feed becomes
// &#10;, which also keeps it intact, because an XML reader turns a bare line feed in an attribute
// into a blank.
void writeEscaped (std::string& out, const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (plainCharacter (c))
            out += static_cast<char> (c);
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '<')
            out += "&lt;";
        else
            out += "&#" + std::to_string (static_cast<std::uint32_t> (c)) + ";";
    }
}

// Has to pass before writeEscaped is used: XML 1.0 forbids a reference such as &#1; too, and one
// of them would make the whole file read as damaged.
bool xmlText (const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        if (! xmlCharacter (t.getAndAdvance()))
            return false;
    return true;
}

} // namespace

std::optional<std::vector<SettingsEntry>> readSettingsEntries (std::string_view text)
{
    // expat checks every byte: UTF-8 throughout, no NUL, only XML's own characters.
    return SettingsReader().read (text);
}

std::optional<juce::StringPairArray> readSettingsText (std::string_view text)
{
    const auto entries = readSettingsEntries (text);
    if (! entries.has_value())
        return std::nullopt;
    juce::StringPairArray values { false };
    // An entry that fails is skipped alone and the others still count. snapMode with the value 2.5
    // is dropped, so the caller sees that key as absent.
    for (const auto& entry : *entries)
        if (entry.element.empty() && settingsValueIsOurs (entry.key.toStdString(), entry.value.toStdString()))
            values.set (entry.key, entry.value);
    return values;
}

bool settingsValueIsOurs (std::string_view key, std::string_view value)
{
    // Keys compare exactly, capitals included.
    const auto* found = std::find_if (std::begin (keys), std::end (keys), [key] (const Key& k) { return k.name == key; });
    if (found == std::end (keys))
        return false;
    switch (found->kind)
    {
        case Kind::number:
        {
            const auto parsed = velmora::parse_double (value);
            return parsed.ok && std::isfinite (parsed.value);
        }
        case Kind::integer:
        {
            std::int32_t number = 0;
            // Parsing must use up the whole value: "2.5" stops at the point and fails, and so does
            // a trailing blank. An empty value or one beyond 32 bits, such as 2147483648, comes
            // back as an error.
            const auto [end, error] = std::from_chars (value.data(), value.data() + value.size(), number);
            return error == std::errc() && end == value.data() + value.size();
        }
        case Kind::flag:
            return value == "0" || value == "1";
        case Kind::name:
            // Validity is tested first, so that code points are counted only in well-formed text.
            // Tabs, line ends and the delete character are refused.
            return velmora::is_valid_utf8 (value) && velmora::utf8_length (value) <= longestName && ! hasControlCharacter (value, true);
        case Kind::path:
            // Measured in bytes, unlike a name, and the delete character is allowed.
            return velmora::is_valid_utf8 (value) && value.size() <= longestPath && ! hasControlCharacter (value, false);
    }
    return false;
}

std::string settingsText (const juce::StringPairArray& values)
{
    std::vector<SettingsEntry> entries;
    entries.reserve (static_cast<std::size_t> (values.size()));
    for (int i = 0; i < values.size(); ++i)
        entries.push_back ({ values.getAllKeys()[i], values.getAllValues()[i], {} });
    return settingsText (entries);
}

std::string settingsText (const std::vector<SettingsEntry>& entries)
{
    // The layout of juce::XmlElement::writeTo with its default format.
    constexpr const char* newLine = "\r\n";
    constexpr std::size_t lineWrapLength = 60;
    // 2 + 5 + 1 = 8 blanks, the width of "  <VALUE". With the blank that leads val, a wrapped val
    // lines up under name.
    const std::string attributeIndent (2 + std::string_view ("VALUE").size() + 1, ' ');

    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    text += newLine;
    text += newLine;
    std::string children;
    for (const auto& [key, value, element] : entries)
    {
        if (! element.empty())
        {
            // The element is already XML, so escaping it would turn its tags into text.
            children += newLine;
            children += "  " + element;
            continue;
        }
        // Skips just this entry. One without a key would be ignored on reading anyway.
        if (key.isEmpty() || ! xmlText (key) || ! xmlText (value))
            continue;
        children += newLine;
        children += "  <VALUE";
        const auto nameStart = children.size();
        children += " name=\"";
        writeEscaped (children, key);
        children += "\"";
        // Counts the escaped key plus 8 characters for the blank, name, the equals sign and the
        // quotes: an escaped key of 52 gives 60 and stays on the line, one of 53 gives 61 and
        // wraps.
        if (children.size() - nameStart > lineWrapLength)
        {
            children += newLine;
            children += attributeIndent;
        }
        children += " val=\"";
        writeEscaped (children, value);
        children += "\"/>";
    }
    // Every child brings its own leading line end, so the opening tag needs none after it. Without
    // children the root is written as one empty tag, which reads back as an empty set rather than
    // as damage.
    if (children.empty())
        text += "<PROPERTIES/>";
    else
        text += "<PROPERTIES>" + children + newLine + "</PROPERTIES>";
    return text + newLine;
}

} // namespace vm_app
