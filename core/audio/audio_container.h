#pragma once

// How read_audio_file tells containers apart by their first bytes; kept apart so the order of
// the tests can be checked on its own.

#include "core/audio/audio_bytes.h"

#include <cstdint>
#include <span>

namespace velmora
{

/** What the first bytes of an audio file say it is. */
enum class AudioContainer
{
    empty,
    wav_or_aiff, ///< RIFF, RIFX, RF64, FORM or the Wave64 identifier
    flac,        ///< "fLaC" at the start or right after an ID3v2 tag
    ogg,
    mp4,
    mpeg,        ///< an MPEG frame sync within 1 MiB after any ID3v2 tag
    unknown
};

/** The first sixteen bytes of a Wave64 file: the GUID of its "riff" chunk. */
inline constexpr unsigned char wave64_identifier[16] = { 0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                                         0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00 };

/** The container, by tests run in a fixed order on the bytes; the first that holds decides.
    Reads the first 16 bytes, 4 after any ID3v2 tag and at most 1 MiB after it. */
[[nodiscard]] AudioContainer sniff_audio_container (AudioBytes& bytes);

/** The same for bytes in memory. */
[[nodiscard]] AudioContainer sniff_audio_container (std::span<const unsigned char> bytes) noexcept;

/** The length of an ID3v2 tag at the start (header, body and any footer), or 0 when there is
    none. The four size bytes are combined as they stand, top bits included. */
[[nodiscard]] std::uint64_t id3v2_tag_length (std::span<const unsigned char> bytes) noexcept;

} // namespace velmora
