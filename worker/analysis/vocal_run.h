#pragma once

// The singing model over a whole song: its filterbank front end, then the model chunk by chunk.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace vm_worker
{

/** What one run of the singing model gives. */
struct VocalRun
{
    std::uint64_t frames = 0;         // filterbank frames, 100 a second
    std::vector<float> fbank;         // frames x 80
    std::vector<float> values;        // the model's values, frames x 3
    double fbank_seconds = 0.0;
    double model_seconds = 0.0;
};

/** Told after each model chunk: chunks done and chunks in all. */
using VocalProgress = std::function<void (std::uint64_t done, std::uint64_t total)>;

/** The filterbank features of `samples` (16000 Hz, in the 16-bit range) and the singing model's
    values over them, run in chunks of `chunk_frames` frames with 300 frames of context (0: the
    whole song in one piece) with `threads` intra-op threads. Audio too short for one frame
    gives no frame and the model is not opened. `progress`, when set, is told after each chunk.
    @throws std::runtime_error when the model cannot be opened or run, or answers with the wrong
            number of values. */
[[nodiscard]] VocalRun run_vocal_model (std::span<const float> samples, const std::filesystem::path& model_file,
                                        unsigned threads, std::uint64_t chunk_frames, const VocalProgress& progress);

} // namespace vm_worker
