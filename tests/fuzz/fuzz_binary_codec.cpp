// The binary-in-JSON codec: the input as a field's text, as a gzip stream and as bytes to
// encode. What decodes encodes again to what decodes the same; a kept text is given back as
// it was; whatever is encoded decodes back.

#include "core/codec/base64.h"
#include "core/codec/binary_field.h"
#include "core/codec/gzip.h"
#include "tests/fuzz/fuzz_support.h"

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using velmora_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = velmora_fuzz::text_of (data, size);
    const std::vector<std::uint8_t> raw (data, data + size);

    try
    {
        const auto bytes = velmora::decode_binary_text (text);
        const velmora::BinaryField kept { bytes, std::string (text) };
        require (velmora::encode_binary_text (kept) == text, "a kept text is not given back as it was");
        const velmora::BinaryField made { bytes, std::nullopt };
        require (velmora::decode_binary_text (velmora::encode_binary_text (made)) == bytes,
                 "the encoding of decoded bytes decodes to other bytes");
    }
    catch (const std::runtime_error&)
    {
    }

    try
    {
        (void) velmora::gzip_decompress (std::span<const std::uint8_t> (raw));
    }
    catch (const std::runtime_error&)
    {
    }

    require (velmora::base64_decode (velmora::base64_encode (raw)) == raw, "base64 does not give the bytes back");
    require (velmora::gzip_decompress (velmora::encode_binary (raw)) == raw, "gzip does not give the bytes back");
    return 0;
}
