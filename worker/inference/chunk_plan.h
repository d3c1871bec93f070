#pragma once

// The beat model sees at most 1500 spectrogram frames at a time, so a song is cut into chunks
// whose starts are 1488 frames apart; the 6 frames at each end of a chunk are thrown away,
// since the model is unreliable at its input's borders, and the song's own ends are padded
// with 6 zero frames so that they lie inside a chunk's kept interior too.

#include "core/spectral/spectral_records.h"
#include "worker/inference/logits.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace velmora
{

/** Frames of one model input. */
inline constexpr std::uint64_t chunk_frames = 1500;
/** Frames thrown away at each end of a chunk. */
inline constexpr std::uint64_t chunk_border = 6;
/** Frames between the starts of two chunks: the kept interior. */
inline constexpr std::uint64_t chunk_hop = 1488;

/** One entry of a chunk plan. */
struct Chunk
{
    /** The song frame of the chunk's first slot; -6 for the first chunk. */
    std::int64_t start = 0;
    /** The first song frame copied in: max(start, 0). */
    std::uint64_t from = 0;
    /** One past the last song frame copied in: min(frames, start + 1500). */
    std::uint64_t to = 0;
    /** Zero frames before the copied ones: max(-start, 0). */
    std::uint64_t pad_front = 0;
    /** Zero frames after them: max(0, min(start + 1500 - frames, 6)). */
    std::uint64_t pad_back = 0;
};

/** Runs the beat model on one chunk: the values (frames x 128, frame after frame) and the frame
    count; gives the model's beat and downbeat values. */
using ModelRun = std::function<Logits (std::span<const float> input, std::uint64_t frames)>;

/** Told after each chunk: chunks done so far and chunks in all. */
using ChunkProgress = std::function<void (std::uint64_t done, std::uint64_t total)>;

/** The chunks of a song of `frames` frames: starts -6, 1482, 2970, ... while below frames - 6,
    the last moved to frames - 1494 when frames > 1488 so that its kept interior ends at the
    song's end. Every chunk is 1500 frames when frames >= 1488; a shorter song has one chunk of
    frames + 12; no frames give no chunk. */
[[nodiscard]] std::vector<Chunk> plan_chunks (std::uint64_t frames);

/** One beat and one downbeat value for every frame of the spectrogram: the model is run on each
    chunk of its plan in turn, and each frame takes the values of the first chunk whose kept
    interior holds it. `progress`, when set, is told after each chunk.
    @throws std::invalid_argument "predict_one_view: the spectrogram does not hold frames x 128
    values." for a malformed spectrogram; std::runtime_error "The model gave " + length +
    " frames for a chunk of " + count + "." when either output's length is not the chunk's frame
    count, or "The chunks did not cover every frame."; the model's own exceptions pass through. */
[[nodiscard]] Logits predict_one_view (const MelSpectrogram& spectrogram, const ModelRun& run,
                                       const ChunkProgress& progress);

} // namespace velmora
