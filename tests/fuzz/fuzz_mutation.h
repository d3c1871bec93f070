#pragma once

// Shared by the custom mutators of the targets whose input carries packed text: a map's JSON
// inside a gzip member, a byte array inside a base64 string of a gzip stream. libFuzzer's own
// mutations of the packed bytes are refused at the first CRC, so these unpack a part, change it
// with libFuzzer's mutations or by repeating a piece of it, and pack it again as the writer
// does, so that what changed reaches the readers behind the packing. A JSON text's values are
// changed by fuzz_json_values.h.

#include "core/codec/base64.h"
#include "core/codec/gzip.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <zlib.h>

extern "C" std::size_t LLVMFuzzerMutate (std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace velmora_fuzz
{

using Bytes = std::vector<std::uint8_t>;
using Random = std::minstd_rand;

/** A number from 0 to below count. */
inline std::size_t pick (Random& random, std::size_t count)
{
    return count == 0 ? 0 : static_cast<std::size_t> (random()) % count;
}

inline std::span<const std::uint8_t> bytesOf (std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*> (text.data()), text.size() };
}

inline std::string textOf (const Bytes& bytes)
{
    return { reinterpret_cast<const char*> (bytes.data()), bytes.size() };
}

/** A piece of a unit followed by copies more of itself. */
struct Repeat
{
    std::size_t begin = 0;
    std::size_t length = 0;
    std::size_t copies = 0;
};

/** A short piece of a unit of size bytes and how often to repeat it, from 256 times up to as
    often as fills limit (fewer are libFuzzer's own business); shrink (0 to 3) asks for fewer,
    after a packed result was too long. None when the unit cannot grow. */
inline std::optional<Repeat> pickRepeat (std::size_t size, Random& random, std::size_t limit, int shrink)
{
    if (size == 0 || size >= limit)
        return std::nullopt;
    Repeat repeat;
    repeat.begin = pick (random, size);
    repeat.length = 1 + pick (random, std::min<std::size_t> (16, size - repeat.begin));
    const auto bits = static_cast<std::size_t> (std::bit_width (limit));
    repeat.copies = (std::size_t (1) << (8 + pick (random, bits > 8 ? bits - 8 : 1))) >> (4 * shrink);
    repeat.copies = std::min (repeat.copies, (limit - size) / repeat.length);
    if (repeat.copies == 0)
        return std::nullopt;
    return repeat;
}

/** Calls add with the parts of unit after the repeat, in order, never more than about a MiB at
    once. */
template <typename Add>
void forEachRepeatedPart (const Bytes& unit, const Repeat& repeat, Add&& add)
{
    const auto end = repeat.begin + repeat.length;
    add (std::span (unit).first (end));
    Bytes block;
    for (std::size_t i = 0; i < repeat.copies && block.size() < (std::size_t (1) << 20); ++i)
        block.insert (block.end(), unit.begin() + static_cast<std::ptrdiff_t> (repeat.begin),
                      unit.begin() + static_cast<std::ptrdiff_t> (end));
    const auto perBlock = block.size() / repeat.length;
    for (auto left = repeat.copies; left > 0; left -= std::min (left, perBlock))
        add (std::span (block).first (std::min (left, perBlock) * repeat.length));
    add (std::span (unit).subspan (end));
}

/** The unit after the repeat. */
inline Bytes repeated (const Bytes& unit, const Repeat& repeat)
{
    Bytes grown;
    grown.reserve (unit.size() + repeat.copies * repeat.length);
    forEachRepeatedPart (unit, repeat, [&grown] (std::span<const std::uint8_t> part) { grown.insert (grown.end(), part.begin(), part.end()); });
    return grown;
}

/** The gzip member that encode_binary makes of the unit after the repeat (level 9, raw deflate
    of window bits 15 and memory level 8, the same header, CRC-32 and length), made a MiB at a
    time: a byte array of hundreds of MiB is packed without one allocation that the fuzzer's
    limit would count as a finding of the mutator's own. */
inline Bytes gzipRepeated (const Bytes& unit, const Repeat& repeat)
{
    z_stream stream {};
    if (deflateInit2 (&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error ("the compressor could not be started");
    Bytes out { 0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xff };
    const auto run = [&stream, &out] (int flush) {
        for (;;)
        {
            const auto before = out.size();
            out.resize (before + 65536);
            stream.next_out = out.data() + before;
            stream.avail_out = 65536;
            const int rc = deflate (&stream, flush);
            out.resize (out.size() - stream.avail_out);
            if (rc == Z_STREAM_ERROR || (flush == Z_FINISH ? rc == Z_STREAM_END : stream.avail_in == 0 && stream.avail_out != 0))
                return;
        }
    };
    uLong crc = crc32_z (0, nullptr, 0);
    std::uint64_t length = 0;
    forEachRepeatedPart (unit, repeat, [&] (std::span<const std::uint8_t> part) {
        stream.next_in = const_cast<Bytef*> (part.data()); // deflate does not write through next_in
        stream.avail_in = static_cast<uInt> (part.size());
        run (Z_NO_FLUSH);
        crc = crc32_z (crc, part.data(), part.size());
        length += part.size();
    });
    stream.avail_in = 0;
    run (Z_FINISH);
    deflateEnd (&stream);
    for (const auto word : { std::uint64_t (crc), length })
        for (int i = 0; i < 4; ++i)
            out.push_back (static_cast<std::uint8_t> (word >> (8 * i)));
    return out;
}

/** Changes unit in place, growing it to at most limit bytes. Most changes are libFuzzer's own;
    the rest repeat a short piece of the unit hundreds to millions of times, which is how a list
    of zeros, a run of keys or a long number becomes a size bomb in one step: libFuzzer keeps an
    input only for new coverage, and a longer list covers nothing new, so it would never grow
    one by itself. */
inline void mutateUnit (Bytes& unit, Random& random, std::size_t limit, int shrink)
{
    if (unit.empty() || pick (random, 3) != 0)
    {
        const auto size = unit.size();
        unit.resize (std::max (size, std::min (limit, std::max<std::size_t> (size + 64, size + size / 4))));
        unit.resize (LLVMFuzzerMutate (unit.data(), size, unit.size()));
        return;
    }
    if (const auto repeat = pickRepeat (unit.size(), random, limit, shrink))
        unit = repeated (unit, *repeat);
}

/** The gunzipped bytes, or none when they are not a gzip stream the reader takes or would
    unpack to more than limit. */
inline std::optional<Bytes> unpacked (std::span<const std::uint8_t> packed, std::size_t limit)
{
    try
    {
        return velmora::gunzip (packed, limit);
    }
    catch (const std::runtime_error&)
    {
        return std::nullopt;
    }
}

/** How long a byte array may grow: mostly to the readers' 256 MiB, since a repeat that reaches
    the limit stops there and what is longer is refused unread; now and then a little past it,
    so that the refusal is reached too. */
inline std::size_t fieldLimit (Random& random)
{
    return velmora::gzip_output_limit + (pick (random, 4) == 0 ? 4096 : 0);
}

/** The most bytes of a byte array the mutator unpacks to change them: one that holds more is a
    bomb already, and unpacking it would be a finding of the mutator's own. */
inline constexpr std::size_t fieldChangeLimit = std::size_t (32) << 20;

/** Where the byte arrays of a JSON text lie: the insides of the strings that start as base64
    of a gzip header does ("H4sI"). */
inline std::vector<std::pair<std::size_t, std::size_t>> binaryFields (std::string_view text)
{
    std::vector<std::pair<std::size_t, std::size_t>> fields;
    for (auto at = text.find ("\"H4sI"); at != std::string_view::npos; at = text.find ("\"H4sI", at))
    {
        const auto end = text.find ('"', at + 1);
        if (end == std::string_view::npos)
            break;
        fields.emplace_back (at + 1, end);
        at = end + 1;
    }
    return fields;
}

/** Changes the bytes of one byte array of text and writes them back as the document writer
    does (gzip at level 9, then base64); false when text holds no array that decodes to at most
    fieldChangeLimit bytes. */
inline bool mutateBinaryField (std::string& text, Random& random, int shrink)
{
    // The first that decodes, from a place picked at random: a text may hold a broken one.
    const auto fields = binaryFields (text);
    const auto first = pick (random, fields.size());
    std::size_t begin = 0, end = 0;
    std::optional<Bytes> bytes;
    for (std::size_t i = 0; i < fields.size() && ! bytes; ++i)
    {
        std::tie (begin, end) = fields[(first + i) % fields.size()];
        try
        {
            bytes = unpacked (velmora::base64_decode (std::string_view (text).substr (begin, end - begin)), fieldChangeLimit);
        }
        catch (const std::runtime_error&)
        {
        }
    }
    if (! bytes)
        return false;
    Bytes packed;
    if (const auto repeat = pick (random, 3) == 0 ? pickRepeat (bytes->size(), random, fieldLimit (random), shrink) : std::nullopt)
        packed = gzipRepeated (*bytes, *repeat);
    else
    {
        mutateUnit (*bytes, random, fieldChangeLimit, shrink);
        packed = velmora::encode_binary (*bytes);
    }
    text.replace (begin, end - begin, velmora::base64_encode (packed));
    return true;
}

} // namespace velmora_fuzz
