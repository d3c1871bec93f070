#pragma once

// A byte array of the document: in the JSON text, a string holding base64 of a gzip stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

/** One byte-array field of a document record. A field read from a document keeps the base64
    text it was read from, so an unchanged field is written back exactly as it was found; whoever
    changes bytes must reset text. A field the program makes has no text. */
struct BinaryField
{
    std::vector<std::uint8_t> bytes;    ///< the decoded bytes
    std::optional<std::string> text;    ///< the base64 text they were read from, if any
};

/** base64_decode, then gzip_decompress; their refusals (std::runtime_error) pass through
    unchanged. */
[[nodiscard]] std::vector<std::uint8_t> decode_binary_text (std::string_view text);

/** As above, unpacking no further than limit bytes: for a field whose length is known before
    it is unpacked. @throws GzipLimitError at the first byte past limit, else as above. */
[[nodiscard]] std::vector<std::uint8_t> decode_binary_text (std::string_view text, std::size_t limit);

/** The field's text when it has one, unchanged; otherwise base64_encode of encode_binary of its
    bytes.
    @throws std::runtime_error from encode_binary. */
[[nodiscard]] std::string encode_binary_text (const BinaryField& field);

} // namespace velmora
