/*
 * Joins the base64 and gzip steps for binary fields, decoding in one order and encoding in the
 * reverse.
 */
#include "core/codec/binary_field.h"

#include "core/codec/base64.h"
#include "core/codec/gzip.h"

namespace velmora
{

std::vector<std::uint8_t> decode_binary_text (std::string_view text)
{
    return gzip_decompress (base64_decode (text));
}

std::vector<std::uint8_t> decode_binary_text (std::string_view text, std::size_t limit)
{
    return gunzip (base64_decode (text), limit);
}

std::string encode_binary_text (const BinaryField& field)
{
    // Compressing again could give different text for the same bytes, so kept text wins.
    if (field.text)
        return *field.text;
    return base64_encode (encode_binary (field.bytes));
}

} // namespace velmora
