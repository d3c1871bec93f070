#include "core/codec/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<std::uint8_t>;

std::string refusal_of (std::string_view text)
{
    try
    {
        (void) velmora::base64_decode (text);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "(accepted)";
}

TEST (Base64Decode, AcceptsStrictText)
{
    struct Case
    {
        const char* name;
        std::string text;
        Bytes bytes;
    };
    const Case cases[] = {
        { "empty", "", {} },
        { "one byte, two pads", "QQ==", { 0x41 } },
        { "two bytes, one pad", "QUI=", { 0x41, 0x42 } },
        { "one whole group", "QUJD", { 0x41, 0x42, 0x43 } },
        { "two groups, padded", "QUJDRA==", { 0x41, 0x42, 0x43, 0x44 } },
        { "every bit set", "////", { 0xff, 0xff, 0xff } },
        { "plus and slash", "+/+/", { 0xfb, 0xff, 0xbf } },
        { "pad at first place of a group is passed over", "QUJD=", { 0x41, 0x42, 0x43 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::base64_decode (c.text), c.bytes) << c.name;
}

TEST (Base64Decode, RefusesWithFixedTexts)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        { "non-ASCII byte", "QQ\xc3\xa9=", "string argument should contain only ASCII characters" },
        { "non-ASCII wins over leading pad", "=\x80", "string argument should contain only ASCII characters" },
        { "non-ASCII wins over a blank before it", " QQ==\xff", "string argument should contain only ASCII characters" },
        { "leading pad", "=QQ==", "Leading padding not allowed" },
        { "blank", "QQ ==", "Only base64 data is allowed" },
        { "line feed", "QUJD\nQUJD", "Only base64 data is allowed" },
        { "url-safe minus", "QU-D", "Only base64 data is allowed" },
        { "url-safe underscore", "QU_D", "Only base64 data is allowed" },
        { "data after a pad", "Q=Q=", "Discontinuous padding not allowed" },
        { "data after a pad of a full group", "QQ=A", "Discontinuous padding not allowed" },
        { "second padded group", "QQ==QQ==", "Excess data after padding" },
        { "pad after a complete padding", "QUI==", "Excess data after padding" },
        { "one character", "Q", "Invalid base64-encoded string: number of data characters (1) cannot be 1 more than a multiple of 4" },
        { "five characters", "QUJDQ", "Invalid base64-encoded string: number of data characters (5) cannot be 1 more than a multiple of 4" },
        { "nine characters", "QUJDQUJDQ", "Invalid base64-encoded string: number of data characters (9) cannot be 1 more than a multiple of 4" },
        { "five characters then a pad", "QUJDQ=", "Invalid base64-encoded string: number of data characters (5) cannot be 1 more than a multiple of 4" },
        { "two characters", "QQ", "Incorrect padding" },
        { "two characters, one pad", "QQ=", "Incorrect padding" },
        { "three characters", "QUI", "Incorrect padding" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of (c.text), c.message) << c.name;
}

TEST (Base64Encode, PadsTheLastGroup)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* text;
    };
    const Case cases[] = {
        { "no bytes", {}, "" },
        { "one byte", { 0x41 }, "QQ==" },
        { "two bytes", { 0x41, 0x42 }, "QUI=" },
        { "three bytes", { 0x41, 0x42, 0x43 }, "QUJD" },
        { "high bits", { 0xfb, 0xff, 0xbf }, "+/+/" },
        { "zero bytes", { 0, 0, 0, 0 }, "AAAAAA==" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::base64_encode (c.bytes), c.text) << c.name;
}

TEST (Base64, RoundTripsEveryLength)
{
    std::mt19937 random (11);
    for (std::size_t size = 0; size < 70; ++size)
    {
        Bytes bytes (size);
        for (auto& b : bytes)
            b = std::uint8_t (random());
        const auto text = velmora::base64_encode (bytes);
        EXPECT_EQ (text.size(), (size + 2) / 3 * 4) << "size " << size;
        EXPECT_EQ (velmora::base64_decode (text), bytes) << "size " << size;
    }
}

} // namespace
