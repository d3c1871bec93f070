#pragma once

// What the chunks of a WAV or AIFF file say about the size of their sound data, read apart from
// libsndfile: libsndfile trims a data size that runs past the end of the file to what is there,
// so a file cut short would look whole. The chunks are read in blocks, and the walk stops where
// libsndfile's own would give up (a chunk without a name, a chunk that runs past the end), so
// that it costs what the file really holds, never what its apparent size promises.

#include "core/audio/audio_bytes.h"

#include <cstdint>
#include <optional>

namespace velmora
{

/** A data chunk whose size is a streaming writer's placeholder (RIFF, RIFX: 0 or 0xFFFFFFFF;
    RF64: a data size of 0 in its "ds64" chunk): its sound data runs to the end of the file. */
struct PlaceholderData
{
    std::uint64_t size_at = 0;     ///< where the size field lies
    std::uint64_t size_bytes = 4;  ///< its width: 4, or 8 for RF64's
    std::uint64_t body_at = 0;     ///< where the sound data begins
    std::uint64_t size = 0;        ///< the placeholder itself
};

/** What the walk to the sound data chunk found. */
struct DataChunk
{
    /** The bytes of sound data the file declares: the size of its "data" chunk (RF64: the data
        size of its "ds64" chunk; AIFF: the "SSND" chunk less its offset and block size fields
        and the offset); nothing when no such chunk is found or the size is a placeholder. */
    std::optional<std::uint64_t> declared_bytes {};
    /** Where the sound data begins, when its chunk was found. */
    std::optional<std::uint64_t> body_at {};
    std::optional<PlaceholderData> placeholder {};
    /** The reads the walk made of the file: the cost of the walk. */
    std::uint64_t reads = 0;
};

/** Walks the chunks of a RIFF, RIFX, RF64, Wave64 or AIFF file to its sound data chunk. */
[[nodiscard]] DataChunk find_data_chunk (AudioBytes& bytes);

} // namespace velmora
