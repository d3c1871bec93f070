/*
 * Pins down the features measured from audio samples: 12 cepstral coefficients, 12 chroma shares,
 * a loudness and a brightness for each frame. The early tests cover refused input, frame counts
 * and window reach; the middle ones feed silence, sines and stereo with a known answer. Two tests
 * measure a song with and without its beginning and demand the same floats for the same samples.
 * reference_frame works one frame out independently with a direct transform, and the last test
 * makes allocations fail on a worker thread.
 */
#include "core/structure/mel_bands.h"
#include "core/structure/structure_features.h"
#include "core/threads/usable_processors.h"

#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::StructureFeatures;
using velmora::structure_features;

std::vector<float> sine (double hz, double rate, std::size_t n, double amplitude = 0.5)
{
    std::vector<float> x (n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float> (amplitude * std::sin (2.0 * std::numbers::pi * hz * static_cast<double> (i) / rate));
    return x;
}

std::vector<float> interleave (const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> x;
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        x.push_back (left[i]);
        x.push_back (right[i]);
    }
    return x;
}

std::vector<float> negated (std::vector<float> x)
{
    for (auto& v : x)
        v = -v;
    return x;
}

bool all_zero (const std::vector<float>& values)
{
    return std::all_of (values.begin(), values.end(), [] (float v) { return v == 0.0f; });
}

void expect_same (const StructureFeatures& a, const StructureFeatures& b, const char* name)
{
    EXPECT_EQ (a.rate, b.rate) << name;
    EXPECT_EQ (a.frames, b.frames) << name;
    EXPECT_EQ (a.mfcc, b.mfcc) << name;
    EXPECT_EQ (a.chroma, b.chroma) << name;
    EXPECT_EQ (a.loudness, b.loudness) << name;
    EXPECT_EQ (a.brightness, b.brightness) << name;
}

TEST (StructureFeatures, RefusesAudioWithoutChannelsOrRate)
{
    struct Case { const char* name; int channels; double rate; };
    // 1e300 gets the same message as a missing rate, while 4294967295, the largest 32-bit value,
    // is refused with the other message in the next test.
    const Case cases[] = {
        { "no channels", 0, 44100.0 },
        { "negative channels", -1, 44100.0 },
        { "rate 0", 1, 0.0 },
        { "negative rate", 1, -44100.0 },
        { "rate not a number", 1, std::numeric_limits<double>::quiet_NaN() },
        { "infinite rate", 1, std::numeric_limits<double>::infinity() },
        { "rate beyond 32 bits", 1, 1e300 },
    };
    const std::vector<float> x (100, 0.1f);
    for (const auto& c : cases)
    {
        try
        {
            (void) structure_features (x, c.channels, c.rate);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "structure_features: the audio has no channels or no sample rate.") << c.name;
        }
    }
}

TEST (StructureFeatures, MeasuresOnlyBetween1kHzAnd768kHz)
{
    // The buffers follow the rate a file declares: a made-up one must not size them.
    struct Case { double rate; const char* shown; };
    const Case refused[] = { { 1.0, "1" }, { 8.0, "8" }, { 999.5, "999.5" }, { 768000.5, "768000.5" }, { 1e9, "1000000000" },
                             { 4294967295.0, "4294967295" } };
    const std::vector<float> x (100, 0.1f);
    for (const auto& c : refused)
    {
        try
        {
            (void) structure_features (x, 1, c.rate);
            ADD_FAILURE() << c.shown << ": no exception";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_EQ (std::string (e.what()), std::string ("The audio declares a sample rate of ") + c.shown
                                                   + " Hz, outside the 1 kHz to 768 kHz whose sound can be measured.");
        }
    }
    for (const double rate : { 1000.0, 768000.0 })
        EXPECT_GT (structure_features (x, 1, rate).frames, 0u) << rate;
}

TEST (StructureFeatures, AudioWithoutAWholeFrameGivesAnEmptyRecord)
{
    const auto f = structure_features (std::vector<float> { 0.5f }, 2, 44100.0);
    EXPECT_EQ (f.rate, 10.0);
    EXPECT_EQ (f.frames, 0u);
    EXPECT_TRUE (f.mfcc.empty() && f.chroma.empty() && f.loudness.empty() && f.brightness.empty());
}

TEST (StructureFeatures, AShortSoundIsOneFrameCentredOnItsStart)
{
    const auto f = structure_features (sine (440.0, 44100.0, 1000), 1, 44100.0);
    EXPECT_EQ (f.rate, 10.0);
    ASSERT_EQ (f.frames, 1u);
    EXPECT_EQ (f.mfcc.size(), 12u);
    EXPECT_EQ (f.chroma.size(), 12u);
    EXPECT_EQ (f.loudness.size(), 1u);
    EXPECT_EQ (f.brightness.size(), 1u);
    EXPECT_GT (f.loudness[0], 0.0f);
}

TEST (StructureFeatures, HopAndTransformSizeFollowTheRate)
{
    // The hop shows in the frame count and the rate; the transform size in the last sample
    // that frame 0 still reaches (sample N/2 - 1, under the window's last, tiny, weight).
    struct Case { const char* name; double rate; std::size_t hop; std::size_t size; };
    // The hop is a tenth of the rate, rounded: 11025 / 10 = 1102.5 becomes 1103, so that rate
    // gives 9.9955 frames a second and not 10.
    const Case cases[] = {
        { "44100", 44100.0, 4410, 8192 },
        { "48000", 48000.0, 4800, 8192 },
        { "22050", 22050.0, 2205, 4096 },
        { "16000", 16000.0, 1600, 4096 },
        { "11025, half rounded away from zero", 11025.0, 1103, 2048 },
        { "8000", 8000.0, 800, 2048 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (structure_features (std::vector<float> (c.hop - 1), 1, c.rate).frames, 1u) << c.name;
        const auto two = structure_features (std::vector<float> (c.hop), 1, c.rate);
        EXPECT_EQ (two.frames, 2u) << c.name;
        EXPECT_EQ (two.rate, c.rate / static_cast<double> (c.hop)) << c.name;

        // Frame 0 starts half a transform before the sound, so window place N - 1 holds sample N/2
        // - 1. At 44100 Hz a click at 4095 must be heard and one at 4096 must not.
        for (const std::size_t at : { c.size / 2 - 1, c.size / 2 })
        {
            std::vector<float> click (c.size, 0.0f);
            click[at] = 1.0f;
            const auto f = structure_features (click, 1, c.rate);
            EXPECT_EQ (f.loudness[0] > 0.0f, at < c.size / 2) << c.name << ", click at " << at;
        }
    }
}

TEST (StructureFeatures, TheFilterBankEndsAtHalfTheRateOrAt11kHz)
{
    struct Case { const char* name; double rate; std::size_t size; double top_hz; };
    const Case cases[] = { { "8000", 8000.0, 2048, 4000.0 }, { "44100", 44100.0, 8192, 11000.0 } };
    for (const auto& c : cases)
    {
        const auto filters = velmora::mel_filterbank (c.size, c.rate);
        ASSERT_EQ (filters.size(), 128u) << c.name;
        const auto& last = filters.back();
        ASSERT_FALSE (last.weights.empty()) << c.name;
        // At 8 kHz a bin is 8000 / 2048 = 3.91 Hz wide, so the last weighted bin must lie between
        // 3992.2 Hz and 4000 Hz, the upper end excluded because a triangle's weight is 0 at its
        // edge. The first filter must leave out bin 0, the constant part of the sound.
        const double bin_hz = c.rate / static_cast<double> (c.size);
        const double last_hz = static_cast<double> (last.first_bin + last.weights.size() - 1) * bin_hz;
        EXPECT_LT (last_hz, c.top_hz) << c.name;
        EXPECT_GE (last_hz, c.top_hz - 2.0 * bin_hz) << c.name;
        EXPECT_GT (filters.front().first_bin, 0u) << c.name;
    }
}

TEST (StructureFeatures, ChromaReachesUpToHalfTheRateAt8kHz)
{
    const auto f = structure_features (sine (3990.0, 8000.0, 8000), 1, 8000.0);
    // 12 * log2 (3990 / 440) + 69 = 107.2 rounds to note 107, and 107 % 12 = 11. Frame 5 has its
    // whole window inside the second of sound.
    const float b = f.chroma[5 * 12 + 11]; // 3990 Hz lies nearest B
    EXPECT_GT (b, 0.5f);
}

TEST (StructureFeatures, SilenceGivesZeros)
{
    // 44100 / 4410 + 1 = 11 frames. Brightness is a ratio whose divisor is 0 in silence, so this
    // asks for a plain 0 and rules out a NaN, which all_zero would reject.
    const auto f = structure_features (std::vector<float> (44100, 0.0f), 1, 44100.0);
    EXPECT_EQ (f.frames, 11u);
    EXPECT_TRUE (all_zero (f.mfcc));
    EXPECT_TRUE (all_zero (f.chroma));
    EXPECT_TRUE (all_zero (f.loudness));
    EXPECT_TRUE (all_zero (f.brightness));
}

TEST (StructureFeatures, A440HzSineIsPitchClassA)
{
    const auto f = structure_features (sine (440.0, 44100.0, 44100), 1, 44100.0);
    // The first and last frames are left out because half of their window lies beyond the sound.
    // Adding 1 to t avoids subtracting from an unsigned count.
    for (std::size_t t = 1; t + 1 < f.frames; ++t)
    {
        EXPECT_GT (f.chroma[t * 12 + 9], 0.9f) << "frame " << t;
        EXPECT_GT (f.brightness[t], 0.0f) << "frame " << t;
        EXPECT_LT (f.brightness[t], 1.0f) << "frame " << t;
    }
}

TEST (StructureFeatures, StereoIsHeardAsTheMeanOfItsChannels)
{
    const auto mono = sine (330.0, 22050.0, 30000);
    expect_same (structure_features (interleave (mono, mono), 2, 22050.0), structure_features (mono, 1, 22050.0),
                 "equal channels");

    const auto opposite = structure_features (interleave (mono, negated (mono)), 2, 22050.0);
    const auto silence = structure_features (std::vector<float> (mono.size(), 0.0f), 1, 22050.0);
    expect_same (opposite, silence, "opposite channels");
}

TEST (StructureFeatures, BlocksOfTransformsChangeNoValue)
{
    // Frame t of a song and frame t - 64 of the same song without its first 64 hops hold the
    // same samples, but sit at different places in their blocks of 64 transforms.
    constexpr double rate = 8000.0;
    constexpr std::size_t hop = 800;
    std::mt19937 random (23);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    std::vector<float> x (100 * hop);
    for (auto& v : x)
        v = noise (random);
    const std::vector<float> later (x.begin() + 64 * hop, x.end());
    const auto whole = structure_features (x, 1, rate);
    const auto part = structure_features (later, 1, rate);
    ASSERT_EQ (whole.frames, part.frames + 64);
    // Frame 70 pairs with frame 6 of the shorter song. A window reaches back 1024 samples, more
    // than one hop of 800, so the shorter song's frames 0 and 1 see silence where the whole song
    // has noise.
    for (std::size_t t = 70; t < whole.frames; ++t)
    {
        const std::size_t u = t - 64;
        EXPECT_EQ (whole.loudness[t], part.loudness[u]) << t;
        EXPECT_EQ (whole.brightness[t], part.brightness[u]) << t;
        for (std::size_t k = 0; k < 12; ++k)
        {
            EXPECT_EQ (whole.mfcc[t * 12 + k], part.mfcc[u * 12 + k]) << t << ", " << k;
            EXPECT_EQ (whole.chroma[t * 12 + k], part.chroma[u * 12 + k]) << t << ", " << k;
        }
    }
}

//==============================================================================
// One frame worked out from the definitions, with a direct DFT in place of the FFT.

struct Reference
{
    std::vector<double> mfcc, chroma;
    double loudness = 0.0, brightness = 0.0;
};

// Linear up to 1000 Hz and logarithmic above. The branches meet at 15, since 3 * 1000 / 200 = 15,
// and 6400 Hz gives 15 + 27 = 42. slaney_hz undoes this and must switch at that same 15.
double slaney_mel (double f)
{
    return f < 1000.0 ? 3.0 * f / 200.0 : 15.0 + 27.0 * std::log (f / 1000.0) / std::log (6.4);
}

double slaney_hz (double m)
{
    return m < 15.0 ? 200.0 * m / 3.0 : 1000.0 * std::exp (std::log (6.4) * (m - 15.0) / 27.0);
}

// Slow loops over all bins and samples that share no code with the measured function. The hop and
// size passed in must be those structure_features picks for the rate, and the frame must contain
// sound, because brightness divides by the summed band levels.
Reference reference_frame (const std::vector<float>& x, double rate, std::size_t hop, std::size_t size, std::size_t t)
{
    const std::size_t bins = size / 2 + 1;
    std::vector<double> s (size, 0.0);
    for (std::size_t i = 0; i < size; ++i)
    {
        // Signed, because a window starts half a transform before its centre: at size 2048 and hop
        // 800, frame 0 starts at -1024 and frame 2 at 1600 - 1024 = 576. Places outside the sound
        // keep their 0.
        const long at = static_cast<long> (t * hop + i) - static_cast<long> (size / 2);
        // The Hann window divides by size, not size - 1, so its weight is 0 at place 0 but just
        // above 0 at the last place.
        if (at >= 0 && at < static_cast<long> (x.size()))
            s[i] = x[static_cast<std::size_t> (at)]
                   * (0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (size)));
    }
    std::vector<double> m (bins);
    for (std::size_t k = 0; k < bins; ++k)
    {
        long double re = 0.0L, im = 0.0L;
        for (std::size_t i = 0; i < size; ++i)
        {
            // Taking k * i modulo size removes whole turns, which change neither sine nor cosine,
            // and keeps the angle small enough to lose little precision.
            const long double angle = 2.0L * std::numbers::pi_v<long double> * static_cast<long double> ((k * i) % size)
                                      / static_cast<long double> (size);
            re += s[i] * std::cos (angle);
            im -= s[i] * std::sin (angle);
        }
        // Under this window a sine of amplitude A on a bin's centre has magnitude A * size / 4, so
        // the factor brings it to 8A whatever the transform size.
        m[k] = static_cast<double> (std::sqrt (re * re + im * im)) * 32.0 / static_cast<double> (size);
    }

    Reference r;
    r.chroma.assign (12, 0.0);
    double total = 0.0;
    // Bin 0 is skipped, since log2 of 0 has no finite value.
    for (std::size_t k = 1; k < bins; ++k)
    {
        const double f = static_cast<double> (k) * rate / static_cast<double> (size);
        if (f < 100.0 || f > std::min (rate / 2.0, 5000.0))
            continue;
        // Note numbers with 440 Hz at 69, so 69 % 12 = 9 is pitch class A. A tone of 1234.5 Hz
        // gives 86.9, hence note 87 and class 3.
        const double p = std::round (12.0 * std::log2 (f / 440.0) + 69.0);
        r.chroma[static_cast<std::size_t> ((static_cast<long> (p) % 12 + 12) % 12)] += m[k] * m[k];
        total += m[k] * m[k];
    }
    // The small term keeps a silent frame at 0 in place of 0 / 0; with sound the 12 shares add up
    // to just under 1.
    for (auto& c : r.chroma)
        c /= total + 1e-6;

    const double lo = slaney_mel (30.0), hi = slaney_mel (std::min (rate / 2.0, 11000.0));
    // 128 overlapping triangles need 130 edges: filter j climbs from e[j] to a peak of 1 at e[j +
    // 1] and falls to 0 at e[j + 2]. The edges are evenly spaced in mel, so above 1000 Hz they
    // grow wider apart in Hz.
    std::vector<double> e (130);
    for (std::size_t i = 0; i < 130; ++i)
        e[i] = slaney_hz (lo + static_cast<double> (i) * (hi - lo) / 129.0);
    std::vector<double> log_mel (128);
    for (std::size_t j = 0; j < 128; ++j)
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < bins; ++k)
        {
            const double f = static_cast<double> (k) * rate / static_cast<double> (size);
            sum += std::max (0.0, std::min ((f - e[j]) / (e[j + 1] - e[j]), (e[j + 2] - f) / (e[j + 2] - e[j + 1])))
                   * m[k];
        }
        // log1p keeps a silent band at exactly 0 and stays accurate for tiny sums.
        log_mel[j] = std::log1p (1000.0 * sum);
    }
    // Coefficient 0, which only follows the overall level, is left out, so coefficient k is stored
    // at place k - 1.
    for (int k = 1; k <= 12; ++k)
    {
        double c = 0.0;
        for (std::size_t j = 0; j < 128; ++j)
            c += log_mel[j] * std::cos (k * std::numbers::pi * (static_cast<double> (j) + 0.5) / 128.0)
                 * std::sqrt (2.0 / 128.0);
        r.mfcc.push_back (c);
    }
    double sum = 0.0, moment = 0.0;
    for (std::size_t j = 0; j < 128; ++j)
    {
        sum += log_mel[j];
        moment += static_cast<double> (j) * log_mel[j];
    }
    r.loudness = sum / 128.0;
    // The mean band index weighted by level, divided by the last index: 0 if all the level were in
    // band 0, 1 if it were in band 127.
    r.brightness = moment / sum / 127.0;
    return r;
}

TEST (StructureFeatures, OneFrameMatchesADirectTransformAndTheDefinitions)
{
    constexpr double rate = 8000.0;
    auto x = sine (440.0, rate, 4000, 0.4);
    const auto second = sine (1234.5, rate, 4000, 0.25);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] += second[i];
    const auto f = structure_features (x, 1, rate);
    ASSERT_EQ (f.frames, 6u);

    const auto close = [] (double got, double want) { return std::abs (got - want) <= 2e-6 * std::max (1.0, std::abs (want)); };
    // Frame 0 has half its window before the sound and frame 2 covers samples 576 to 2623, so a
    // padded and a full window are both compared.
    for (const std::size_t t : { std::size_t { 0 }, std::size_t { 2 } })
    {
        const auto r = reference_frame (x, rate, 800, 2048, t);
        for (std::size_t k = 0; k < 12; ++k)
        {
            EXPECT_PRED2 (close, f.mfcc[t * 12 + k], r.mfcc[k]) << "frame " << t << ", coefficient " << k + 1;
            EXPECT_PRED2 (close, f.chroma[t * 12 + k], r.chroma[k]) << "frame " << t << ", class " << k;
        }
        EXPECT_PRED2 (close, f.loudness[t], r.loudness) << "frame " << t;
        EXPECT_PRED2 (close, f.brightness[t], r.brightness) << "frame " << t;
    }
}

TEST (StructureFeatures, ALongSongSharedBetweenThreadsKeepsEveryValue)
{
    // 24 minutes of noise at 8 kHz and the same without its first 1000 hops: a long song is
    // measured on several threads, and the two split their frames at different places, yet
    // frame t of the one and frame t - 1000 of the other hold the same samples.
    constexpr double rate = 8000.0;
    constexpr std::size_t hop = 800;
    constexpr std::size_t shift = 1000;
    std::mt19937 random (29);
    std::normal_distribution<float> noise (0.0f, 0.2f);
    std::vector<float> x (14400 * hop);
    for (auto& v : x)
        v = noise (random);
    const std::vector<float> later (x.begin() + static_cast<std::ptrdiff_t> (shift * hop), x.end());
    const auto whole = structure_features (x, 1, rate);
    const auto part = structure_features (later, 1, rate);
    ASSERT_EQ (whole.frames, part.frames + shift);
    // std::equal is given both ends, so a difference in length fails too. At 12 values a frame the
    // comparison starts at 1002 * 12 = 12024 in one and at 24 in the other.
    const auto same_from = [] (const std::vector<float>& a, const std::vector<float>& b, std::size_t per_frame) {
        // The first frames of the later song see silence before its start; from the third on
        // their windows lie wholly inside it.
        constexpr std::size_t first = 2;
        return std::equal (a.begin() + static_cast<std::ptrdiff_t> ((shift + first) * per_frame), a.end(),
                           b.begin() + static_cast<std::ptrdiff_t> (first * per_frame), b.end());
    };
    EXPECT_TRUE (same_from (whole.loudness, part.loudness, 1));
    EXPECT_TRUE (same_from (whole.brightness, part.brightness, 1));
    EXPECT_TRUE (same_from (whole.mfcc, part.mfcc, 12));
    EXPECT_TRUE (same_from (whole.chroma, part.chroma, 12));
}

TEST (StructureFeatures, AFailureOnAMeasuringThreadReachesTheCaller)
{
    // Four minutes at 8 kHz: 2401 frames in 38 blocks, measured on two threads. The callers
    // open the song without sections when the features throw, as they did on one thread; a
    // failure on the second thread must reach them the same way, not end the program.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    if (velmora::usable_processor_count() < 2)
        GTEST_SKIP() << "one processor to run on: no other thread is started";
    const auto x = sine (440.0, 8000.0, 240 * 8000);
    bool seen = false;
    // An attempt in which no worker allocation failed proves nothing, so the song is measured
    // again, up to 20 times, until a failure is seen.
    for (int attempt = 0; attempt < 20 && ! seen; ++attempt)
    {
        // Lives for one attempt, so it is gone before the measurement after the loop, which must
        // succeed.
        const velmora::test::WorkerAllocationsFail fail;
        bool threw = false;
        try
        {
            (void) structure_features (x, 1, 8000.0);
        }
        catch (const std::bad_alloc&)
        {
            threw = true;
        }
        seen = fail.failed();
        // Checks both directions: a failed allocation must reach the caller as bad_alloc, and none
        // may be thrown without one.
        EXPECT_EQ (threw, seen) << "attempt " << attempt;
    }
    EXPECT_TRUE (seen) << "no frame was measured on a second thread";
    // A failed run must leave nothing behind that spoils a later one: 1920000 / 800 + 1 = 2401
    // frames.
    EXPECT_EQ (structure_features (x, 1, 8000.0).frames, 2401U);
}

} // namespace
