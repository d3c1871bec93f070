#include "app/processor/SettingsNesting.h"

namespace vm_app
{

namespace
{

/** Where the text after from first holds end, past it; the end of the text when it never does. */
std::size_t after (std::string_view text, std::size_t from, std::string_view end) noexcept
{
    const auto at = text.find (end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

/** Past the '>' that closes the tag opened at from, quoted values passed over; sets selfClosing
    when a '/' stands just before it. */
std::size_t tagEnd (std::string_view text, std::size_t from, bool& selfClosing) noexcept
{
    char quote = 0;
    for (auto i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            selfClosing = i > from && text[i - 1] == '/';
            return i + 1;
        }
    }
    selfClosing = true;
    return text.size();
}

} // namespace

bool settingsTextFits (std::string_view text) noexcept
{
    int depth = 0;
    std::size_t i = 0;
    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        const auto rest = text.substr (i);
        if (rest.starts_with ("<!--"))
            i = after (text, i + 4, "-->");
        else if (rest.starts_with ("<![CDATA["))
            i = after (text, i + 9, "]]>");
        else if (rest.starts_with ("<?"))
            i = after (text, i + 2, "?>");
        else if (rest.starts_with ("<!"))
            return false;
        else if (rest.starts_with ("</"))
        {
            depth = depth > 0 ? depth - 1 : 0;
            i = after (text, i + 2, ">");
        }
        else
        {
            bool selfClosing = false;
            i = tagEnd (text, i + 1, selfClosing);
            if (! selfClosing && ++depth > settingsNestingLimit)
                return false;
        }
    }
    return true;
}

bool settingsFileFits (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return true;
    return settingsTextFits ({ static_cast<const char*> (bytes.getData()), bytes.getSize() });
}

} // namespace vm_app
