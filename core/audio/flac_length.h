#pragma once

// The length of a FLAC stream whose stream information gives no total ("length unknown", as a
// streaming encoder writes it), learnt from its last frame without decoding a sample: a few
// megabytes of FLAC silence can stand for tens of gigabytes of samples.

#include "core/audio/audio_bytes.h"

#include <cstdint>
#include <optional>

namespace velmora
{

/** The frames of samples the FLAC stream from `base` ("fLaC") on holds: the first sample number
    of its last frame plus that frame's block size. The last frame is the one nearest the end
    whose header check (CRC-8) agrees and whose frame check (CRC-16) ends the stream; failing
    that, the header nearest the end whose own check agrees. Nothing when no frame header is
    found in the stream's last bytes or the stream information cannot be read. */
[[nodiscard]] std::optional<std::uint64_t> flac_frames_from_last_frame (AudioBytes& bytes, std::uint64_t base);

} // namespace velmora
