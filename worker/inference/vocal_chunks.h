#pragma once

// The singing model over a long song: the filterbank frames are cut into chunks with some
// context on either side, so that the values near a chunk's borders stay close to those of a
// whole-song run, and only each chunk's own frames go into the result.

#include "worker/features/fbank_features.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vm_worker
{

/** One chunk of the singing model's input, in filterbank frames:
    in_start <= out_start <= out_end <= in_end. */
struct VocalChunk
{
    /** The first frame given to the model. */
    std::uint64_t in_start = 0;
    /** One past the last frame given to the model. */
    std::uint64_t in_end = 0;
    /** The first frame whose values go into the result. */
    std::uint64_t out_start = 0;
    /** One past the last frame whose values go into the result. */
    std::uint64_t out_end = 0;
};

/** Chunk length of an analysis: 6000 frames (60 s). */
inline constexpr std::uint64_t vocal_chunk_frames = 6000;
/** Context on each side of a chunk in an analysis: 300 frames (3 s). */
inline constexpr std::uint64_t vocal_context_frames = 300;

/** The chunks of `frames` frames: when `length` > 0 and length + 2 x context < frames, chunks
    keeping [d, min(d + length, frames)) for d = 0, length, 2 length, ..., each given `context`
    frames more on either side where the song has them; otherwise one chunk of the whole song.
    No frames give no chunk. */
[[nodiscard]] std::vector<VocalChunk> vocal_chunks (std::uint64_t frames, std::uint64_t length,
                                                    std::uint64_t context);

/** Runs the singing model on `frames` frames of 80 values and gives all its values. */
using VocalModelCall = std::function<std::vector<float> (std::span<const float> input, std::uint64_t frames)>;

/** The model's three values a frame for every frame of `features`, run chunk by chunk
    (`vocal_chunks` with `length` and `context`). A chunk of a single frame is given as two
    copies of that frame, since the model needs at least two. `progress`, when set, is told
    (chunks done, chunk count) after each chunk.
    @throws std::runtime_error "The vocal model gave " + length + " values for " + m +
    " frames, not 3 a frame." when an answer is not 3 values for each frame it was given;
    std::invalid_argument "run_vocal_chunks: the features do not hold frames x 80 values." for
    malformed features; the model's own exceptions pass through. */
[[nodiscard]] std::vector<float> run_vocal_chunks (const FbankFeatures& features, const VocalModelCall& model,
                                                   std::uint64_t length, std::uint64_t context,
                                                   const std::function<void (std::uint64_t done, std::uint64_t total)>& progress);

/** The singing curve: the middle value of each frame's three, one value a frame. */
[[nodiscard]] std::vector<float> singing_curve (std::span<const float> values);

} // namespace vm_worker
