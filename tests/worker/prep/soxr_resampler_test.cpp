/*
 * Tests the resampler against two independent yardsticks: a direct libsoxr run over one large
 * buffer, which must match bit for bit, and a mathematically computed tone, which must match
 * within a small tolerance. The table length_cases feeds both the length test and the bit test, so
 * a new row extends both. The remaining tests cover the name and the refusal of a zero rate.
 */
#include "worker/prep/soxr_resampler.h"

#include "core/audio/pcm_audio.h"

#include <gtest/gtest.h>

#include <soxr.h>

#include <algorithm>
#include <memory>
#include <random>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{

// Sample i is taken at time i / rate_hz with phase zero, so calling this with two rates gives the
// same tone on two grids. The tone test relies on that for its expected output.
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
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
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
            // ADD_FAILURE lets the loop go on, so one accepted rate does not hide the remaining
            // cases.
            ADD_FAILURE() << c.name << ": accepted";
        }
        catch (const velmora::AudioError& e)
        {
            EXPECT_STREQ (e.what(), "The audio has no sample rate.") << c.name;
        }
    }
}

struct LengthCase
{
    const char* name;
    std::size_t n;
    std::uint32_t in;
    std::uint32_t out;
};

// Lengths and rate pairs from none to several chunks, down, up and at odd ratios.
constexpr LengthCase length_cases[] = {
    { "empty", 0, 44100, 22050 },
    { "one sample", 1, 44100, 22050 },
    { "short", 1000, 44100, 22050 },
    { "several chunks down", 300001, 44100, 22050 },
    { "to 16 kHz", 100000, 44100, 16000 },
    { "up from 8 kHz", 30000, 8000, 22050 },
    { "odd ratio", 77777, 48000, 22050 },
    { "several chunks from 96 kHz", 277777, 96000, 22050 },
};

TEST (SoxrResampler, OutputLengthFollowsTheRatioAndNeverPassesItsBound)
{
    const vm_worker::SoxrResampler resampler;
    for (const auto& c : length_cases)
    {
        const std::vector<double> out = resampler.resample (sine (440.0, c.in, c.n), c.in, c.out);
        // For 300001 samples from 44100 to 22050, exact is 150000.5, so 149999 to 150001 output
        // samples pass. For the empty input the lower limit is -1, which is why that comparison is
        // made in double.
        const double exact = static_cast<double> (c.n) * c.out / c.in;
        EXPECT_LE (out.size(), static_cast<std::size_t> (exact + 1.0)) << c.name;
        EXPECT_GE (static_cast<double> (out.size()), std::floor (exact) - 1.0) << c.name;
    }
}

// The resampling as it was first written: the whole input in chunks of about 48000 output
// samples into one output buffer of the bound's size, with no block handed out.
std::vector<double> whole_buffer_resample (const std::vector<double>& signal, std::uint32_t in_rate_hz, std::uint32_t out_rate_hz)
{
    const double in_rate = in_rate_hz;
    const double out_rate = out_rate_hz;
    const std::size_t n = signal.size();
    // The extra 1.0 leaves room for rounding: one sample at half rate gives 1.5, hence a capacity
    // of one.
    const auto capacity = static_cast<std::size_t> (static_cast<double> (n) * out_rate / in_rate + 1.0);
    // Going from 44100 to 22050 gives chunks of 96000 input samples, so the 300001-sample case
    // takes four. The minimum of 1000 keeps chunks from becoming tiny at steep upward ratios.
    const auto chunk = static_cast<std::size_t> (std::max (in_rate * 48000.0 / out_rate, 1000.0));
    const soxr_io_spec_t io_spec = soxr_io_spec (SOXR_FLOAT64_S, SOXR_FLOAT64_S);
    const soxr_quality_spec_t quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    const std::unique_ptr<soxr, decltype (&soxr_delete)> soxr (soxr_create (in_rate, out_rate, 1, &error, &io_spec, &quality, nullptr),
                                                               &soxr_delete);
    std::vector<double> out (capacity, 0.0);
    std::size_t produced = 0;
    for (std::size_t consumed = 0; consumed < n; consumed += chunk)
    {
        // SOXR_FLOAT64_S means split channels, so libsoxr expects an array of channel pointers
        // even for one channel.
        const double* input_channels[1] = { signal.data() + consumed };
        double* output_channels[1] = { out.data() + produced };
        std::size_t written = 0;
        (void) soxr_process (soxr.get(), input_channels, std::min (n - consumed, chunk), nullptr, output_channels,
                             capacity - produced, &written);
        // The filter holds samples back, so a call may write fewer than its input suggests. The
        // next write position must come from this count and not from the ratio.
        produced += written;
    }
    // A null input tells libsoxr that the signal has ended and makes it hand out the samples still
    // held in the filter. Without this call the tail would be lost.
    double* output_channels[1] = { out.data() + produced };
    std::size_t written = 0;
    (void) soxr_process (soxr.get(), nullptr, 0, nullptr, output_channels, capacity - produced, &written);
    out.resize (produced + written);
    return out;
}

// Comparing bit patterns is stricter than ==, which treats -0.0 and 0.0 as equal, and it lets
// identical NaNs match.
bool same_bits (const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(), [] (double x, double y) { return std::bit_cast<std::uint64_t> (x) == std::bit_cast<std::uint64_t> (y); });
}

TEST (SoxrResampler, BlocksGiveTheWholeBuffersSamplesBitForBit)
{
    // The fixed seed repeats the noise from run to run. The generator is shared by the cases, so
    // inserting a row changes the noise of those after it.
    std::mt19937 random (63);
    std::normal_distribution<double> noise (0.0, 0.2);
    const vm_worker::SoxrResampler resampler;
    for (const auto& c : length_cases)
    {
        std::vector<double> signal = sine (440.0, c.in, c.n);
        for (auto& x : signal)
            x += noise (random);
        const auto expected = whole_buffer_resample (signal, c.in, c.out);
        EXPECT_TRUE (same_bits (resampler.resample (signal, c.in, c.out), expected)) << c.name;

        std::vector<double> blocks;
        std::size_t largest = 0;
        // The reader copies count samples starting at first into the given buffer, and the sink
        // appends what it receives. Joined in order, the blocks must equal the one-buffer result.
        resampler.resample_blocks (
            c.n, [&] (std::uint64_t first, std::size_t count, double* into) {
                largest = std::max (largest, count);
                std::copy_n (signal.begin() + static_cast<std::ptrdiff_t> (first), count, into);
            },
            c.in, c.out, [&] (const double* values, std::size_t count) { blocks.insert (blocks.end(), values, values + count); });
        EXPECT_TRUE (same_bits (blocks, expected)) << c.name;
        EXPECT_LE (static_cast<double> (largest), std::max (c.in * 48000.0 / c.out, 1000.0)) << c.name << ": one chunk at a time";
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
        // A timing slip shows up here as an amplitude error: one output sample of delay at 22050
        // Hz shifts the phase by about 0.125 radians, or up to 0.06 in value, far above the 1.0e-4
        // limit.
        const std::vector<double> expected = sine (440.0, c.out, out.size());
        double worst = 0.0;
        // The filter's edges are left out: only the settled middle is compared.
        for (std::size_t j = 2000; j + 2000 < out.size(); ++j)
            worst = std::max (worst, std::abs (out[j] - expected[j]));
        EXPECT_LT (worst, 1.0e-4) << c.name;
    }
}

} // namespace
