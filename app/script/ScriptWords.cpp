/*
 * Cuts a command line into words and reads the numbers in them. A line is trimmed and then split
 * twice by the same helper, so each remainder comes out trimmed as well. The helpers work on views
 * into the caller's text, and the public functions copy the pieces into strings before returning.
 * Fractional numbers go through the processor's own reader, while whole numbers are gathered digit
 * by digit with an overflow test.
 */
#include "app/script/ScriptWords.h"

#include "app/processor/Processor.h"

#include <limits>

namespace vm_app
{

namespace
{

constexpr std::string_view blanks = " \t\r\n\v\f";

std::string_view trimmed (std::string_view text)
{
    const auto first = text.find_first_not_of (blanks);
    // Empty or all-blank text ends here, so both positions used below exist.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of (blanks);
    return text.substr (first, last - first + 1);
}

/** The text up to its first blank, and the trimmed rest after it. */
std::pair<std::string_view, std::string_view> firstWord (std::string_view text)
{
    const auto blank = text.find_first_of (blanks);
    if (blank == std::string_view::npos)
        return { text, {} };
    return { text.substr (0, blank), trimmed (text.substr (blank + 1)) };
}

} // namespace

// For "lane  drums on" this gives word1 "lane", rest1 "drums on", word2 "drums" and rest2 "on".
// Missing parts come out as empty strings.
ScriptWords splitScriptLine (std::string_view line)
{
    ScriptWords words;
    const auto whole = trimmed (line);
    const auto [word1, rest1] = firstWord (whole);
    const auto [word2, rest2] = firstWord (rest1);
    words.line = std::string (whole);
    words.word1 = std::string (word1);
    words.rest1 = std::string (rest1);
    words.word2 = std::string (word2);
    words.rest2 = std::string (rest2);
    return words;
}

std::vector<std::string> scriptTokens (std::string_view text)
{
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while ((at = text.find_first_not_of (blanks, at)) != std::string_view::npos)
    {
        // The last token has no blank after it; the search then gives npos, which min turns into
        // the end of the text.
        const auto end = std::min (text.find_first_of (blanks, at), text.size());
        tokens.emplace_back (text.substr (at, end - at));
        at = end;
    }
    return tokens;
}

std::optional<double> readScriptNumber (std::string_view text)
{
    // The reader's own refusal text is dropped; callers only learn that there is no number.
    std::string refusal;
    double value = 0.0;
    if (! Processor::readNumberWord (refusal, std::string (text), value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> readScriptWhole (std::string_view text)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';

    // Gathered as a magnitude that may reach 2^63, the size of the most negative number.
    constexpr auto limit = static_cast<std::uint64_t> (std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        const auto digit = static_cast<std::uint64_t> (text[at] - '0');
        // Tested before multiplying, so the magnitude never wraps or passes the limit: after
        // 922337203685477580 a digit 8 is accepted and gives 2^63, while a 9 is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    // The most negative number has no positive counterpart in 64 bits, so it is returned directly
    // instead of being negated.
    if (negative)
        return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t> (magnitude);
    if (magnitude == limit)
        return std::nullopt;
    return static_cast<std::int64_t> (magnitude);
}

std::string notANumber (std::string_view text)
{
    return "'" + std::string (text) + "' is not a number";
}

} // namespace vm_app
