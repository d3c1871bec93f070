/*
 * Converts between bytes and base64 text, both ways through one alphabet. Decoding looks each
 * character up in a table inverted from it at compile time and builds bytes as characters arrive,
 * refusing the text at the first broken rule. Encoding takes three bytes at a time and pads what
 * is left.
 */
#include "core/codec/base64.h"

#include <array>
#include <stdexcept>

namespace velmora
{

namespace
{

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> make_values()
{
    std::array<std::int8_t, 256> values {};
    // -1 marks every character outside the alphabet, '=' included, which the decoder handles
    // before the lookup.
    values.fill (-1);
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char> (alphabet[i])] = static_cast<std::int8_t> (i);
    return values;
}

constexpr auto values = make_values();

[[noreturn]] void refuse (const std::string& message)
{
    throw std::runtime_error (message);
}

} // namespace

std::vector<std::uint8_t> base64_decode (std::string_view text)
{
    // A separate pass, so this refusal comes before any other, wherever the character stands.
    for (const char c : text)
        if (static_cast<unsigned char> (c) >= 0x80)
            refuse ("string argument should contain only ASCII characters");

    std::vector<std::uint8_t> bytes;
    if (text.empty())
        return bytes;
    if (text.front() == '=')
        refuse ("Leading padding not allowed");

    bytes.reserve (text.size() / 4 * 3 + 2);
    int q = 0;              // data characters in the current group of four
    int pads = 0;           // pads counted since the last data character
    bool padding = false;   // any '=' met so far
    unsigned carry = 0;     // bits of the current group not yet in a byte

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '=')
        {
            padding = true;
            // pads only grows once the group has two data characters. "QQ==" reaches 2 + 2 and
            // "QUI=" 3 + 1, which ends the text; in "QUJD=" q is 0, so the pad is passed over and
            // three bytes come back.
            if (q >= 2 && q + ++pads == 4)
            {
                if (i + 1 < text.size())
                    refuse ("Excess data after padding");
                return bytes;
            }
            continue;
        }

        const int value = values[static_cast<unsigned char> (c)];
        if (value < 0)
            refuse ("Only base64 data is allowed");
        if (padding)
            refuse ("Discontinuous padding not allowed");

        const auto v = static_cast<unsigned> (value);
        // Each character brings six bits; carry keeps those that do not fill a byte yet. "QUI="
        // has values 16, 20, 8: 16 * 4 + 1 = 65 with carry 4, then 4 * 16 + 2 = 66, giving "AB".
        switch (q)
        {
            case 0: carry = v; break;
            case 1: bytes.push_back (std::uint8_t ((carry << 2) | (v >> 4))); carry = v & 0x0fu; break;
            case 2: bytes.push_back (std::uint8_t ((carry << 4) | (v >> 2))); carry = v & 0x03u; break;
            default: bytes.push_back (std::uint8_t ((carry << 6) | v)); break;
        }
        q = (q + 1) % 4;
    }

    // Six bits cannot make a byte. Only whole groups have produced bytes here, so their count
    // gives back the characters: "QUJDR" has 3 bytes, so N is 5.
    if (q == 1)
        refuse ("Invalid base64-encoded string: number of data characters (" + std::to_string (bytes.size() / 3 * 4 + 1)
                + ") cannot be 1 more than a multiple of 4");
    if (q != 0)
        refuse ("Incorrect padding");
    return bytes;
}

std::string base64_encode (std::span<const std::uint8_t> bytes)
{
    std::string text;
    text.reserve ((bytes.size() + 2) / 3 * 4);

    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3)
    {
        const unsigned group = (unsigned (bytes[i]) << 16) | (unsigned (bytes[i + 1]) << 8) | bytes[i + 2];
        text.push_back (alphabet[(group >> 18) & 63u]);
        text.push_back (alphabet[(group >> 12) & 63u]);
        text.push_back (alphabet[(group >> 6) & 63u]);
        text.push_back (alphabet[group & 63u]);
    }

    // The missing bytes count as zero bits: the single byte 0x41 gives 16, 16 and two pads,
    // "QQ==".
    if (const auto left = bytes.size() - i; left > 0)
    {
        const unsigned group = (unsigned (bytes[i]) << 16) | (left == 2 ? unsigned (bytes[i + 1]) << 8 : 0u);
        text.push_back (alphabet[(group >> 18) & 63u]);
        text.push_back (alphabet[(group >> 12) & 63u]);
        text.push_back (left == 2 ? alphabet[(group >> 6) & 63u] : '=');
        text.push_back ('=');
    }
    return text;
}

} // namespace velmora
