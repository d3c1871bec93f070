/*
 * Builds a printable, quoted form of raw bytes in one pass, after choosing the quote that needs
 * the least escaping.
 */
#include "core/codec/bytes_repr.h"

#include <algorithm>

namespace velmora
{

std::string bytes_repr (std::span<const std::uint8_t> bytes)
{
    const auto holds = [&] (char c) { return std::find (bytes.begin(), bytes.end(), std::uint8_t (c)) != bytes.end(); };
    // Bytes holding both kinds of quote get the single one, with each ' inside escaped and each "
    // left as it is.
    const char quote = holds ('\'') && ! holds ('"') ? '"' : '\'';

    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "b";
    text.push_back (quote);
    for (const auto b : bytes)
    {
        if (b == std::uint8_t (quote) || b == '\\')
        {
            text.push_back ('\\');
            text.push_back (char (b));
        }
        else if (b == '\t')
            text += "\\t";
        else if (b == '\n')
            text += "\\n";
        else if (b == '\r')
            text += "\\r";
        else if (b < 0x20 || b > 0x7e)
        {
            // Always two digits, so 0x07 becomes \x07 and a digit that follows stays separate.
            text += "\\x";
            text.push_back (hex[b >> 4]);
            text.push_back (hex[b & 0x0f]);
        }
        else
            text.push_back (char (b));
    }
    text.push_back (quote);
    return text;
}

} // namespace velmora
