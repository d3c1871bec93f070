#pragma once

#include "core/audio/audio_stop.h"
#include "core/audio/pcm_audio.h"

#include <cstdint>
#include <span>
#include <string>

namespace velmora
{

/** The SHA-256 of decoded audio (the system's pcmSha) as 64 lower-case hexadecimal digits: the
    hash of channels (4 bytes), sampleRate (4 bytes) and frames (8 bytes), all little-endian,
    followed by every sample rounded to a 32-bit float, 4 bytes little-endian each. */
[[nodiscard]] std::string pcm_sha256 (const PcmAudio& audio);

/** The same hash of samples already rounded to floats. `stop` is asked before every block.
    @throws AudioStopped when it says stop. */
[[nodiscard]] std::string pcm_sha256 (std::uint32_t channels, std::uint32_t sampleRate, std::uint64_t frames,
                                      std::span<const float> samples, const StopAsked& stop = {});

} // namespace velmora
