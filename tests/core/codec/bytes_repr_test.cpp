/*
 * Checks how bytes are written as a Python bytes literal, by comparing bytes_repr with a table of
 * expected texts.
 */
#include "core/codec/bytes_repr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST (BytesRepr, QuotesAndEscapes)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    // The outer quote turns to " when the bytes hold ' and no "; with both present it stays ' and
    // the inner ' is escaped. Blank (0x20) and tilde (0x7e) are the ends of the printable range,
    // and 0x7f just past it is escaped.
    const Case cases[] = {
        { "empty", {}, "b''" },
        { "printable", { 'P', 'K' }, "b'PK'" },
        { "zero byte", { 0x00 }, "b'\\x00'" },
        { "gzip magic", { 0x1f, 0x8b }, "b'\\x1f\\x8b'" },
        { "tab, line feed, return", { '\t', '\n', '\r' }, "b'\\t\\n\\r'" },
        { "delete and high byte", { 0x7f, 0xff }, "b'\\x7f\\xff'" },
        { "apostrophe alone switches the quote", { '\'' }, "b\"'\"" },
        { "both quotes keep the apostrophe", { '\'', '"' }, "b'\\'\"'" },
        { "quotation mark alone", { '"' }, "b'\"'" },
        { "backslash", { '\\' }, "b'\\\\'" },
        { "blank and tilde", { ' ', '~' }, "b' ~'" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::bytes_repr (c.bytes), c.text) << c.name;
}

} // namespace
