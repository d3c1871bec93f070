#pragma once

// Shared by the custom mutators of the targets whose input carries packed text: a map's JSON
// inside a gzip member, a byte array inside a base64 string of a gzip stream. libFuzzer's own
// mutations of the packed bytes are refused at the first CRC, so these unpack a part, change it
// with libFuzzer's mutations or by repeating a piece of it, and pack it again as the writer
// does, so that what changed reaches the readers behind the packing.

#include "core/codec/base64.h"
#include "core/codec/gzip.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

/** Changes unit in place, growing it to at most limit bytes. Most changes are libFuzzer's own;
    the rest repeat a short piece of the unit up to millions of times, which is how a list of
    zeros, a run of keys or a long number becomes a size bomb in one step: libFuzzer keeps an
    input only for new coverage, and a longer list covers nothing new, so it would never grow
    one by itself. shrink (0 to 3) makes the repeats smaller when a packed result was too long. */
inline void mutateUnit (Bytes& unit, Random& random, std::size_t limit, int shrink)
{
    if (unit.empty() || pick (random, 4) != 0)
    {
        const auto size = unit.size();
        const auto room = std::min (limit, std::max<std::size_t> (size + 64, size + size / 4));
        unit.resize (std::max (room, size));
        unit.resize (LLVMFuzzerMutate (unit.data(), size, unit.size()));
        return;
    }
    const auto begin = pick (random, unit.size());
    const auto length = 1 + pick (random, std::min<std::size_t> (16, unit.size() - begin));
    auto copies = std::size_t (1) << pick (random, 25);
    copies >>= 4 * shrink;
    copies = std::min (copies, (limit > unit.size() ? limit - unit.size() : 0) / length);
    if (copies == 0)
        return;
    const Bytes piece (unit.begin() + static_cast<std::ptrdiff_t> (begin),
                       unit.begin() + static_cast<std::ptrdiff_t> (begin + length));
    Bytes grown;
    grown.reserve (unit.size() + copies * length);
    grown.insert (grown.end(), unit.begin(), unit.begin() + static_cast<std::ptrdiff_t> (begin + length));
    for (std::size_t i = 0; i < copies; ++i)
        grown.insert (grown.end(), piece.begin(), piece.end());
    grown.insert (grown.end(), unit.begin() + static_cast<std::ptrdiff_t> (begin + length), unit.end());
    unit = std::move (grown);
}

/** The gunzipped bytes, or none when they are not a gzip stream the reader takes. */
inline std::optional<Bytes> unpacked (std::span<const std::uint8_t> packed)
{
    try
    {
        return velmora::gzip_decompress (packed);
    }
    catch (const std::runtime_error&)
    {
        return std::nullopt;
    }
}

/** The most a byte array is let grow to: past the readers' 256 MiB, so that their limit is
    reached too. */
inline constexpr std::size_t fieldLimit = (std::size_t (256) << 20) + 4096;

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
    does (gzip at level 9, then base64); false when text holds no array that decodes. */
inline bool mutateBinaryField (std::string& text, Random& random, int shrink)
{
    const auto fields = binaryFields (text);
    if (fields.empty())
        return false;
    const auto [begin, end] = fields[pick (random, fields.size())];
    Bytes bytes;
    try
    {
        bytes = velmora::gzip_decompress (velmora::base64_decode (std::string_view (text).substr (begin, end - begin)));
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
    mutateUnit (bytes, random, fieldLimit, shrink);
    text.replace (begin, end - begin, velmora::base64_encode (velmora::encode_binary (bytes)));
    return true;
}

/** Changes a JSON text: one of its byte arrays now and then, else the text itself. */
inline void mutateJsonText (std::string& text, Random& random, std::size_t limit, int shrink)
{
    if (pick (random, 3) == 0 && mutateBinaryField (text, random, shrink))
        return;
    Bytes unit (text.begin(), text.end());
    mutateUnit (unit, random, limit, shrink);
    text = textOf (unit);
}

} // namespace velmora_fuzz
