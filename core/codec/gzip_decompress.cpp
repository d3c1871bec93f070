#include "core/codec/gzip.h"

#include "core/codec/bytes_repr.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string>

namespace velmora
{

namespace
{

constexpr std::size_t output_block = 64 * 1024;
constexpr std::size_t max_piece = UINT_MAX;

constexpr const char* ended = "Compressed file ended before the end-of-stream marker was reached";

[[noreturn]] void refuse (const std::string& message)
{
    throw std::runtime_error (message);
}

class Inflater
{
public:
    Inflater()
    {
        if (inflateInit2 (&stream, -15) != Z_OK)
            refuse ("the decompressor could not be started");
    }
    ~Inflater() { inflateEnd (&stream); }
    Inflater (const Inflater&) = delete;
    Inflater& operator= (const Inflater&) = delete;

    z_stream stream {};
};

std::uint32_t read_le32 (const std::uint8_t* p)
{
    return std::uint32_t (p[0]) | std::uint32_t (p[1]) << 8 | std::uint32_t (p[2]) << 16 | std::uint32_t (p[3]) << 24;
}

std::string inflate_error (int code, const char* zlib_message)
{
    auto text = "Error " + std::to_string (code) + " while decompressing data";
    if (zlib_message != nullptr)
        text += std::string (": ") + zlib_message;
    else if (code == Z_STREAM_ERROR)
        text += ": inconsistent stream state";
    else if (code == Z_DATA_ERROR)
        text += ": invalid input data";
    return text;
}

/** Where the deflate data of the member at p begins, after its header. */
std::size_t skip_header (std::span<const std::uint8_t> in, std::size_t p)
{
    const auto left = in.size() - p;
    if (left < 2 || in[p] != 0x1f || in[p + 1] != 0x8b)
        refuse ("Not a gzipped file (" + bytes_repr (in.subspan (p, std::min<std::size_t> (left, 2))) + ")");
    if (left < 10)
        refuse (ended);
    if (in[p + 2] != 0x08)
        refuse ("Unknown compression method");

    const auto flags = in[p + 3];
    auto q = p + 10;
    if (flags & 0x04)
    {
        if (in.size() - q < 2)
            refuse (ended);
        const std::size_t extra = in[q] | std::size_t (in[q + 1]) << 8;
        q += 2;
        if (in.size() - q < extra)
            refuse (ended);
        q += extra;
    }
    for (const std::uint8_t text_flag : { std::uint8_t (0x08), std::uint8_t (0x10) })
        if (flags & text_flag)
        {
            while (q < in.size() && in[q] != 0)
                ++q;
            q = std::min (q + 1, in.size());
        }
    if (flags & 0x02)
    {
        if (in.size() - q < 2)
            refuse (ended);
        q += 2;
    }
    return q;
}

/** Grows out so that `more` bytes fit after its end. Doubling past the limit would ask for
    twice the limit just before a refusal (a 305 KB stream took 528 MB so), so the capacity
    goes up to the limit and no further. */
void make_room (std::vector<std::uint8_t>& out, std::size_t more, std::size_t limit)
{
    const auto wanted = out.size() + more;
    if (wanted <= out.capacity())
        return;
    out.reserve (std::min (limit, std::max (wanted, 2 * out.capacity())));
}

/** The size that the last member's trailer gives, as far as the limit and as far as deflate
    can expand the input (at most 1032 to 1): for the usual single member it is the whole
    output, so the buffer is made once. Only a guess: another member or padding may stand
    there, and bytes that are no gzip stream at all must not reserve much. */
std::size_t trailer_size (std::span<const std::uint8_t> in, std::size_t limit)
{
    if (in.size() < 18)
        return 0;
    const std::size_t most = std::min (limit, in.size() * 1032);
    return std::min<std::size_t> (read_le32 (in.data() + in.size() - 4), most);
}

/** Inflates the deflate data at q onto the end of out; returns where the data ended. Stops at
    the first byte past limit and calls past_limit, which throws. */
template <typename PastLimit>
std::size_t inflate_member (std::span<const std::uint8_t> in, std::size_t q, std::vector<std::uint8_t>& out,
                            std::size_t limit, PastLimit past_limit)
{
    Inflater inflater;
    auto& s = inflater.stream;
    s.next_in = const_cast<Bytef*> (in.data() + q);   // zlib does not write through next_in
    std::size_t unfed = in.size() - q;

    for (;;)
    {
        if (s.avail_in == 0 && unfed > 0)
        {
            s.avail_in = uInt (std::min (unfed, max_piece));
            unfed -= s.avail_in;
        }

        const auto before = out.size();
        int rc = Z_OK;
        if (before < limit)
        {
            const auto room = std::min (output_block, limit - before);
            make_room (out, room, limit);
            out.resize (before + room);
            s.next_out = out.data() + before;
            s.avail_out = uInt (room);
            rc = inflate (&s, Z_PARTIAL_FLUSH);
            out.resize (out.size() - s.avail_out);
        }
        else
        {
            // At the limit, one more byte is asked for elsewhere, so the buffer never grows past it.
            std::uint8_t spare = 0;
            s.next_out = &spare;
            s.avail_out = 1;
            rc = inflate (&s, Z_PARTIAL_FLUSH);
            if (s.avail_out == 0)
                past_limit();
        }

        if (rc == Z_STREAM_END)
            break;
        if (rc == Z_BUF_ERROR)
        {
            if (s.avail_in == 0 && unfed == 0)
                refuse (ended);
            continue;
        }
        if (rc != Z_OK)
            refuse (inflate_error (rc, s.msg));
    }
    return std::size_t (s.next_in - in.data());
}

/** The joined members of bytes, up to limit bytes in all. */
template <typename PastLimit>
std::vector<std::uint8_t> decompress (std::span<const std::uint8_t> bytes, std::size_t limit, PastLimit past_limit)
{
    std::vector<std::uint8_t> out;
    out.reserve (trailer_size (bytes, limit));
    std::size_t p = 0;
    while (p < bytes.size())
    {
        const auto member_start = out.size();
        const auto end = inflate_member (bytes, skip_header (bytes, p), out, limit, past_limit);

        if (bytes.size() - end < 8)
            refuse (ended);

        const auto member = std::span (out).subspan (member_start);
        if (crc32_z (0, member.data(), member.size()) != read_le32 (bytes.data() + end))
            refuse ("CRC check failed");
        if (std::uint32_t (member.size()) != read_le32 (bytes.data() + end + 4))
            refuse ("Incorrect length of data produced");

        p = end + 8;
        while (p < bytes.size() && bytes[p] == 0)
            ++p;
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> gzip_decompress (std::span<const std::uint8_t> bytes)
{
    return decompress (bytes, gzip_output_limit, []
                       { refuse ("The compressed data unpacks to more than 256 MiB, more than any real array holds."); });
}

std::vector<std::uint8_t> gunzip (std::span<const std::uint8_t> bytes, std::size_t limit)
{
    const auto most = std::min (limit, gzip_output_limit);
    return decompress (bytes, most, [most]
                       { throw GzipLimitError ("The compressed data unpacks to more than " + std::to_string (most) + " bytes."); });
}

} // namespace velmora
