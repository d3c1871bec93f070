/*
 * Runs small generated models through the real ONNX Runtime by way of Model and VocalModel. The
 * models compute things that can be recalculated here from the input, such as a frame's mean or
 * one of its bands, so a mix-up of frames, bands or outputs gives a wrong number. Other tests
 * cover input of the wrong size, a file that is no model and a model with other output names. The
 * final test joins the model to the view code and runs three views on one session at once.
 */
#include "worker/inference/model.h"

#include "inference_test_support.h"
#include "worker/inference/predict_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

// These run the generated models through the real library: a function read from a wrong
// position of the interface table, or declared with a wrong signature, fails them at once.

namespace
{

using inference_test::fixture;

// Frame f, band k holds f + k / 64 - 1: means and maxima that differ from frame to frame.
std::vector<float> ramp_frames (std::uint64_t frames, std::size_t bands)
{
    // Values lie frame after frame, so band k of frame f is at f * bands + k. They rise along the
    // bands, which makes the last band a frame's maximum and the first its minimum.
    std::vector<float> values (frames * bands);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::size_t k = 0; k < bands; ++k)
            values[f * bands + k] = static_cast<float> (f) + static_cast<float> (k) / 64.0f - 1.0f;
    return values;
}

double frame_mean (const std::vector<float>& values, std::uint64_t frame, std::size_t bands)
{
    const auto first = values.begin() + static_cast<std::ptrdiff_t> (frame * bands);
    // The starting value 0.0 makes the sum run in double; 0.0f would round at each step. For 128
    // bands of ramp_frames the mean of frame f is f + 63.5 / 64 - 1, or f - 0.0078125.
    return std::accumulate (first, first + static_cast<std::ptrdiff_t> (bands), 0.0) / static_cast<double> (bands);
}

// Turns a thrown runtime_error into its text, and no exception into a fixed text that the callers
// compare against. Exceptions of other types pass through and fail the test.
std::string message_of (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "(nothing was thrown)";
}

TEST (BeatModel, GivesOneBeatAndOneDownbeatValuePerFrame)
{
    REQUIRE_ONNX_RUNTIME();
    const auto model = vm_worker::Model::open (fixture ("beat.onnx"), 1);
    const std::uint64_t frames = 20;
    const auto input = ramp_frames (frames, 128);
    const auto logits = model.run (input, frames);
    ASSERT_EQ (logits.beat.size(), frames);
    ASSERT_EQ (logits.downbeat.size(), frames);
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        // The mean is computed in the model and may round differently, so it gets a tolerance. The
        // downbeat is one of the input values passed on unchanged and must match exactly.
        EXPECT_NEAR (logits.beat[f], frame_mean (input, f, 128), 1e-5) << "frame " << f;
        EXPECT_EQ (logits.downbeat[f], input[f * 128 + 127]) << "frame " << f;
    }
}

TEST (BeatModel, RefusesAChunkOfTheWrongSizeWithoutRunning)
{
    REQUIRE_ONNX_RUNTIME();
    const auto model = vm_worker::Model::open (fixture ("beat.onnx"), 1);
    // 383 values where 3 frames need 384. The expected text is that of Model::run, not of the
    // library.
    const std::vector<float> short_by_one (3 * 128 - 1, 0.0f);
    EXPECT_EQ (message_of ([&] { (void) model.run (short_by_one, 3); }),
               "Model::run: the chunk does not hold frames x 128 values.");
}

TEST (BeatModel, ModelRefusalsCarryOnnxRuntimesMessage)
{
    REQUIRE_ONNX_RUNTIME();
    // The wording belongs to the library, so the test asks only that something was thrown and that
    // it has a text.
    const auto not_a_model = message_of ([] { (void) vm_worker::Model::open (fixture ("not_a_model.onnx"), 1); });
    EXPECT_NE (not_a_model, "(nothing was thrown)");
    EXPECT_FALSE (not_a_model.empty());

    // Outputs named otherwise than "beat" and "downbeat": the run itself fails.
    const auto renamed = vm_worker::Model::open (fixture ("renamed.onnx"), 1);
    // Opening this model succeeds; the names matter only once run asks for its outputs.
    const std::vector<float> input (4 * 128, 1.0f);
    const auto wrong_names = message_of ([&] { (void) renamed.run (input, 4); });
    EXPECT_NE (wrong_names, "(nothing was thrown)");
    EXPECT_NE (wrong_names.find ("beat"), std::string::npos) << wrong_names;
}

TEST (VocalModel, GivesAllValuesOfItsOutputInOrder)
{
    REQUIRE_ONNX_RUNTIME();
    const auto model = vm_worker::VocalModel::open (fixture ("vocals.onnx"), 2);
    const std::uint64_t frames = 7;
    const auto input = ramp_frames (frames, 80);
    const auto probs = model.run (input, frames);
    // Three values per frame, interleaved: frame t has its mean at 3t, its first band at 3t + 1
    // and its last band at 3t + 2.
    ASSERT_EQ (probs.size(), 3 * frames);
    for (std::uint64_t t = 0; t < frames; ++t)
    {
        EXPECT_NEAR (probs[3 * t], frame_mean (input, t, 80), 1e-5) << "frame " << t;
        EXPECT_EQ (probs[3 * t + 1], input[t * 80]) << "frame " << t;
        EXPECT_EQ (probs[3 * t + 2], input[t * 80 + 79]) << "frame " << t;
    }
    // 161 values for 2 frames of 80, one too many, where the beat model's test has one too few.
    const std::vector<float> wrong (2 * 80 + 1, 0.0f);
    EXPECT_EQ (message_of ([&] { (void) model.run (wrong, 2); }),
               "VocalModel::run: the input does not hold frames x 80 values.");
}

TEST (BeatModel, ViewsRunTogetherOnOneSessionAsTheyDoInTurn)
{
    REQUIRE_ONNX_RUNTIME();
    const auto model = vm_worker::Model::open (fixture ("beat.onnx"), 1);
    velmora::MelSpectrogram spectrogram;
    spectrogram.frames = 3000;
    spectrogram.values = ramp_frames (spectrogram.frames, 128);
    // The view index is ignored and the model is captured by reference, so the views share one
    // session, and the model has to outlive the runs.
    const velmora::ModelRunFactory factory = [&model] (std::size_t) -> velmora::ModelRun {
        return [&model] (std::span<const float> input, std::uint64_t frames) { return model.run (input, frames); };
    };

    // One view: every frame's beat value is its own frame's mean, whatever chunk it came from.
    const auto one = velmora::predict_views (spectrogram, factory, 1, 1, {});
    ASSERT_EQ (one.beat.size(), spectrogram.frames);
    // Near frame 3000 neighbouring floats are about 0.00024 apart, so this tolerance accepts only
    // the exact mean there.
    for (std::uint64_t f = 0; f < spectrogram.frames; ++f)
        ASSERT_NEAR (one.beat[f], frame_mean (spectrogram.values, f, 128), 1e-4) << "frame " << f;

    std::uint64_t ran_at_once = 0;
    const auto together = velmora::predict_views_or_in_turn (spectrogram, factory, 3, 3, {}, &ran_at_once);
    // 3 shows that the views really ran side by side; after a fallback the comparison below would
    // only compare two runs in turn.
    EXPECT_EQ (ran_at_once, 3u);
    const auto in_turn = velmora::predict_views (spectrogram, factory, 3, 1, {});
    // Compared without tolerance: running side by side must not change a single bit.
    EXPECT_EQ (together.beat, in_turn.beat);
    EXPECT_EQ (together.downbeat, in_turn.downbeat);
}

} // namespace
