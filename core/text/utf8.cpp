/*
 * Checks, measures, cuts and repairs UTF-8 held as raw bytes. is_valid_utf8 decodes each sequence
 * and tests the resulting value, while make_valid_utf8 relies on valid_sequence_at, which tests
 * byte ranges so that it also learns how far a bad sequence reaches. Both accept the same
 * sequences, so a change to one has to be matched in the other. utf8_length and utf8_prefix only
 * tell continuation bytes from the rest and validate nothing.
 */
#include "core/text/utf8.h"

namespace velmora
{

bool is_valid_utf8 (std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;

    // The bound is tested before the byte is read, so a sequence cut short at the end fails like
    // one with a wrong byte.
    const auto is_cont = [&] (std::size_t k) { return k < n && (p[k] & 0xC0u) == 0x80u; };

    while (i < n)
    {
        const unsigned b = p[i];
        if (b < 0x80u)
        {
            ++i;
            continue;
        }

        std::size_t extra = 0;
        std::uint32_t cp = 0;
        std::uint32_t min = 0;
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF; these and
        // stray continuation bytes are refused.
        if (b >= 0xC2u && b <= 0xDFu)      { extra = 1; cp = b & 0x1Fu; min = 0x80u; }
        else if (b >= 0xE0u && b <= 0xEFu) { extra = 2; cp = b & 0x0Fu; min = 0x800u; }
        else if (b >= 0xF0u && b <= 0xF4u) { extra = 3; cp = b & 0x07u; min = 0x10000u; }
        else
            return false;

        for (std::size_t k = 1; k <= extra; ++k)
        {
            if (! is_cont (i + k))
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }

        // E0 80 80 decodes to 0, below its min of 0x800, and is refused as overlong; ED A0 80
        // decodes to the surrogate 0xD800.
        if (cp < min || cp > 0x10FFFFu || (cp >= 0xD800u && cp <= 0xDFFFu))
            return false;

        i += extra + 1;
    }
    return true;
}

std::uint64_t utf8_length (std::string_view bytes) noexcept
{
    std::uint64_t count = 0;
    for (const char c : bytes)
        if ((static_cast<unsigned char> (c) & 0xC0u) != 0x80u)
            ++count;
    return count;
}

std::string_view utf8_prefix (std::string_view bytes, std::size_t max_bytes) noexcept
{
    if (bytes.size() <= max_bytes)
        return bytes;
    // A code point is at most four bytes, so at most three continuation bytes are stepped over.
    std::size_t cut = max_bytes;
    // bytes[cut] is the first byte left out; if it is a continuation byte, the cut splits a code
    // point. For "a" followed by E2 82 AC and a maximum of 3, cut moves from 3 to 1 and only "a"
    // remains.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char> (bytes[cut]) & 0xC0u) == 0x80u; ++back)
        --cut;
    return bytes.substr (0, cut);
}

namespace
{

// The length of the valid sequence at i, or 0 with `consumed` set to the bytes of its maximal
// invalid subpart (at least 1). The second byte's range depends on the lead byte, which keeps
// out overlong forms, surrogates and code points above U+10FFFF.
std::size_t valid_sequence_at (const unsigned char* p, std::size_t n, std::size_t i, std::size_t& consumed) noexcept
{
    const unsigned b = p[i];
    consumed = 1;
    if (b < 0x80u)
        return 1;

    std::size_t length = 0;
    unsigned low = 0x80u;
    unsigned high = 0xBFu;
    // E0 and ED must be tested before the wider E1 to EF range, which would otherwise give ED the
    // full second-byte range and let surrogates through.
    if (b >= 0xC2u && b <= 0xDFu)      length = 2;
    else if (b == 0xE0u)               { length = 3; low = 0xA0u; }
    else if (b == 0xEDu)               { length = 3; high = 0x9Fu; }
    else if (b >= 0xE1u && b <= 0xEFu) length = 3;
    else if (b == 0xF0u)               { length = 4; low = 0x90u; }
    else if (b >= 0xF1u && b <= 0xF3u) length = 4;
    else if (b == 0xF4u)               { length = 4; high = 0x8Fu; }
    else
        return 0;

    for (std::size_t k = 1; k < length; ++k)
    {
        if (i + k >= n)
            return 0;
        const unsigned c = p[i + k];
        const bool fits = k == 1 ? (c >= low && c <= high) : (c >= 0x80u && c <= 0xBFu);
        if (! fits)
            return 0;
        // Grows only after a byte fits, so the byte that breaks a sequence is not swallowed: E2 82
        // 41 leaves consumed at 2, and 41 is read next as a letter.
        consumed = k + 1;
    }
    return length;
}

} // namespace

std::string make_valid_utf8 (std::string_view bytes)
{
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
    const std::size_t n = bytes.size();
    std::string out;
    // Only a starting size: a single bad byte becomes three, so the result can outgrow n.
    out.reserve (n);
    std::size_t i = 0;
    while (i < n)
    {
        std::size_t consumed = 1;
        if (const std::size_t length = valid_sequence_at (p, n, i, consumed); length > 0)
        {
            out.append (bytes.substr (i, length));
            i += length;
        }
        else
        {
            out.append (replacement);
            // consumed is at least 1, which keeps the loop moving forward on bad input.
            i += consumed;
        }
    }
    return out;
}

} // namespace velmora
