#include "worker/prep/soxr_resampler.h"

#include "core/audio/pcm_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{

std::vector<double> sine (double hz, double rate_hz, std::size_t n)
{
    std::vector<double> v (n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 0.5 * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / rate_hz);
    return v;
}

TEST (SoxrResampler, NameIsTheLibraryVersionAndTheRecipe)
{
    const std::string name = vm_worker::SoxrResampler().name();
    EXPECT_EQ (name.rfind ("libsoxr-", 0), 0u) << name;
    EXPECT_EQ (name.substr (name.size() - 3), " HQ") << name;
}

TEST (SoxrResampler, EitherRateZeroIsRefused)
{
    const std::vector<double> signal (100, 0.25);
    const vm_worker::SoxrResampler resampler;
    struct Case
    {
        const char* name;
        std::uint32_t in;
        std::uint32_t out;
    };
    const Case cases[] = { { "input", 0, 22050 }, { "output", 44100, 0 }, { "both", 0, 0 } };
    for (const auto& c : cases)
    {
        try
        {
            (void) resampler.resample (signal, c.in, c.out);
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const velmora::AudioError& e)
        {
            EXPECT_STREQ (e.what(), "The audio has no sample rate.") << c.name;
        }
    }
}

TEST (SoxrResampler, OutputLengthFollowsTheRatioAndNeverPassesItsBound)
{
    const vm_worker::SoxrResampler resampler;
    struct Case
    {
        const char* name;
        std::size_t n;
        std::uint32_t in;
        std::uint32_t out;
    };
    const Case cases[] = {
        { "empty", 0, 44100, 22050 },
        { "one sample", 1, 44100, 22050 },
        { "short", 1000, 44100, 22050 },
        { "several chunks down", 300001, 44100, 22050 },
        { "to 16 kHz", 100000, 44100, 16000 },
        { "up from 8 kHz", 30000, 8000, 22050 },
        { "odd ratio", 77777, 48000, 22050 },
    };
    for (const auto& c : cases)
    {
        const std::vector<double> out = resampler.resample (sine (440.0, c.in, c.n), c.in, c.out);
        const double exact = static_cast<double> (c.n) * c.out / c.in;
        EXPECT_LE (out.size(), static_cast<std::size_t> (exact + 1.0)) << c.name;
        EXPECT_GE (static_cast<double> (out.size()), std::floor (exact) - 1.0) << c.name;
    }
}

TEST (SoxrResampler, KeepsATonesShapeAndTimingAcrossChunks)
{
    const vm_worker::SoxrResampler resampler;
    struct Case
    {
        const char* name;
        std::uint32_t in;
        std::uint32_t out;
        std::size_t n;
    };
    const Case cases[] = {
        { "44100 to 22050, three chunks", 44100, 22050, 250000 },
        { "44100 to 16000", 44100, 16000, 100000 },
        { "8000 to 22050", 8000, 22050, 40000 },
    };
    for (const auto& c : cases)
    {
        const std::vector<double> out = resampler.resample (sine (440.0, c.in, c.n), c.in, c.out);
        const std::vector<double> expected = sine (440.0, c.out, out.size());
        double worst = 0.0;
        // The filter's edges are left out: only the settled middle is compared.
        for (std::size_t j = 2000; j + 2000 < out.size(); ++j)
            worst = std::max (worst, std::abs (out[j] - expected[j]));
        EXPECT_LT (worst, 1.0e-4) << c.name;
    }
}

} // namespace
