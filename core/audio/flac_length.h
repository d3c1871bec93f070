#pragma once

// The length of a FLAC stream learnt from its last frame without decoding a sample: a few
// megabytes of FLAC silence can stand for tens of gigabytes of samples, and a header's total
// is only a claim. The last frame is found in one pass over a bounded tail of the file.

#include "core/audio/audio_bytes.h"

#include <cstdint>
#include <optional>

namespace velmora
{

/** What the last frame of a FLAC stream tells of its length. */
struct FlacTail
{
    /** The first sample number of the last frame plus its block size; nothing when no frame
        header was found in the stream's last bytes or the stream information cannot be read. */
    std::optional<std::uint64_t> frames {};
    /** The frame is checked: its frame check (CRC-16) ends the stream, or a header before it in
        the tail ends where it begins. An unchecked one is only the header nearest the end whose
        own check (CRC-8) agrees, as trailing bytes after the last frame leave it. */
    bool verified = false;
    /** The bytes the scan read and the bytes its checks went over: the cost of the measure. */
    std::uint64_t bytes_read = 0;
    std::uint64_t bytes_checked = 0;
};

/** Measures the FLAC stream from `base` ("fLaC") on by its last frame. It reads the stream's
    last largest-frame-size + 64 bytes (4 MiB when the stream information names no largest
    frame) once and goes over them once, backwards from the end, so that its cost is in step
    with that tail whatever the bytes hold. */
[[nodiscard]] FlacTail measure_flac_tail (AudioBytes& bytes, std::uint64_t base);

/** measure_flac_tail's frames. */
[[nodiscard]] std::optional<std::uint64_t> flac_frames_from_last_frame (AudioBytes& bytes, std::uint64_t base);

} // namespace velmora
