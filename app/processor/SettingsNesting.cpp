#include "app/processor/SettingsNesting.h"

#include "core/text/utf8.h"

#include <cctype>

namespace vm_app
{

namespace
{

/** A reader of the XML JUCE writes for a settings file, strict enough that JUCE's own reader is
    handed only well-formed text: its handling of broken tags, stray declarations and open quotes
    can read past the text or loop for ever. */
class StrictXml
{
public:
    explicit StrictXml (std::string_view textToRead) noexcept : text (textToRead) {}

    bool wellFormed() noexcept
    {
        // The prolog: declarations, comments and blanks before the one root element.
        for (;;)
        {
            skipBlanks();
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else
                break;
        }
        if (! element())
            return false;
        for (;;)
        {
            skipBlanks();
            if (at >= text.size())
                return true;
            if (! startsWith ("<!--") || ! skipPast ("-->"))
                return false;
        }
    }

private:
    [[nodiscard]] bool startsWith (std::string_view s) const noexcept { return text.substr (at).starts_with (s); }

    bool skipPast (std::string_view end) noexcept
    {
        const auto found = text.find (end, at);
        if (found == std::string_view::npos)
            return false;
        at = found + end.size();
        return true;
    }

    void skipBlanks() noexcept
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    }

    static bool nameByte (unsigned char c, bool first) noexcept
    {
        return std::isalpha (c) != 0 || c == '_' || c == ':' || c >= 0x80 || (! first && (std::isdigit (c) != 0 || c == '.' || c == '-'));
    }

    std::string_view name() noexcept
    {
        const auto from = at;
        while (at < text.size() && nameByte (static_cast<unsigned char> (text[at]), at == from))
            ++at;
        return text.substr (from, at - from);
    }

    /** The start tag's attributes up to its '>' or '/>'; sets empty for '/>'. */
    bool attributes (bool& empty) noexcept
    {
        for (;;)
        {
            const auto before = at;
            skipBlanks();
            if (startsWith ("/>"))
            {
                at += 2;
                empty = true;
                return true;
            }
            if (startsWith (">"))
            {
                ++at;
                empty = false;
                return true;
            }
            if (at == before || name().empty())
                return false;
            skipBlanks();
            if (! startsWith ("="))
                return false;
            ++at;
            skipBlanks();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return false;
            const char quote = text[at++];
            const auto close = text.find (quote, at);
            if (close == std::string_view::npos)
                return false;
            at = close + 1;
        }
    }

    bool element() noexcept
    {
        std::string_view open[settingsNestingLimit];
        int depth = 0;
        do
        {
            if (! startsWith ("<"))
                return false;
            ++at;
            const auto tag = name();
            bool empty = false;
            if (tag.empty() || ! attributes (empty))
                return false;
            if (! empty)
            {
                if (depth == settingsNestingLimit)
                    return false;
                open[depth++] = tag;
            }
            // Character data, comments, CDATA and child elements, until the tag that closes.
            while (depth > 0)
            {
                const auto next = text.find ('<', at);
                if (next == std::string_view::npos)
                    return false;
                at = next;
                if (startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    at += 2;
                    if (name() != open[depth - 1])
                        return false;
                    skipBlanks();
                    if (! startsWith (">"))
                        return false;
                    ++at;
                    --depth;
                }
                else
                    break;
            }
        } while (depth > 0);
        return true;
    }

    std::string_view text;
    std::size_t at = 0;
};

} // namespace

bool settingsTextFits (std::string_view text) noexcept
{
    // JUCE's reader takes a broken UTF-8 sequence's length from its first byte and reads past
    // the end of the text, and a NUL ends its text short; the file JUCE writes is UTF-8
    // throughout and holds no NUL.
    if (! velmora::is_valid_utf8 (text) || text.find ('\0') != std::string_view::npos)
        return false;
    return StrictXml (text).wellFormed();
}

bool settingsFileFits (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return true;
    return settingsTextFits ({ static_cast<const char*> (bytes.getData()), bytes.getSize() });
}

} // namespace vm_app
