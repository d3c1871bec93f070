#pragma once

// What the chunks of a WAV or AIFF file say about the size of their sound data, read apart from
// libsndfile: libsndfile trims a data size that runs past the end of the file to what is there,
// so a file cut short would look whole.

#include "core/audio/audio_bytes.h"

#include <cstdint>
#include <optional>

namespace velmora
{

/** The bytes of sound data that a RIFF, RIFX, RF64, Wave64 or AIFF file declares: the size of
    its "data" chunk (RF64: the data size of its "ds64" chunk; AIFF: the "SSND" chunk less its
    offset and block size fields and the offset), or nothing when no such chunk is found before
    the bytes end, or when the size is a streaming writer's placeholder, 0 or 0xFFFFFFFF. */
[[nodiscard]] std::optional<std::uint64_t> declared_data_bytes (AudioBytes& bytes);

/** A RIFF or RIFX data chunk whose size is a streaming writer's placeholder (0 or 0xFFFFFFFF):
    its sound data runs to the end of the file. */
struct PlaceholderData
{
    std::uint64_t size_at = 0; ///< where the 4-byte size field lies
    std::uint64_t body_at = 0; ///< where the sound data begins
    std::uint64_t size = 0;    ///< the placeholder itself
};

/** The data chunk of a RIFF or RIFX file when its size is a placeholder; nothing otherwise. */
[[nodiscard]] std::optional<PlaceholderData> placeholder_data_chunk (AudioBytes& bytes);

} // namespace velmora
