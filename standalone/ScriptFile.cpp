// Reading a UI script file's bytes into the lines the program runs.

#include "standalone/ScriptFile.h"

#include "core/platform/text_conversion.h"
#include "core/text/utf8.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

namespace vm_app
{
namespace
{

/** Where the text first goes wrong: the 1-based number of the line holding its first NUL, or
    its first bytes that are not UTF-8, and whether it is a NUL; none for good text. */
std::optional<std::pair<std::size_t, bool>> firstFault (std::string_view text)
{
    std::size_t number = 1;
    for (std::size_t start = 0; start <= text.size(); ++number)
    {
        const auto end = std::min (text.find ('\n', start), text.size());
        const auto line = text.substr (start, end - start);
        if (line.find ('\0') != std::string_view::npos)
            return std::pair { number, true };
        if (! velmora::is_valid_utf8 (line))
            return std::pair { number, false };
        start = end + 1;
    }
    return std::nullopt;
}

/** A script file's text as UTF-8, or, when its bytes are not text, the end of the sentence
    that says why (and no text). */
struct ScriptText
{
    std::string text;
    std::string problem;
};

/** A byte-order mark selects UTF-16 (either order); UTF-8's own is dropped. A NUL would end
    JUCE's strings early and so the script, without a word, and bytes that are not UTF-8 would
    be read as Latin-1, mangling names: both are refused. */
ScriptText scriptText (std::string_view bytes)
{
    std::string text;
    const bool littleEnd = bytes.starts_with ("\xFF\xFE");
    if (littleEnd || bytes.starts_with ("\xFE\xFF"))
    {
        const auto units = bytes.substr (2);
        if (units.size() % 2 != 0)
            return { {}, "is not text: it begins as UTF-16 but ends in half a character." };
        std::u16string wide;
        wide.reserve (units.size() / 2);
        for (std::size_t i = 0; i < units.size(); i += 2)
        {
            const unsigned first = static_cast<unsigned char> (units[i]);
            const unsigned second = static_cast<unsigned char> (units[i + 1]);
            wide.push_back (static_cast<char16_t> (littleEnd ? first | (second << 8) : (first << 8) | second));
        }
        try
        {
            text = velmora::to_utf8 (wide);
        }
        catch (const std::system_error&)
        {
            return { {}, "is not text: it begins as UTF-16 but holds half of a character pair." };
        }
    }
    else
        text = bytes.starts_with ("\xEF\xBB\xBF") ? bytes.substr (3) : bytes;

    if (const auto fault = firstFault (text))
        return { {}, fault->second ? "is not text: line " + std::to_string (fault->first) + " holds a NUL byte."
                                   : "is not UTF-8 text: line " + std::to_string (fault->first) + " holds bytes that are not UTF-8." };
    return { std::move (text), {} };
}

} // namespace

ScriptFileLines scriptFileLines (std::string_view bytes)
{
    const auto script = scriptText (bytes);
    if (! script.problem.empty())
        return { {}, script.problem };
    juce::StringArray lines;
    lines.addLines (juce::String::fromUTF8 (script.text.data(), static_cast<int> (script.text.size())));
    ScriptFileLines result;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.isNotEmpty() && ! trimmed.startsWithChar ('#'))
            result.lines.push_back (trimmed.toStdString());
    }
    return result;
}

} // namespace vm_app
