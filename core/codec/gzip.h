#pragma once

// gzip streams of the document's binary fields and of the saved plug-in state.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace velmora
{

/** The most bytes gzip_decompress gives back, over all members together: 256 MiB. The largest
    real array (a per-frame evidence field of a two-hour song) is a few MB, so this leaves a
    wide margin while a small crafted stream (deflate packs about 1000:1) cannot exhaust
    memory. */
inline constexpr std::size_t gzip_output_limit = std::size_t (256) << 20;

/** The joined output of the one or more gzip members in bytes; zero bytes after a member are
    passed over, and an empty input gives no bytes. Each member's CRC-32 and length are checked.
    @throws std::runtime_error with "Not a gzipped file (b'..')", "Compressed file ended before
    the end-of-stream marker was reached", "Unknown compression method", "the decompressor
    could not be started", "Error N while decompressing data" (with ": " and a reason when there
    is one), "CRC check failed", "Incorrect length of data produced", or, past
    gzip_output_limit, a sentence saying the data is too large. The output buffer never grows
    past gzip_output_limit; a single member's trailer sets its size at the start. */
[[nodiscard]] std::vector<std::uint8_t> gzip_decompress (std::span<const std::uint8_t> bytes);

/** The refusal of gunzip when the output would pass its limit. */
class GzipLimitError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** The same as gzip_decompress with a lower limit, for the saved plug-in state, whose records
    no real map fills beyond a few MiB. Inflating stops at the first byte past limit (never
    more than gzip_output_limit), so a small crafted stream costs no more than limit.
    @throws GzipLimitError past the limit, else as gzip_decompress. */
[[nodiscard]] std::vector<std::uint8_t> gunzip (std::span<const std::uint8_t> bytes, std::size_t limit);

/** One gzip member of bytes: the header 1F 8B 08 00 00 00 00 00 02 FF, raw deflate at level 9
    (window bits 15, memory level 8, default strategy), the CRC-32 and the length modulo 2^32,
    both little-endian. The same bytes always give the same stream with the same zlib. Another
    level (1 to 9) trades size for time where a stream is made often; its header's ninth byte
    is 04 at level 1 and 00 at levels 2 to 8.
    @throws std::runtime_error "encode_binary: the compressor could not be started." (also for
    a level outside 1 to 9) or "encode_binary: the compressor failed.". */
[[nodiscard]] std::vector<std::uint8_t> encode_binary (std::span<const std::uint8_t> bytes, int level = 9);

} // namespace velmora
