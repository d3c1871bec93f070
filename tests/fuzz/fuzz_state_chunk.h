#pragma once

// The parts of a saved plug-in state as the processor frames them: a "VLMR" header, records
// each behind its 64-bit length, and what follows (the UI block). Shared by the host state's
// mutator and the seed maker, which take a chunk apart and put it together again.

#include "tests/fuzz/fuzz_mutation.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace velmora_fuzz
{

/** The records of a chunk, in container order: the map (gzip at level 1, as the processor
    writes it after every edit), the evidence (plain), the lanes (gzip at level 9), the place of
    the audio (plain). */
enum StateRecord : std::size_t
{
    mapRecord = 0,
    evidenceRecord = 1,
    lanesRecord = 2,
};

struct StateChunk
{
    Bytes header;               ///< magic, version and record count, as they stood
    std::vector<Bytes> records; ///< as many as the count says
    Bytes after;                ///< the UI block and anything else after the song part
};

inline void appendWord (Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back (static_cast<std::uint8_t> (value >> (8 * i)));
}

inline std::uint64_t wordAt (std::span<const std::uint8_t> bytes, std::size_t at, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= std::uint64_t (bytes[at + static_cast<std::size_t> (i)]) << (8 * i);
    return value;
}

/** The chunk's parts, or none when its song part is not a container whose records all fit. */
inline std::optional<StateChunk> splitChunk (std::span<const std::uint8_t> chunk)
{
    if (chunk.size() < 12 || std::memcmp (chunk.data(), "VLMR", 4) != 0)
        return std::nullopt;
    const auto count = wordAt (chunk, 8, 4);
    if (count > 16)
        return std::nullopt;
    StateChunk parts;
    parts.header.assign (chunk.begin(), chunk.begin() + 12);
    std::size_t at = 12;
    for (std::uint64_t i = 0; i < count; ++i)
    {
        if (chunk.size() - at < 8)
            return std::nullopt;
        const auto length = wordAt (chunk, at, 8);
        at += 8;
        if (length > chunk.size() - at)
            return std::nullopt;
        parts.records.emplace_back (chunk.begin() + static_cast<std::ptrdiff_t> (at),
                                    chunk.begin() + static_cast<std::ptrdiff_t> (at + length));
        at += static_cast<std::size_t> (length);
    }
    parts.after.assign (chunk.begin() + static_cast<std::ptrdiff_t> (at), chunk.end());
    return parts;
}

inline Bytes joinChunk (const StateChunk& parts)
{
    Bytes out = parts.header;
    for (const auto& record : parts.records)
    {
        appendWord (out, record.size(), 8);
        out.insert (out.end(), record.begin(), record.end());
    }
    out.insert (out.end(), parts.after.begin(), parts.after.end());
    return out;
}

/** A chunk of the three records and a UI block of text, framed as the processor frames them. */
inline Bytes makeChunk (std::string_view map, std::string_view evidence, std::string_view lanes, std::string_view ui)
{
    StateChunk parts;
    parts.header = { 'V', 'L', 'M', 'R' };
    appendWord (parts.header, 1, 4);
    appendWord (parts.header, 3, 4);
    parts.records.push_back (velmora::encode_binary (bytesOf (map), 1));
    parts.records.emplace_back (evidence.begin(), evidence.end());
    parts.records.push_back (velmora::encode_binary (bytesOf (lanes)));
    parts.after = { 'V', 'M', 'U', 'I' };
    appendWord (parts.after, 1, 4);
    appendWord (parts.after, ui.size(), 4);
    parts.after.insert (parts.after.end(), ui.begin(), ui.end());
    return joinChunk (parts);
}

} // namespace velmora_fuzz
