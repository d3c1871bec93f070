/*
 * Checks the step from samples to a spectrogram of 128 bands a frame, and the step that reduces
 * those rows to 32 bands. Frame counts, the shortest accepted length and the reach of the first
 * frame are tested on repeatable noise, the band order on two sines. The reduction is tested on
 * hand-made rows, without running the spectrogram first. Values are stored frame after frame, so
 * band b of frame f is at f * 128 + b, and several tests depend on that layout.
 */
#include "worker/features/mel_spectrogram.h"

#include "core/spectral/too_short_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{

// Repeatable noise from a congruential generator with a fixed start value, so each call with the
// same length returns the same samples. The unsigned state wraps at 2^32 by definition. Its upper
// 24 bits divided by 2^24 lie in [0, 1), which the subtraction moves to [-0.5, 0.5).
std::vector<float> noise (std::size_t n)
{
    std::vector<float> x (n);
    std::uint32_t state = 12345;
    for (auto& v : x)
    {
        state = state * 1664525u + 1013904223u;
        v = static_cast<float> (static_cast<double> (state >> 8) / 16777216.0 - 0.5);
    }
    return x;
}

TEST (MelSpectrogram, FrameCountsAtTheBoundaries)
{
    struct Case
    {
        const char* name;
        std::size_t samples;
        std::uint64_t frames;
    };
    // The counts follow 1 + samples / 441 in whole numbers: 881 gives 1 + 1 = 2, and one sample
    // more gives 1 + 2 = 3.
    const Case cases[] = {
        { "shortest", 513, 2 },
        { "just under two hops", 881, 2 },
        { "two hops", 882, 3 },
        { "ten hops", 4410, 11 },
        { "one second", 22050, 51 },
    };
    for (const auto& c : cases)
    {
        const velmora::MelSpectrogram mel = velmora::mel_spectrogram (noise (c.samples));
        EXPECT_EQ (mel.frames, c.frames) << c.name;
        EXPECT_EQ (mel.values.size(), c.frames * 128) << c.name;
    }
}

TEST (MelSpectrogram, RefusesTooShortAudio)
{
    try
    {
        (void) velmora::mel_spectrogram (noise (512));
        FAIL() << "512 samples accepted";
    }
    catch (const velmora::TooShortError& e)
    {
        EXPECT_STREQ (e.what(), "The audio has 512 samples at 22 050 Hz; at least 513 are needed (about 23 ms).");
    }
}

TEST (MelSpectrogram, SilenceIsZeroEverywhere)
{
    const velmora::MelSpectrogram mel = velmora::mel_spectrogram (std::vector<float> (3000, 0.0f));
    // The assertion ends the test at the first value that is not 0; otherwise 3000 samples, 7
    // frames of 128, could print 896 failures.
    for (const float v : mel.values)
        ASSERT_EQ (v, 0.0f);
}

TEST (MelSpectrogram, TheFirstFrameSeesSamples0To511)
{
    const std::vector<float> base = noise (2000);
    const velmora::MelSpectrogram reference = velmora::mel_spectrogram (base);
    // Raises one sample and reports whether row 0 differs from the unchanged run. The comparison
    // is exact because a sample near the edge of the window has very little weight and might
    // vanish within a tolerance.
    const auto first_frame_changes = [&] (std::size_t sample) {
        std::vector<float> changed = base;
        changed[sample] += 0.5f;
        const velmora::MelSpectrogram mel = velmora::mel_spectrogram (changed);
        return ! std::equal (mel.values.begin(), mel.values.begin() + 128, reference.values.begin());
    };
    EXPECT_TRUE (first_frame_changes (0));
    EXPECT_TRUE (first_frame_changes (511));
    // Sample 512 is reflected to the frame's first sample, where the window is 0.
    EXPECT_FALSE (first_frame_changes (512));
    // Sample 513 is outside the frame and also beyond the mirrored stretch in front, which takes
    // samples 1 to 512.
    EXPECT_FALSE (first_frame_changes (513));
}

TEST (MelSpectrogram, ALowToneLightsLowBandsAndAHighToneHighOnes)
{
    std::vector<float> low (22050), high (22050);
    for (std::size_t i = 0; i < low.size(); ++i)
    {
        low[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 100.0 * static_cast<double> (i) / 22050.0));
        high[i] = static_cast<float> (0.5 * std::sin (2.0 * M_PI * 8000.0 * static_cast<double> (i) / 22050.0));
    }
    // Returns the band index of the largest value in a row. Frame 25 is centred on sample 25 * 441
    // = 11025, the middle of the signal, so the padding at the ends plays no part.
    const auto loudest_band = [] (const velmora::MelSpectrogram& mel, std::uint64_t frame) {
        const float* row = mel.values.data() + frame * 128;
        return std::max_element (row, row + 128) - row;
    };
    EXPECT_LT (loudest_band (velmora::mel_spectrogram (low), 25), 10);
    EXPECT_GT (loudest_band (velmora::mel_spectrogram (high), 25), 110);
}

TEST (MelBands, MeanOfFourNeighbouringBands)
{
    std::vector<float> values (2 * 128);
    // The pattern has period 7, which shares no factor with the group size 4, so neighbouring
    // groups get different means and a shifted group would show.
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float> (i % 7) * 0.1f;
    const velmora::MelBands bands = velmora::mel_bands (values, 2);
    EXPECT_EQ (bands.rows, 2u);
    EXPECT_EQ (bands.columns, 32u);
    EXPECT_EQ (bands.rate, 50.0);
    ASSERT_EQ (bands.values.size(), 64u);
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t b = 0; b < 32; ++b)
        {
            const float* s = values.data() + r * 128 + 4 * b;
            // The comparison below is exact, so the arithmetic has to match as well: the four
            // floats are added in double from left to right and narrowed once, after the scaling.
            const double expected = ((((0.0 + s[0]) + s[1]) + s[2]) + s[3]) * 0.25;
            EXPECT_EQ (bands.values[r * 32 + b], static_cast<float> (expected)) << r << ", " << b;
        }

    // No values for no frames is valid input, whereas values without frames are refused in the
    // next test.
    EXPECT_EQ (velmora::mel_bands ({}, 0).rows, 0u);
}

TEST (MelBands, RefusesAValueCountThatIsNot128AFrame)
{
    struct Case
    {
        const char* name;
        std::size_t values;
        std::uint64_t frames;
        const char* message;
    };
    const Case cases[] = {
        { "one short", 255, 2, "The spectrogram has 255 values, not 2 rows of 128." },
        { "one frame too many", 256, 3, "The spectrogram has 256 values, not 3 rows of 128." },
        { "values without frames", 128, 0, "The spectrogram has 128 values, not 0 rows of 128." },
    };
    for (const auto& c : cases)
    {
        try
        {
            (void) velmora::mel_bands (std::vector<float> (c.values, 1.0f), c.frames);
            // Records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), c.message) << c.name;
        }
    }
}

} // namespace
