/*
 * Checks that base64 text of gzip data survives a read and a write unchanged when the text is kept
 * beside the bytes, and that bytes without such a text are encoded afresh. The last test feeds bad
 * texts through refusal_of to show that the messages of the base64 and gzip layers reach the
 * caller as they were.
 */
#include "core/codec/binary_field.h"

#include "core/codec/base64.h"
#include "core/codec/gzip.h"
#include "tests/core/codec/gzip_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{

using codec_test::Bytes;

std::string refusal_of (std::string_view text)
{
    try
    {
        (void) velmora::decode_binary_text (text);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "(accepted)";
}

TEST (BinaryField, KeepsTheTextItWasReadFrom)
{
    // A text another compressor made (level 1, a file name in the header): not what encode_binary
    // would write, yet it must come back unchanged.
    const Bytes bytes { 1, 2, 3, 4, 5, 250, 251, 252 };
    // Flag byte 0x08 announces a file name, so "ev" and its closing zero follow the ten fixed
    // bytes.
    const Bytes named_header { 0x1f, 0x8b, 0x08, 0x08, 1, 2, 3, 4, 0x04, 0x03, 'e', 'v', 0 };
    const auto foreign = velmora::base64_encode (
        codec_test::gzip_member (named_header, codec_test::deflate_repeated (bytes, 1, 1)));
    // If both texts were equal, the last check would also pass for an encoder that ignores the
    // kept text.
    ASSERT_NE (foreign, velmora::base64_encode (velmora::encode_binary (bytes)));

    const velmora::BinaryField field { velmora::decode_binary_text (foreign), foreign };
    EXPECT_EQ (field.bytes, bytes);
    EXPECT_EQ (velmora::encode_binary_text (field), foreign);
}

TEST (BinaryField, WithoutTextEncodesItsBytes)
{
    const velmora::BinaryField field { Bytes { 9, 8, 7, 0, 0, 0 }, std::nullopt };
    const auto text = velmora::encode_binary_text (field);
    EXPECT_EQ (text, velmora::base64_encode (velmora::encode_binary (field.bytes)));
    EXPECT_EQ (velmora::decode_binary_text (text), field.bytes);
    EXPECT_EQ (velmora::encode_binary_text (field), text) << "reproducible";
}

TEST (BinaryField, DecodingPassesRefusalsThrough)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* message;
    };
    // "Q" fails in the base64 layer, the zip bytes are sound base64 but no gzip, and empty text
    // decodes to an empty stream, which is accepted.
    const Case cases[] = {
        { "bad base64", "Q", "Invalid base64-encoded string: number of data characters (1) cannot be 1 more than a multiple of 4" },
        { "base64 of a zip", velmora::base64_encode (Bytes { 'P', 'K', 3, 4 }), "Not a gzipped file (b'PK')" },
        { "empty text", "", "(accepted)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of (c.text), c.message) << c.name;
}

} // namespace
