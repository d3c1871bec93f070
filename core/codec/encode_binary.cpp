#include "core/codec/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>

namespace velmora
{

namespace
{

constexpr std::size_t output_block = 64 * 1024;
constexpr std::size_t max_piece = UINT_MAX;

// Modification time 0 and no name keep the stream a function of the bytes alone; byte 8 says
// how hard the compressor tried (2 at level 9, 4 at level 1, else 0).
constexpr std::array<std::uint8_t, 10> header { 0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff };

class Deflater
{
public:
    explicit Deflater (int level)
    {
        if (level < 1 || level > 9 || deflateInit2 (&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error ("encode_binary: the compressor could not be started.");
    }
    ~Deflater() { deflateEnd (&stream); }
    Deflater (const Deflater&) = delete;
    Deflater& operator= (const Deflater&) = delete;

    /** Runs deflate until it has taken all of avail_in (or, with Z_FINISH, ended the stream),
        appending its output to out. */
    void run (int flush, std::vector<std::uint8_t>& out)
    {
        for (;;)
        {
            const auto before = out.size();
            out.resize (before + output_block);
            stream.next_out = out.data() + before;
            stream.avail_out = uInt (output_block);
            const int rc = deflate (&stream, flush);
            out.resize (out.size() - stream.avail_out);

            if (rc == Z_STREAM_ERROR)   // the destructor releases the stream as this unwinds
                throw std::runtime_error ("encode_binary: the compressor failed.");
            if (flush == Z_FINISH ? rc == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0)
                return;
        }
    }

    z_stream stream {};
};

void append_le32 (std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (std::uint8_t (value >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> encode_binary (std::span<const std::uint8_t> bytes, int level)
{
    Deflater deflater (level);
    std::vector<std::uint8_t> out (header.begin(), header.end());
    out[8] = level == 9 ? 0x02 : level == 1 ? 0x04 : 0x00;

    uLong crc = crc32_z (0, nullptr, 0);
    for (std::size_t at = 0; at < bytes.size();)
    {
        const auto n = std::min (bytes.size() - at, max_piece);
        deflater.stream.next_in = const_cast<Bytef*> (bytes.data() + at);   // deflate does not write through next_in
        deflater.stream.avail_in = uInt (n);
        deflater.run (Z_NO_FLUSH, out);
        crc = crc32_z (crc, bytes.data() + at, n);
        at += n;
    }
    deflater.run (Z_FINISH, out);

    append_le32 (out, std::uint32_t (crc));
    append_le32 (out, std::uint32_t (bytes.size()));
    return out;
}

} // namespace velmora
