/*
 * Checks the preparation of onset detection: the padding of the signal, the gain that brings a
 * song to a common level, and the three curves computed from the samples and that gain. Most
 * signals are sines with a chosen start, so the frame where something should happen can be worked
 * out beforehand. Frames are 64 samples apart and frame t is centred on sample 64 t. Inputs below
 * 513 samples have to be refused by the padding, the gain and the curves alike.
 */
#include "worker/features/onset_features.h"

#include "core/spectral/too_short_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Silence up to start, then a sine of amplitude 0.4. The phase counts from sample 0 and not from
// start, so the tone can begin with a jump. A start at or past n leaves pure silence.
std::vector<float> tone_from (std::size_t n, std::size_t start, double hz)
{
    std::vector<float> x (n, 0.0f);
    for (std::size_t i = start; i < n; ++i)
        x[i] = static_cast<float> (0.4 * std::sin (2.0 * M_PI * hz * static_cast<double> (i) / 22050.0));
    return x;
}

TEST (LanePad, ZerosInFrontAndAReflectionBehind)
{
    std::vector<float> x (700);
    // Each sample holds its index plus 1, so any output value names its source and none can be
    // mistaken for a padding zero.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (i) + 1.0f;
    const std::vector<double> out = velmora::lane_pad (x);
    ASSERT_EQ (out.size(), 1724u);
    for (std::size_t i = 0; i < 512; ++i)
        ASSERT_EQ (out[i], 0.0) << i;
    EXPECT_EQ (out[512], 1.0);
    // The last sample is at 512 + 699 = 1211 and is not repeated; the mirror goes on with 699 and
    // ends 512 samples back, at 188.
    EXPECT_EQ (out[1211], 700.0);
    EXPECT_EQ (out[1212], 699.0);
    EXPECT_EQ (out[1723], 700.0 - 512.0);

    EXPECT_THROW ((void) velmora::lane_pad (std::vector<float> (512, 1.0f)), velmora::TooShortError);
}

TEST (LevelGain, SilenceHasNoGain)
{
    // Silence has no level to divide by, so the answer is 0 and not infinity or NaN.
    EXPECT_EQ (velmora::song_level_gain (std::vector<float> (5000, 0.0f)), 0.0);
}

TEST (LevelGain, TwiceTheLevelHalvesTheGainExactly)
{
    const std::vector<float> x = tone_from (20000, 3000, 330.0);
    std::vector<float> doubled (x);
    for (auto& v : doubled)
        v *= 2.0f;
    const double gain = velmora::song_level_gain (x);
    EXPECT_GT (gain, 0.0);
    // Multiplying a float by 2 changes only its exponent, so nothing is rounded differently and
    // exactly half can be asked for.
    EXPECT_EQ (velmora::song_level_gain (doubled), gain / 2.0);
}

TEST (LevelGain, ASteadyToneIsBroughtToAbout019)
{
    // Each frame's energy is normalised by the window's own, so a full frame of a sine of
    // amplitude a measures its mean square a^2 / 2, and the gain is close to 0.19 / (a / sqrt 2).
    const std::vector<float> x = tone_from (22050 * 4, 0, 440.0);
    const double gain = velmora::song_level_gain (x);
    // With amplitude 0.4 the level is sqrt (0.08), about 0.283, and the expected gain about 0.672.
    EXPECT_NEAR (gain, 0.19 / std::sqrt (0.4 * 0.4 / 2.0), 0.02);
}

TEST (LevelGain, RefusesTooShortAudio)
{
    EXPECT_THROW ((void) velmora::song_level_gain (std::vector<float> (100, 0.5f)), velmora::TooShortError);
}

TEST (OnsetFeatures, FrameCounts)
{
    struct Case
    {
        const char* name;
        std::size_t samples;
        std::size_t frames;
    };
    // The counts follow 1 + samples / 64 in whole numbers: 513 gives 1 + 8 = 9, 576 gives 1 + 9 =
    // 10 and 22050 gives 1 + 344 = 345.
    const Case cases[] = { { "shortest", 513, 9 }, { "one hop more", 576, 10 }, { "a second", 22050, 345 } };
    for (const auto& c : cases)
    {
        const velmora::OnsetFeatures f = velmora::onset_features (tone_from (c.samples, 0, 500.0), { 1.0, true });
        EXPECT_EQ (f.onset.size(), c.frames) << c.name;
        EXPECT_EQ (f.onsetLow.size(), c.frames) << c.name;
        EXPECT_EQ (f.laneFlux.size(), c.frames) << c.name;
    }
    EXPECT_THROW ((void) velmora::onset_features (std::vector<float> (512, 0.1f), {}), velmora::TooShortError);
}

TEST (OnsetFeatures, TheLaneFluxFollowsTheGain)
{
    const std::vector<float> x = tone_from (22050, 5000, 150.0);
    // The flag decides whether the flux exists at all; a gain of 2 without it leaves the list
    // empty.
    EXPECT_TRUE (velmora::onset_features (x, { 2.0, false }).laneFlux.empty());

    // With the flag set, a gain of 0 still gives one value a frame, each of them 0, so the curves
    // stay the same length.
    const velmora::OnsetFeatures zero_gain = velmora::onset_features (x, { 0.0, true });
    ASSERT_EQ (zero_gain.laneFlux.size(), zero_gain.onset.size());
    for (const double v : zero_gain.laneFlux)
        ASSERT_EQ (v, 0.0);
}

TEST (OnsetFeatures, AToneStartingGivesOnsetOnlyWhereItStarts)
{
    // The tone starts at sample 6400, the centre of frame 100.
    const std::vector<float> x = tone_from (22050, 6400, 150.0);
    const velmora::OnsetFeatures f = velmora::onset_features (x, { 1.0, true });

    for (std::size_t t = 0; t < 4; ++t)
    {
        EXPECT_EQ (f.onset[t], 0.0f) << t;
        EXPECT_EQ (f.onsetLow[t], 0.0f) << t;
        EXPECT_EQ (f.laneFlux[t], 0.0) << t;
    }
    const auto peak = std::max_element (f.onset.begin(), f.onset.end()) - f.onset.begin();
    // Eight frames are 512 samples, half a window, which is the distance over which a frame can
    // already or still see the start.
    EXPECT_NEAR (static_cast<double> (peak), 100.0, 8.0);
    EXPECT_GT (f.onsetLow[static_cast<std::size_t> (peak)], 0.0f);
    // Well before the start there is nothing, and once the tone is steady its flux is small.
    for (std::size_t t = 4; t < 85; ++t)
        EXPECT_EQ (f.onset[t], 0.0f) << t;
    EXPECT_LT (f.onset[250], f.onset[static_cast<std::size_t> (peak)] * 0.01f);
}

TEST (OnsetFeatures, AFallingLevelGivesNoFlux)
{
    // The same tone, its level halving every 2048 samples: the log spectrum only falls.
    std::vector<float> x (22050);
    // The frequency is 8 * 21.533203125 Hz, the centre of FFT bin 8, and the level halves every
    // 2048 / 64 = 32 frames.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (0.5 * std::exp2 (-static_cast<double> (i) / 2048.0)
                                   * std::sin (2.0 * M_PI * 172.265625 * static_cast<double> (i) / 22050.0));
    const velmora::OnsetFeatures f = velmora::onset_features (x, { 1.0, true });
    // The signal begins at full level, so the first 20 frames supply the yardstick for the rest.
    const float start = *std::max_element (f.onset.begin(), f.onset.begin() + 20);
    // The last 40 frames are left out, which keeps away from those that reach past the end of the
    // signal. Adding on the left avoids subtracting from an unsigned size, which would wrap for a
    // short list.
    for (std::size_t t = 40; t + 40 < f.onset.size(); ++t)
        EXPECT_LT (f.onset[t], start * 0.05f) << t;
}

} // namespace
