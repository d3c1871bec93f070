/*
 * Checks four UTF-8 helpers against byte strings written out as hex escapes: validation, code
 * point counting, cutting to a byte limit, and repair of malformed text. Most tests walk a table
 * of named cases, and the name is printed when a row fails. The cutting and repair tests also pass
 * their results back through is_valid_utf8, so they lean on the validity test above them holding.
 */
#include "core/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Utf8Case
{
    const char* name;
    std::string bytes;
    bool valid;
};

TEST (Utf8Validity, AcceptsWellFormedAndRefusesEveryMalformedShape)
{
    // The rows sit on the edges of the encoding. Surrogates would encode as ED A0 80 to ED BF BF,
    // so ED 9F BF and EE 80 80 are the nearest legal neighbours on either side. The literal "\xC3"
    // "a" is split because a hex escape would otherwise swallow the letter. The nul row gives its
    // length, since a plain literal would end at the nul.
    const Utf8Case cases[] = {
        { "empty", "", true },
        { "ascii", "abc", true },
        { "two bytes", "\xC3\xA9", true },
        { "three bytes", "\xE2\x82\xAC", true },
        { "four bytes", "\xF0\x9F\x98\x80", true },
        { "highest code point", "\xF4\x8F\xBF\xBF", true },
        { "just below the surrogates", "\xED\x9F\xBF", true },
        { "just above the surrogates", "\xEE\x80\x80", true },
        { "lone high surrogate", "\xED\xA0\x80", false },
        { "lone low surrogate", "\xED\xBF\xBF", false },
        { "surrogate read from an escape", "\xED\xA0\xBD", false },
        { "overlong two-byte", "\xC0\x80", false },
        { "overlong C1", "\xC1\xBF", false },
        { "overlong three-byte", "\xE0\x80\xAF", false },
        { "overlong four-byte", "\xF0\x8F\xBF\xBF", false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false },
        { "F5 lead", "\xF5\x80\x80\x80", false },
        { "FF byte", "\xFF", false },
        { "cut short at the end", "\xE2\x82", false },
        { "lone continuation", "\x80", false },
        { "continuation missing mid-text", "\xC3" "a", false },
        { "nul byte is fine", std::string ("a\0b", 3), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::is_valid_utf8 (c.bytes), c.valid) << c.name;
}

TEST (Utf8Length, CountsBytesThatStartACodePoint)
{
    // Continuation bytes add nothing to the count, so a, a four-byte letter and z give 3, while a
    // lone 80 gives 0.
    EXPECT_EQ (velmora::utf8_length (""), 0u);
    EXPECT_EQ (velmora::utf8_length ("\xC3\xA9"), 1u);
    EXPECT_EQ (velmora::utf8_length ("a\xF0\x9F\x98\x80z"), 3u);
    EXPECT_EQ (velmora::utf8_length ("\x80"), 0u);
}

} // namespace

namespace
{

TEST (Utf8Prefix, CutsBetweenCodePointsWithinTheByteLimit)
{
    struct Case { const char* name; std::string text; std::size_t max; std::string expected; };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    // With two three-byte letters and a limit of 4, the fourth byte would open the second letter,
    // so the cut falls back to 3. With a limit of 1 not even the first letter fits and the result
    // is empty.
    const Case cases[] = {
        { "short text whole", "abc", 40, "abc" },
        { "ascii cut exactly", "abcdef", 4, "abcd" },
        { "cut inside the first of two", euro + euro, 4, euro },
        { "cut one byte into a letter", euro + euro, 1, "" },
        { "cut on a boundary", euro + euro, 3, euro },
        { "four-byte letter kept out", "a\xF0\x9F\x8E\xB5", 4, "a" },
    };
    for (const auto& c : cases)
    {
        const auto cut = velmora::utf8_prefix (c.text, c.max);
        EXPECT_EQ (std::string (cut), c.expected) << c.name;
        EXPECT_TRUE (velmora::is_valid_utf8 (cut)) << c.name;
    }
}

TEST (Utf8Prefix, FortyBytesOfThreeByteLettersStayWellFormed)
{
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "\xE2\x82\xAC";
    // Thirteen letters take 39 bytes and a fourteenth would need 42, so the limit of 40 leaves one
    // byte unused.
    const auto cut = velmora::utf8_prefix (text, 40);
    EXPECT_EQ (cut.size(), 39u);
    EXPECT_TRUE (velmora::is_valid_utf8 (cut));
}

} // namespace

namespace
{

TEST (MakeValidUtf8, ReplacesEachMaximalInvalidSubpartWithOneReplacementCharacter)
{
    struct Case { const char* name; std::string bytes; std::string expected; };
    const std::string r = "\xEF\xBF\xBD";
    // A sequence that started correctly and was then cut short counts as one unit: E2 82 before an
    // ASCII letter gives one replacement and the letter survives. After ED only 80 to 9F may
    // follow, so ED A0 80 breaks at once and yields three replacements. F4 90 80 80 yields four
    // for the same reason.
    const Case cases[] = {
        { "valid text kept", "Caf\xC3\xA9 \xF0\x9F\x8E\xB5.wav", "Caf\xC3\xA9 \xF0\x9F\x8E\xB5.wav" },
        { "Latin-1 letter", "Caf\xE9.wav", "Caf" + r + ".wav" },
        { "two Latin-1 letters in a row", "\xE9\xE8", r + r },
        { "lone continuation bytes one each", "a\x80\x80z", "a" + r + r + "z" },
        { "three-byte start cut short by ASCII", "\xE2\x82" "a", r + "a" },
        { "four-byte start cut short at the end", "x\xF0\x9F\x8E", "x" + r },
        { "overlong lead alone", "\xC0\xAF", r + r },
        { "surrogate: lead then two strays", "\xED\xA0\x80", r + r + r },
        { "above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r },
        { "FF byte", "\xFF", r },
        { "empty", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto made = velmora::make_valid_utf8 (c.bytes);
        EXPECT_EQ (made, c.expected) << c.name;
        EXPECT_TRUE (velmora::is_valid_utf8 (made)) << c.name;
    }
}

} // namespace
