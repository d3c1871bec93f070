/*
 * Checks the building blocks shared by spectral steps: the fixed tables, the conversion of a band
 * in Hz to FFT bins, the mirrored padding and the windowed magnitudes. The numbers belong
 * together: a 1024-sample frame at 22050 Hz gives 513 bins, 21.533203125 Hz apart, and padding by
 * 512 on each side centres the first frame on sample 0. Padded samples go into the magnitudes,
 * which are written as rows of 513, one row a frame. Input that is too short, an empty band and a
 * wrong buffer size are refused by exceptions.
 */
#include "worker/features/spectra.h"

#include "core/spectral/too_short_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace
{

TEST (SpectraTables, BinFrequenciesAndWindow)
{
    const auto& f = velmora::fft_bin_frequencies();
    EXPECT_EQ (f[0], 0.0);
    // 22050 / 1024 has an exact binary form, so the bin centres can be compared without a
    // tolerance.
    EXPECT_EQ (f[1], 21.533203125);
    EXPECT_EQ (f[511], 511 * 21.533203125);
    EXPECT_EQ (f[512], 11025.0);

    const auto& w = velmora::hann_window();
    EXPECT_EQ (w[0], 0.0);
    EXPECT_EQ (w[512], 1.0);
    EXPECT_NEAR (w[256], 0.5, 1e-15);
    // This is the periodic window: its peak is at 512 and the last value mirrors w[1]. A symmetric
    // window of 1024 would end in 0.
    EXPECT_NEAR (w[1023], w[1], 1e-15);
}

TEST (SpectraTables, FilterbankBandsCoverBins2To510)
{
    const auto& bank = velmora::mel_filterbank();
    ASSERT_EQ (bank.size(), 513u * 128u);
    // The weights are stored bin by bin, with the 128 bands of one bin next to each other.
    const auto weight = [&] (std::size_t k, std::size_t m) { return bank[k * 128 + m]; };

    // The start values lie on the wrong sides of each other, so a band without any weight ends
    // with lowest 513 above highest 0 and fails the check further down.
    std::vector<std::size_t> lowest (128, 513), highest (128, 0);
    for (std::size_t k = 0; k < 513; ++k)
        for (std::size_t m = 0; m < 128; ++m)
        {
            ASSERT_GE (weight (k, m), 0.0) << k << ", " << m;
            ASSERT_LE (weight (k, m), 1.0) << k << ", " << m;
            if (weight (k, m) > 0.0)
            {
                lowest[m] = std::min (lowest[m], k);
                // Bins are visited in ascending order, so the last assignment is the highest one.
                highest[m] = k;
            }
        }
    EXPECT_EQ (lowest[0], 2u);
    EXPECT_EQ (highest[0], 3u);
    EXPECT_EQ (lowest[127], 485u);
    EXPECT_EQ (highest[127], 510u);
    for (std::size_t m = 0; m < 128; ++m)
        EXPECT_LE (lowest[m], highest[m]) << "band " << m << " has no bin";
    for (const std::size_t k : { 0, 1, 511, 512 })
        for (std::size_t m = 0; m < 128; ++m)
            EXPECT_EQ (weight (k, m), 0.0) << "bin " << k << ", band " << m;
}

TEST (BandBins, FindTheBinsInsideABand)
{
    struct Case
    {
        const char* name;
        double low;
        double high;
        std::uint64_t first;
        std::uint64_t last;
    };
    // Both ends are inclusive and refer to bin centres: 30 / 21.533 is 1.39, so the first bin is
    // 2, and 200 / 21.533 is 9.29, so the last is 9. A band that starts at 200 begins at bin 10
    // and shares no bin with the one that ends there.
    const Case cases[] = {
        { "full", 30, 11000, 2, 510 },     { "low", 30, 200, 2, 9 },           { "kick", 30, 120, 2, 5 },
        { "snare body", 150, 250, 7, 11 }, { "snare crack", 2000, 5000, 93, 232 },
        { "hi-hat", 6000, 11025, 279, 512 }, { "mid", 200, 6000, 10, 278 },
        { "one bin centre", 21.533203125, 21.533203125, 1, 1 },
    };
    for (const auto& c : cases)
    {
        const velmora::BinRange range = velmora::band_bins (c.low, c.high);
        EXPECT_EQ (range.first, c.first) << c.name;
        EXPECT_EQ (range.last, c.last) << c.name;
    }
}

TEST (BandBins, ABandBetweenTwoBinCentresIsRefused)
{
    // The centres around the first band are 21.53 and 43.07 Hz, both outside it; the second lies
    // above the last centre, 11025 Hz; the third has its limits reversed.
    for (const auto& [low, high] : { std::pair { 22.0, 43.0 }, std::pair { 11025.5, 20000.0 }, std::pair { 500.0, 400.0 } })
    {
        try
        {
            (void) velmora::band_bins (low, high);
            ADD_FAILURE() << low << ".." << high << " accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "band_bins: no FFT bin lies in the band.");
        }
    }
}

TEST (ReflectPad, RefusesFewerThan513Samples)
{
    // Mirroring 512 samples without repeating the edge needs x[512], so 513 is the smallest length
    // that works.
    for (const std::size_t n : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 512 } })
    {
        const std::vector<float> signal (n, 0.5f);
        try
        {
            (void) velmora::reflect_pad (signal);
            ADD_FAILURE() << n << " samples accepted";
        }
        catch (const velmora::TooShortError& e)
        {
            EXPECT_EQ (std::string (e.what()), "The audio has " + std::to_string (n)
                                                   + " samples at 22 050 Hz; at least 513 are needed (about 23 ms).");
        }
    }
}

TEST (ReflectPad, MirrorsWithoutRepeatingTheEdgeSamples)
{
    std::vector<float> x (600);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float> (i) + 0.5f;
    const std::vector<double> out = velmora::reflect_pad (x);
    ASSERT_EQ (out.size(), 1624u);
    EXPECT_EQ (out[512], x[0]);
    EXPECT_EQ (out[511], x[1]);
    EXPECT_EQ (out[0], x[512]);
    EXPECT_EQ (out[1111], x[599]);
    EXPECT_EQ (out[1112], x[598]);
    // The back padding starts with x[598] and takes 512 samples, so it ends at x[87].
    EXPECT_EQ (out[1623], x[599 - 512]);

    const std::vector<float> shortest (513, 0.25f);
    EXPECT_EQ (velmora::reflect_pad (shortest).size(), 1537u);
}

TEST (FrameMagnitudes, ABinCentredToneAndAConstant)
{
    // cos(2 pi 64 i / 1024) under the Hann window: 256 at bin 64 and 128 at its neighbours,
    // so 8 and 4 after the 1/32 scaling. A constant 1 gives 512 at bin 0 and 256 at bin 1.
    std::vector<double> tone (1024), constant (1024, 1.0);
    for (std::size_t i = 0; i < 1024; ++i)
        tone[i] = std::cos (2.0 * std::numbers::pi * 64.0 * static_cast<double> (i) / 1024.0);

    std::vector<double> m (513);
    // The arguments after the hop are the first frame and the one past the last. For frame 0 the
    // hop makes no difference.
    velmora::frame_magnitudes (tone, 256, 0, 1, m);
    EXPECT_NEAR (m[64], 8.0, 1e-12);
    EXPECT_NEAR (m[63], 4.0, 1e-12);
    EXPECT_NEAR (m[65], 4.0, 1e-12);
    // A Hann window spreads a tone centred on a bin over that bin and its two neighbours only, so
    // bin 10 holds nothing but rounding.
    EXPECT_NEAR (m[10], 0.0, 1e-12);

    velmora::frame_magnitudes (constant, 256, 0, 1, m);
    EXPECT_NEAR (m[0], 16.0, 1e-12);
    EXPECT_NEAR (m[1], 8.0, 1e-12);
    EXPECT_NEAR (m[2], 0.0, 1e-12);
}

TEST (FrameMagnitudes, FramesFollowTheHopAndGroupsDoNotShowInTheResult)
{
    // Exactly enough for 300 frames: the last one starts at 2990 and ends with the signal.
    std::vector<double> padded (1024 + 299 * 10);
    for (std::size_t i = 0; i < padded.size(); ++i)
        padded[i] = std::sin (0.01 * static_cast<double> (i * i % 7919));

    std::vector<double> all (300 * 513);
    velmora::frame_magnitudes (padded, 10, 0, 300, all);
    std::vector<double> one (513);
    // The ends of the range and both sides of a multiple of 256, each computed alone and compared
    // with its row from the long run.
    for (const std::uint64_t f : { 0u, 255u, 256u, 299u })
    {
        velmora::frame_magnitudes (padded, 10, f, f + 1, one);
        // Equality is exact: a frame may not depend, even in its last bit, on which others are
        // computed with it.
        for (std::size_t k = 0; k < 513; ++k)
            ASSERT_EQ (one[k], all[f * 513 + k]) << "frame " << f << ", bin " << k;
    }
}

TEST (FrameMagnitudes, RefusesFramesPastTheSignal)
{
    std::vector<double> padded (2000, 0.0);
    std::vector<double> out (2 * 513);
    // The second frame would need samples 1000 to 2023, but there are only 2000.
    EXPECT_THROW (velmora::frame_magnitudes (padded, 1000, 0, 2, out), std::logic_error);
    std::vector<double> small (513);
    // Both frames fit in the signal here, but the output has room for 513 values and needs 1026.
    EXPECT_THROW (velmora::frame_magnitudes (padded, 10, 0, 2, small), std::logic_error);
}

} // namespace
