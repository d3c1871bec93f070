/*
 * Turns samples into filterbank features and feeds these to the singing model in chunks, timing
 * the two stages apart. The features are handed to the caller together with the model's values.
 */
#include "worker/analysis/vocal_run.h"

#include "worker/features/fbank_features.h"
#include "worker/inference/model.h"
#include "worker/inference/vocal_chunks.h"
#include "worker/protocol/events.h"

#include <chrono>

namespace vm_worker
{

VocalRun run_vocal_model (std::span<const float> samples, const std::filesystem::path& model_file,
                          unsigned threads, std::uint64_t chunk_frames, const VocalProgress& progress)
{
    VocalRun run;
    const auto fbank_start = std::chrono::steady_clock::now();
    FbankFeatures features = fbank_features (samples);
    run.fbank_seconds = seconds_since (fbank_start);

    const auto model_start = std::chrono::steady_clock::now();
    if (features.frames > 0)
    {
        // Opened inside the timed part, so model_seconds includes loading. With no frames this
        // block is skipped and values stays empty.
        const VocalModel model = VocalModel::open (model_file, threads);
        const VocalModelCall call = [&model] (std::span<const float> input, std::uint64_t frames) {
            return model.run (input, frames);
        };
        run.values = run_vocal_chunks (features, call, chunk_frames, vocal_context_frames, progress);
    }
    run.model_seconds = seconds_since (model_start);

    run.frames = features.frames;
    // Moved only now, because the chunk run above reads these features.
    run.fbank = std::move (features.values);
    return run;
}

} // namespace vm_worker
