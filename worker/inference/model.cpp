/*
 * Runs two models over one shared session type, adding only what differs between them: tensor
 * names, values per frame and log id. Opening builds a session and moves it into the model object.
 * Running first proves that the flat input is a whole number of frames, then describes it as a
 * tensor with a leading dimension of 1 and moves the session's output vectors out.
 */
#include "worker/inference/model.h"

#include <stdexcept>

namespace vm_worker
{
namespace
{

constexpr std::uint64_t spectrogram_bands = 128;
constexpr std::uint64_t filterbank_bands = 80;

// frames x bands must neither overflow nor differ from the span's size.
bool holds_frames (std::span<const float> input, std::uint64_t frames, std::uint64_t bands)
{
    // The division comes first so that the product cannot wrap. With 300 values and 128 bands, 2
    // frames pass the division but 256 differs from 300; zero frames pass only with an empty
    // input.
    return frames <= input.size() / bands && frames * bands == input.size();
}

} // namespace

Model Model::open (const std::filesystem::path& model_file, unsigned intra_op_threads)
{
    return Model (OnnxSession (model_file, intra_op_threads, "velmora"));
}

velmora::Logits Model::run (std::span<const float> input, std::uint64_t frames) const
{
    if (! holds_frames (input, frames, spectrogram_bands))
        throw std::runtime_error ("Model::run: the chunk does not hold frames x 128 values.");
    const std::int64_t shape[] = { 1, static_cast<std::int64_t> (frames), static_cast<std::int64_t> (spectrogram_bands) };
    const char* const outputs[] = { "beat", "downbeat" };
    auto values = session.run ("spect", input, shape, outputs);
    // Results come back in the order of `outputs`, so reordering those names would silently swap
    // beat and downbeat.
    return velmora::Logits { std::move (values[0]), std::move (values[1]) };
}

VocalModel VocalModel::open (const std::filesystem::path& model_file, unsigned intra_op_threads)
{
    return VocalModel (OnnxSession (model_file, intra_op_threads, "velmora-vocals"));
}

std::vector<float> VocalModel::run (std::span<const float> input, std::uint64_t frames) const
{
    if (! holds_frames (input, frames, filterbank_bands))
        throw std::runtime_error ("VocalModel::run: the input does not hold frames x 80 values.");
    const std::int64_t shape[] = { 1, static_cast<std::int64_t> (frames), static_cast<std::int64_t> (filterbank_bands) };
    const char* const outputs[] = { "probs" };
    auto values = session.run ("fbank", input, shape, outputs);
    return std::move (values[0]);
}

} // namespace vm_worker
