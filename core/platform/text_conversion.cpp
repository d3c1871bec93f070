/*
 * Converts strictly between UTF-8 and UTF-16 and checks path text without changing it. One
 * decoder, which takes a single code point and moves the index past it, serves both to_wide and
 * the path check; the other direction joins surrogate pairs and appends the bytes. Invalid input
 * ends in an exception, so no partial result reaches the caller.
 */
#include "core/platform/text_conversion.h"

#include <cstdint>
#include <limits>
#include <system_error>

namespace velmora
{
namespace
{

// The same ceiling as the 32-bit counts of the Windows conversion calls, so a text that
// converts on one platform converts on the other.
constexpr std::size_t max_units = static_cast<std::size_t> (std::numeric_limits<std::int32_t>::max());

[[noreturn]] void refuse (const char* what)
{
    throw std::system_error (std::make_error_code (std::errc::illegal_byte_sequence), what);
}

void check_length (std::size_t size)
{
    if (size > max_units)
        throw std::system_error (std::make_error_code (std::errc::invalid_argument),
                                 "The text is too long to convert");
}

// Decodes one code point starting at `i`, or returns false for an invalid sequence.
bool decode_utf8 (std::string_view s, std::size_t& i, char32_t& out) noexcept
{
    const auto byte = [&] (std::size_t k) { return static_cast<unsigned char> (s[k]); };
    const unsigned b = byte (i);
    if (b < 0x80u)
    {
        out = b;
        ++i;
        return true;
    }

    std::size_t extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only begin overlong
    // forms, and 0xF5 upwards would pass U+10FFFF, so none of them may lead.
    if (b >= 0xC2u && b <= 0xDFu)      { extra = 1; cp = b & 0x1Fu; min = 0x80u; }
    else if (b >= 0xE0u && b <= 0xEFu) { extra = 2; cp = b & 0x0Fu; min = 0x800u; }
    else if (b >= 0xF0u && b <= 0xF4u) { extra = 3; cp = b & 0x07u; min = 0x10000u; }
    else
        return false;

    // Keeps the loop below inside the text: a final E2 82 has 2 bytes left and needs 2 more after
    // the first, so it is refused.
    if (s.size() - i <= extra)
        return false;
    for (std::size_t k = 1; k <= extra; ++k)
    {
        const unsigned c = byte (i + k);
        if ((c & 0xC0u) != 0x80u)
            return false;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // The minimum catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below
    // 0x800.
    if (cp < min || cp > 0x10FFFFu || (cp >= 0xD800u && cp <= 0xDFFFu))
        return false;

    // The index and the result change only on success.
    out = cp;
    i += extra + 1;
    return true;
}

void append_utf8 (std::string& out, char32_t cp)
{
    if (cp < 0x80u)
        out += static_cast<char> (cp);
    else if (cp < 0x800u)
    {
        out += static_cast<char> (0xC0u | (cp >> 6));
        out += static_cast<char> (0x80u | (cp & 0x3Fu));
    }
    else if (cp < 0x10000u)
    {
        out += static_cast<char> (0xE0u | (cp >> 12));
        out += static_cast<char> (0x80u | ((cp >> 6) & 0x3Fu));
        out += static_cast<char> (0x80u | (cp & 0x3Fu));
    }
    else
    {
        out += static_cast<char> (0xF0u | (cp >> 18));
        out += static_cast<char> (0x80u | ((cp >> 12) & 0x3Fu));
        out += static_cast<char> (0x80u | ((cp >> 6) & 0x3Fu));
        out += static_cast<char> (0x80u | (cp & 0x3Fu));
    }
}

} // namespace

std::u16string to_wide (std::string_view utf8)
{
    check_length (utf8.size());
    std::u16string out;
    // Enough for the whole result, since no sequence gives more UTF-16 units than it has bytes.
    out.reserve (utf8.size());
    std::size_t i = 0;
    while (i < utf8.size())
    {
        char32_t cp = 0;
        if (! decode_utf8 (utf8, i, cp))
            refuse ("The text is not valid UTF-8");
        if (cp < 0x10000u)
            out += static_cast<char16_t> (cp);
        else
        {
            // U+1F600 leaves 0xF600, whose upper ten bits give 0xD83D and lower ten 0xDE00.
            cp -= 0x10000u;
            out += static_cast<char16_t> (0xD800u + (cp >> 10));
            out += static_cast<char16_t> (0xDC00u + (cp & 0x3FFu));
        }
    }
    return out;
}

std::string to_utf8 (std::u16string_view utf16)
{
    check_length (utf16.size());
    std::string out;
    // Only a starting size, as one unit may need three bytes.
    out.reserve (utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i)
    {
        const char32_t unit = utf16[i];
        char32_t cp = unit;
        if (unit >= 0xD800u && unit <= 0xDBFFu)
        {
            // The bounds test must come first, because a high surrogate may be the last unit.
            if (i + 1 >= utf16.size() || utf16[i + 1] < 0xDC00u || utf16[i + 1] > 0xDFFFu)
                refuse ("The text is not valid UTF-16");
            cp = 0x10000u + ((unit - 0xD800u) << 10) + (static_cast<char32_t> (utf16[i + 1]) - 0xDC00u);
            // Skips the low surrogate just used, which would otherwise be refused as unpaired on
            // the next turn.
            ++i;
        }
        else if (unit >= 0xDC00u && unit <= 0xDFFFu)
            refuse ("The text is not valid UTF-16");
        append_utf8 (out, cp);
    }
    return out;
}

std::string path_text_as_utf8 (const std::filesystem::path& path)
{
    const std::string& text = path.native();
    // The decoded values are dropped; only the advance of the index and the refusal matter.
    std::size_t i = 0;
    while (i < text.size())
    {
        char32_t cp = 0;
        if (! decode_utf8 (text, i, cp))
            refuse ("The file name is not valid UTF-8");
    }
    return text;
}

} // namespace velmora
