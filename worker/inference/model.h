#pragma once

// The two models the helper runs through ONNX Runtime, with the tensor names and shapes they
// are known by: the beat and downbeat model reads "spect" [1, frames, 128] and gives "beat"
// and "downbeat"; the singing model reads "fbank" [1, frames, 80] and gives "probs".

#include "worker/inference/logits.h"
#include "worker/inference/onnx_session.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

namespace vm_worker
{

/** One opened beat and downbeat model. All views of an analysis share it; `run` may be called
    from several threads at once. */
class Model
{
public:
    /** Opens the model file with `intra_op_threads` threads per run and the log id "velmora".
        @throws std::runtime_error with the version problem when ONNX Runtime's version check has
        not passed, or with ONNX Runtime's message when it refuses the file. */
    [[nodiscard]] static Model open (const std::filesystem::path& model_file, unsigned intra_op_threads);

    /** Runs the model on `frames` spectrogram frames of 128 values each, frame after frame, and
        copies every value of its "beat" and "downbeat" outputs. The counts are not checked
        here: the caller checks one value per frame.
        @throws std::runtime_error "Model::run: the chunk does not hold frames x 128 values." when
        the input's size is wrong (nothing is run), or with ONNX Runtime's message. */
    [[nodiscard]] velmora::Logits run (std::span<const float> input, std::uint64_t frames) const;

private:
    explicit Model (OnnxSession opened) : session (std::move (opened)) {}

    OnnxSession session;
};

/** One opened singing model; `run` may be called from several threads at once. */
class VocalModel
{
public:
    /** Opens the model file with `intra_op_threads` threads per run and the log id
        "velmora-vocals"; throws as `Model::open` does. */
    [[nodiscard]] static VocalModel open (const std::filesystem::path& model_file, unsigned intra_op_threads);

    /** Runs the model on `frames` filterbank frames of 80 values each and gives every value of
        its "probs" output in the tensor's own order (three a frame for a sound model).
        @throws std::runtime_error "VocalModel::run: the input does not hold frames x 80 values."
        when the input's size is wrong (nothing is run), or with ONNX Runtime's message. */
    [[nodiscard]] std::vector<float> run (std::span<const float> input, std::uint64_t frames) const;

private:
    explicit VocalModel (OnnxSession opened) : session (std::move (opened)) {}

    OnnxSession session;
};

} // namespace vm_worker
