/*
 * Checks the split into harmonic and percussive parts and the lane envelopes built on it, against
 * values recomputed here or known from the signal. Padded samples become spectra of 513 bins per
 * frame, two medians decide how each magnitude is divided, and an envelope sums the growth of
 * log1p (100 * magnitude) over a band from one frame to the next. Many comparisons are exact, so
 * the tests add up with the same pairwise_sum; a plain loop could round differently.
 */
#include "worker/features/lane_envelopes.h"

#include "core/spectral/too_short_error.h"
#include "worker/features/onset_features.h"
#include "worker/prep/pairwise_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

namespace
{

// The tone is 4 * 22050 / 1024 = 86.1328125 Hz, the exact centre of FFT bin 4. Noise bursts of 200
// samples start every 5512 samples, the first at sample 0. The seed is fixed, so runs give the
// same signal.
std::vector<float> clicks_and_tone (std::size_t n)
{
    std::vector<float> x (n);
    std::mt19937 random (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = static_cast<double> (i) / 22050.0;
        const std::size_t since_click = i % 5512;
        x[i] = static_cast<float> (0.3 * std::sin (2.0 * M_PI * 86.1328125 * t))
               + (since_click < 200 ? 0.5f * noise (random) * std::exp (-static_cast<float> (since_click) / 40.0f) : 0.0f);
    }
    return x;
}

TEST (MedianOf9, IsTheFifthSmallest)
{
    // Every pattern of zeros and ones, then random values with repeats.
    for (unsigned pattern = 0; pattern < 512; ++pattern)
    {
        std::array<float, 9> v {};
        for (std::size_t j = 0; j < 9; ++j)
            v[j] = static_cast<float> ((pattern >> j) & 1u);
        // With five or more ones among nine values the fifth smallest is a one; with four it is
        // still a zero.
        const float ones = static_cast<float> (std::popcount (pattern));
        ASSERT_EQ (velmora::median_of_9 (v), ones >= 5.0f ? 1.0f : 0.0f) << pattern;
    }
    std::mt19937 random (11);
    // Nine draws from seven possible values make at least one repeat certain in each trial.
    std::uniform_int_distribution<int> small (0, 6);
    for (int trial = 0; trial < 2000; ++trial)
    {
        std::array<float, 9> v {};
        for (auto& x : v)
            x = static_cast<float> (small (random)) * 0.5f;
        std::array<float, 9> sorted = v;
        std::sort (sorted.begin(), sorted.end());
        ASSERT_EQ (velmora::median_of_9 (v), sorted[4]) << trial;
    }
}

TEST (LaneBands, FrameCountsAndSilence)
{
    struct Case
    {
        const char* name;
        std::size_t samples;
        std::size_t frames;
    };
    // The frame count is samples / 256 + 1 in integers: 513 gives 3, 768 gives 4 and 22050 gives
    // 87.
    const Case cases[] = { { "shortest", 513, 3 }, { "one hop", 768, 4 }, { "a second", 22050, 87 } };
    for (const auto& c : cases)
    {
        const velmora::LaneBands bands = velmora::lane_bands (clicks_and_tone (c.samples), 0.0);
        for (const auto* band : { &bands.kickBand, &bands.snareBody, &bands.snareCrack, &bands.hihatBand,
                                  &bands.bassBand, &bands.fullBand, &bands.midBand, &bands.snare })
        {
            ASSERT_EQ (band->size(), c.frames) << c.name;
            for (const double v : *band)
                ASSERT_EQ (v, 0.0) << c.name << ": a zero gain must give zero envelopes";
        }
    }
    // One sample fewer than the shortest case above must throw.
    EXPECT_THROW ((void) velmora::lane_bands (std::vector<float> (512, 0.5f), 1.0), velmora::TooShortError);
}

TEST (SplitHarmonicPercussive, PartsAddUpAndBlocksAgreeWithTheWholeSong)
{
    const std::vector<float> x = clicks_and_tone (22050);
    const std::vector<double> padded = velmora::lane_pad (x);
    const std::uint64_t frames = x.size() / 256 + 1;
    const velmora::SpectraBlock whole = velmora::split_harmonic_percussive (padded, 1.3, 0, frames, frames);

    for (std::size_t i = 0; i < whole.magnitudes.size(); ++i)
    {
        ASSERT_GE (whole.percussive[i], 0.0f) << i;
        ASSERT_GE (whole.harmonic[i], 0.0f) << i;
        ASSERT_EQ (whole.harmonic[i], whole.magnitudes[i] - whole.percussive[i]) << i;
    }

    // The blocks start at multiples of 4 but may end elsewhere, as 13 shows. Their rows must equal
    // those of the whole song bit for bit, so the medians at a block's edge have to take in frames
    // outside it.
    for (const auto& [first, end] : { std::pair<std::uint64_t, std::uint64_t> { 0, 4 }, { 8, 13 }, { 40, 87 }, { 84, 87 } })
    {
        const velmora::SpectraBlock block = velmora::split_harmonic_percussive (padded, 1.3, first, end, frames);
        ASSERT_EQ (block.percussive.size(), (end - first) * 513);
        for (std::size_t i = 0; i < block.percussive.size(); ++i)
        {
            const std::size_t at = first * 513 + i;
            ASSERT_EQ (block.magnitudes[i], whole.magnitudes[at]) << first << ".." << end << ", " << i;
            ASSERT_EQ (block.percussive[i], whole.percussive[at]) << first << ".." << end << ", " << i;
        }
    }

    // A start at frame 2 is off the grid of 4, and an end of frames + 1 lies past the song; both
    // are refused.
    EXPECT_THROW ((void) velmora::split_harmonic_percussive (padded, 1.3, 2, 8, frames), std::logic_error);
    EXPECT_THROW ((void) velmora::split_harmonic_percussive (padded, 1.3, 0, frames + 1, frames), std::logic_error);
}

TEST (SplitHarmonicPercussive, ASteadyToneIsHarmonicAndClicksArePercussive)
{
    const std::vector<float> x = clicks_and_tone (22050 * 2);
    const std::vector<double> padded = velmora::lane_pad (x);
    const std::uint64_t frames = x.size() / 256 + 1;
    const velmora::SpectraBlock s = velmora::split_harmonic_percussive (padded, 1.0, 0, frames, frames);

    // Bin 4 holds the 86 Hz tone; between clicks (frame 54 reads samples 13312..14335, clear of
    // the clicks at 11024 and 16536) it is nearly all harmonic.
    const std::size_t tone = 54 * 513 + 4;
    EXPECT_GT (s.harmonic[tone], 10.0f * s.percussive[tone]);
    // At a click, high bins are nearly all percussive.
    const std::size_t click = 86 * 513 + 400; // sample 22048 is a click (4 x 5512)
    EXPECT_GT (s.percussive[click], 10.0f * s.harmonic[click]);
}

TEST (SplitHarmonicPercussive, WithBothMediansZeroTheMagnitudeIsSplitInHalves)
{
    // One frame of a bin-centred cosine: its window covers exactly 1024 samples of the tone,
    // so only bins 99..101 are non-zero once the tiny gain has rounded the FFT's residue to
    // 0 in floats. At most 2 of any 9 coarse frames see the burst, and 3 of 9 bins are non-zero,
    // so both medians are 0 there.
    const std::uint64_t frames = 40;
    const std::uint64_t burst = 20;
    std::vector<double> padded (1024 + (frames - 1) * 256, 0.0);
    for (std::size_t i = 0; i < 1024; ++i)
        padded[burst * 256 + i] = std::cos (2.0 * M_PI * 100.0 * static_cast<double> (i) / 1024.0);

    // A residue of about 1e-13 times 1e-33 is below the smallest float, about 1.4e-45, while the
    // three bins of the tone stay far above it.
    const velmora::SpectraBlock s = velmora::split_harmonic_percussive (padded, 1.0e-33, 0, frames, frames);
    const std::size_t row = burst * 513;
    ASSERT_EQ (s.magnitudes[row + 98], 0.0f);
    ASSERT_EQ (s.magnitudes[row + 102], 0.0f);
    for (std::size_t k = 99; k <= 101; ++k)
    {
        ASSERT_GT (s.magnitudes[row + k], 0.0f) << k;
        // With both medians 0 their share would be 0 / 0, so the split has to fall back to exactly
        // one half.
        EXPECT_EQ (s.percussive[row + k], 0.5f * s.magnitudes[row + k]) << k;
        EXPECT_EQ (s.harmonic[row + k], s.magnitudes[row + k] - s.percussive[row + k]) << k;
    }
}

TEST (LaneBands, FrameZeroIsComparedWithSilenceAndTheSnareCombinesItsBands)
{
    const std::vector<float> x = clicks_and_tone (10000);
    const double gain = 0.8;
    const velmora::LaneBands bands = velmora::lane_bands (x, gain);
    const std::vector<double> padded = velmora::lane_pad (x);
    const std::uint64_t frames = x.size() / 256 + 1;
    const velmora::SpectraBlock s = velmora::split_harmonic_percussive (padded, gain, 0, frames, frames);

    std::vector<double> logs;
    // Bins are 22050 / 1024 = 21.53 Hz apart, so 30 to 11000 Hz covers bins 2 to 510. These logs
    // are at least 0, so growth from silence is the log itself.
    for (std::size_t k = 2; k <= 510; ++k)
        logs.push_back (std::log1p (static_cast<double> (s.magnitudes[k]) * 100.0));
    EXPECT_EQ (bands.fullBand[0], velmora::pairwise_sum (logs.data(), logs.size(), 1));

    logs.clear();
    // The bass band, 30 to 200 Hz, ends at bin 9 (193.8 Hz) and reads the harmonic part.
    for (std::size_t k = 2; k <= 9; ++k)
        logs.push_back (std::log1p (static_cast<double> (s.harmonic[k]) * 100.0));
    EXPECT_EQ (bands.bassBand[0], velmora::pairwise_sum (logs.data(), logs.size(), 1));

    // The geometric mean of the two bands' averages per bin: bins 7 to 11 make 5 and bins 93 to
    // 232 make 140. A frame without growth in either one of the bands gives 0.
    for (std::size_t t = 0; t < frames; ++t)
        ASSERT_EQ (bands.snare[t], std::sqrt ((bands.snareBody[t] / 5.0) * (bands.snareCrack[t] / 140.0))) << t;
}

TEST (LaneBands, BlocksOf4096FramesJoinSeamlessly)
{
    // Just over two blocks of frames; the last block is short.
    const std::vector<float> x = clicks_and_tone (256 * 8300);
    const velmora::LaneBands bands = velmora::lane_bands (x, 1.0);
    const std::vector<double> padded = velmora::lane_pad (x);
    const std::uint64_t frames = x.size() / 256 + 1;

    // Frame 4096 opens the second block: its growth is measured against frame 4095.
    const velmora::SpectraBlock s = velmora::split_harmonic_percussive (padded, 1.0, 4092, 4100, frames);
    std::vector<double> growth;
    for (std::size_t k = 2; k <= 510; ++k)
    {
        const double now = std::log1p (static_cast<double> (s.magnitudes[4 * 513 + k]) * 100.0);
        const double before = std::log1p (static_cast<double> (s.magnitudes[3 * 513 + k]) * 100.0);
        growth.push_back (now - before > 0.0 ? now - before : 0.0);
    }
    EXPECT_EQ (bands.fullBand[4096], velmora::pairwise_sum (growth.data(), growth.size(), 1));
}

} // namespace
