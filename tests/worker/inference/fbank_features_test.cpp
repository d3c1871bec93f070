/*
 * Checks the filter-bank features, 80 log values per frame of 400 samples, with a new frame every
 * 160 samples. Small made-up signals pin down the frame count and the value of a frame without
 * variation, and the filter table is checked for its shape. A stored signal is then compared with
 * stored reference values, and a shortened copy of it shows that the result does not depend on how
 * many frames are transformed together.
 */
#include "worker/features/fbank_features.h"

#include "inference_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{

// Reads raw floats in the machine's own byte order. A file that cannot be opened gives an empty
// vector, which the size checks of the caller then report.
std::vector<float> read_floats (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    // The division rounds down, so a tail shorter than one float is dropped.
    std::vector<float> values (bytes.size() / sizeof (float));
    std::memcpy (values.data(), bytes.data(), values.size() * sizeof (float));
    return values;
}

TEST (FbankFeatures, FramesLieWhollyInsideTheSignal)
{
    struct Case
    {
        const char* name;
        std::size_t samples;
        std::uint64_t frames;
    };
    // From 400 samples on, the count is 1 + (samples - 400) / 160, rounded down: 559 gives 1 + 0,
    // 560 gives 1 + 1, and 16000 gives 1 + 97 = 98. Samples after the last whole frame are not
    // padded into another one.
    const Case cases[] = {
        { "empty", 0, 0 },
        { "one sample short of a frame", 399, 0 },
        { "one frame", 400, 1 },
        { "one sample short of two", 559, 1 },
        { "two frames", 560, 2 },
        { "one second", 16000, 98 },
    };
    for (const auto& c : cases)
    {
        const std::vector<float> signal (c.samples, 1000.0f);
        const auto features = vm_worker::fbank_features (signal);
        EXPECT_EQ (features.frames, c.frames) << c.name;
        EXPECT_EQ (features.values.size(), c.frames * 80) << c.name;
    }
}

TEST (FbankFeatures, AFrameOfEqualSamplesIsAllFloor)
{
    // The level itself must not matter: a frame's constant part is removed, which leaves no energy
    // in any band. The comparison below is exact, so even a tiny remainder of -1234 would fail it.
    const std::vector<float> signal (560, -1234.0f);
    const auto features = vm_worker::fbank_features (signal);
    ASSERT_EQ (features.frames, 2u);
    const float floor = std::log (1.1920928955078125e-07f);
    for (std::size_t i = 0; i < features.values.size(); ++i)
        ASSERT_EQ (features.values[i], floor) << "value " << i;
}

TEST (FbankFeatures, FiltersRiseAndStayInsideTheUsedBins)
{
    const auto& filters = vm_worker::fbank_filters();
    ASSERT_EQ (filters.size(), 80u);
    std::int64_t previous_first = 0;
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        const auto& filter = filters[i];
        ASSERT_FALSE (filter.weights.empty()) << "filter " << i;
        EXPECT_GT (filter.first_bin, 0) << "filter " << i << " weighs bin 0";
        // first_bin plus the number of weights is one past the last bin used, so 256 here allows
        // bin 255 at the highest.
        EXPECT_LE (filter.first_bin + static_cast<std::int64_t> (filter.weights.size()), 256) << "filter " << i;
        EXPECT_GE (filter.first_bin, previous_first) << "filter " << i;
        // Nonzero weights at both ends mean that the stored span is tight, which makes first_bin
        // and the size the filter's true extent.
        EXPECT_GT (filter.weights.front(), 0.0f) << "filter " << i;
        EXPECT_GT (filter.weights.back(), 0.0f) << "filter " << i;
        for (const float w : filter.weights)
            EXPECT_LE (w, 1.0f) << "filter " << i;
        previous_first = filter.first_bin;
    }
    const auto& highest = filters.back();
    EXPECT_EQ (highest.first_bin + static_cast<std::int64_t> (highest.weights.size()) - 1, 255);
}

TEST (FbankFeatures, MatchAnIndependentFloatReference)
{
    const auto signal = read_floats (inference_test::fixture ("fbank_signal.f32"));
    const auto reference = read_floats (inference_test::fixture ("fbank_reference.f32"));
    // 48240 samples, which is exactly 300 frames with none left over.
    ASSERT_EQ (signal.size(), 160u * 299 + 400);
    const auto features = vm_worker::fbank_features (signal);
    ASSERT_EQ (features.frames, 300u);
    ASSERT_EQ (features.values.size(), reference.size());
    // Only the FFTs differ (pocketfft here, numpy's own there); every other step is the same
    // float arithmetic in the same order, so the values agree to a few float steps.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < reference.size(); ++i)
    {
        // The tolerance is absolute for values up to 1 in size and relative above that: 1e-5 at
        // 0.5, but 1.5e-4 at 15.
        ASSERT_NEAR (features.values[i], reference[i], 1e-5f * std::max (1.0f, std::fabs (reference[i])))
            << "frame " << i / 80 << ", band " << i % 80;
        differing += features.values[i] != reference[i] ? 1 : 0;
    }
    EXPECT_LT (differing, reference.size() / 10) << "many values differ in their last bits";

    // The frames inside the constant stretch hold nothing but their DC level.
    const float floor = std::log (1.1920928955078125e-07f);
    // Frame 126 covers samples 20160 up to 20560, which lie in the constant stretch.
    for (std::size_t b = 0; b < 80; ++b)
        EXPECT_EQ (features.values[126 * 80 + b], floor) << "band " << b;

    // Transforming frames 256 at a time does not change them: a shorter signal, one group,
    // gives the same first frames.
    const std::vector<float> prefix (signal.begin(), signal.begin() + 160 * 99 + 400);
    // 16240 samples make 100 frames, a single group, while the full signal's 300 frames need a
    // group of 256 and one of 44.
    const auto shorter = vm_worker::fbank_features (prefix);
    ASSERT_EQ (shorter.frames, 100u);
    EXPECT_TRUE (std::equal (shorter.values.begin(), shorter.values.end(), features.values.begin()));
}

} // namespace
