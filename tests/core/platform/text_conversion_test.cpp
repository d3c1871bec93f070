/*
 * Checks the strict conversion between UTF-8 and UTF-16. Valid text must survive in both
 * directions, and malformed input must raise a std::system_error instead of being patched with
 * replacement characters. The tables sit on the edges of the encodings, where a loose decoder
 * would still give a result.
 */
#include "core/platform/text_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace
{

struct RoundTrip
{
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST (TextConversion, ValidTextConvertsBothWays)
{
    // U+1F600 shows the pair: less 0x10000 it leaves 0xF600, whose upper ten bits give D83D and
    // lower ten DE00. The last row passes its length, since a plain literal would end at the zero.
    const RoundTrip cases[] = {
        { "empty", "", u"" },
        { "ascii", "song.wav", u"song.wav" },
        { "two bytes", "caf\xC3\xA9", u"caf\u00E9" },
        { "three bytes", "\xE2\x82\xAC", u"\u20AC" },
        { "just below the surrogates", "\xED\x9F\xBF", u"\uD7FF" },
        { "surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600" },
        { "highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF" },
        { "nul inside", std::string ("a\0b", 3), std::u16string (u"a\0b", 3) },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (velmora::to_wide (c.utf8), c.utf16) << c.name;
        EXPECT_EQ (velmora::to_utf8 (c.utf16), c.utf8) << c.name;
    }
}

struct BadUtf8
{
    const char* name;
    std::string bytes;
};

TEST (TextConversion, InvalidUtf8IsRefusedNotReplaced)
{
    // Decoded by their bits alone, both overlong rows would give 2F, a slash, and the surrogate
    // row D800.
    const BadUtf8 cases[] = {
        { "C3 28", "\xC3\x28" },
        { "lone continuation", "\x80" },
        { "overlong two-byte", "\xC0\xAF" },
        { "overlong three-byte", "\xE0\x80\xAF" },
        { "surrogate", "\xED\xA0\x80" },
        { "above U+10FFFF", "\xF4\x90\x80\x80" },
        { "F5 lead", "\xF5\x80\x80\x80" },
        { "cut short at the end", "ok\xF0\x9F\x98" },
    };
    for (const auto& c : cases)
    {
        try
        {
            (void) velmora::to_wide (c.bytes);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const std::system_error& e)
        {
            // Comparing with std::errc goes through an error condition, so the number alone does
            // not decide.
            EXPECT_EQ (e.code(), std::errc::illegal_byte_sequence) << c.name;
        }
    }
}

struct BadUtf16
{
    const char* name;
    std::u16string units;
};

TEST (TextConversion, UnpairedSurrogatesAreRefused)
{
    const BadUtf16 cases[] = {
        { "lone high surrogate", std::u16string (1, char16_t (0xD83D)) },
        { "lone low surrogate", std::u16string (1, char16_t (0xDE00)) },
        { "high then a letter", std::u16string { char16_t (0xD83D), u'A' } },
        { "pair reversed", std::u16string { char16_t (0xDE00), char16_t (0xD83D) } },
    };
    for (const auto& c : cases)
    {
        try
        {
            (void) velmora::to_utf8 (c.units);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const std::system_error& e)
        {
            EXPECT_EQ (e.code(), std::errc::illegal_byte_sequence) << c.name;
        }
    }
}

TEST (TextConversion, PathNamesMustBeUtf8)
{
    // A Linux path holds raw bytes, so building one from a bad name succeeds and the conversion
    // has to refuse it.
    EXPECT_EQ (velmora::to_utf8 (std::filesystem::path ("/music/caf\xC3\xA9.wav")), "/music/caf\xC3\xA9.wav");
    EXPECT_THROW ((void) velmora::to_utf8 (std::filesystem::path ("/music/caf\xE9.wav")), std::system_error);
}

} // namespace
