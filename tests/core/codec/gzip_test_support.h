#pragma once

// gzip members built straight with zlib, independently of encode_binary, so the decoder meets
// streams our own compressor never makes (other levels, header fields, huge outputs).

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace codec_test
{

using Bytes = std::vector<std::uint8_t>;

inline void append_le32 (Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (std::uint8_t (value >> (8 * i)));
}

/** Raw deflate of repeats copies of piece at the given level, with the CRC-32 and length of
    the whole. The piece is compressed once, ending in a full flush so that its blocks refer to
    nothing before them, and its compressed bytes are repeated: a huge output costs little. */
struct Deflated
{
    Bytes data;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
};

inline Bytes run_deflate (z_stream& s, const Bytes& input, int flush)
{
    Bytes out;
    std::uint8_t block[1 << 16];
    s.next_in = const_cast<Bytef*> (input.data());
    s.avail_in = uInt (input.size());
    for (;;)
    {
        s.next_out = block;
        s.avail_out = sizeof block;
        const int rc = deflate (&s, flush);
        out.insert (out.end(), block, block + (sizeof block - s.avail_out));
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error ("test deflate failed");
        if (flush == Z_FINISH ? rc == Z_STREAM_END : s.avail_out != 0)
            return out;
    }
}

inline Deflated deflate_repeated (const Bytes& piece, std::size_t repeats, int level)
{
    z_stream s {};
    if (deflateInit2 (&s, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error ("test deflate could not start");
    const auto body = run_deflate (s, piece, Z_FULL_FLUSH);
    const auto tail = run_deflate (s, {}, Z_FINISH);
    deflateEnd (&s);

    Deflated result;
    const auto piece_crc = crc32_z (0, piece.data(), piece.size());
    uLong crc = crc32_z (0, nullptr, 0);
    for (std::size_t i = 0; i < repeats; ++i)
    {
        result.data.insert (result.data.end(), body.begin(), body.end());
        crc = crc32_combine (crc, piece_crc, z_off_t (piece.size()));
        result.size += piece.size();
    }
    result.data.insert (result.data.end(), tail.begin(), tail.end());
    result.crc = std::uint32_t (crc);
    return result;
}

/** A whole gzip member: the header given (at least the ten fixed bytes, plus any optional
    fields its flags announce), the deflate data and the trailer. */
inline Bytes gzip_member (const Bytes& header, const Deflated& deflated)
{
    Bytes out = header;
    out.insert (out.end(), deflated.data.begin(), deflated.data.end());
    append_le32 (out, deflated.crc);
    append_le32 (out, std::uint32_t (deflated.size));
    return out;
}

inline const Bytes plain_header { 0x1f, 0x8b, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x03 };

inline Bytes gzip_member (const Bytes& bytes, int level = 6)
{
    return gzip_member (plain_header, deflate_repeated (bytes, 1, level));
}

} // namespace codec_test
