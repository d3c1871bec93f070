/*
 * Checks the way from decoded audio to the mono float signals at 22050 Hz and 16000 Hz. Channels
 * are averaged frame by frame, the mono signal is resampled unless it already has the target rate,
 * and the result is rounded to float; the 16000 Hz signal is also scaled to the 16-bit range. A
 * fake resampler shows when resampling happens and with what input. The last tests use the real
 * one to prove that shorter or leaner routes give the same samples to the bit.
 */
#include "worker/prep/mono_signal.h"

#include "fake_resampler.h"
#include "worker/prep/soxr_resampler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace
{

using prep_tests::FakeResampler;

velmora::PcmAudio audio_of (std::vector<double> samples, std::uint32_t channels, std::uint32_t rate_hz = 44100)
{
    velmora::PcmAudio audio;
    audio.channels = channels;
    audio.sampleRate = rate_hz;
    // Whole frames only: three samples in two channels make one frame. Zero channels are handled
    // apart to avoid dividing by zero.
    audio.frames = channels == 0 ? 0 : samples.size() / channels;
    audio.samples = std::move (samples);
    return audio;
}

bool same_bits (double a, double b)
{
    // Unlike ==, this tells -0.0 from 0.0.
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

TEST (AllFinite, RejectsNaNAndInfinities)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        std::vector<double> values;
        bool finite;
    };
    // The ordinary values reach close to both ends of the double range, where a check that did
    // arithmetic on them could overflow or lose them. An empty list counts as finite.
    const Case cases[] = {
        { "no values", {}, true },
        { "ordinary", { 0.0, -1.0, 1.0e308, 4.9e-324 }, true },
        { "NaN", { 0.0, std::nan (""), 1.0 }, false },
        { "infinity", { inf }, false },
        { "minus infinity last", { 0.5, -inf }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::all_finite (c.values), c.finite) << c.name;
}

TEST (Downmix, MonoComesBackBitForBit)
{
    const std::vector<double> samples = { 0.25, -0.0, 0.0, -1.0, 1.0e-300 };
    const std::vector<double> mono = velmora::downmix_to_mono (audio_of (samples, 1));
    ASSERT_EQ (mono.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_TRUE (same_bits (mono[i], samples[i])) << i;
}

TEST (Downmix, AveragesTheChannelsOfEachFrame)
{
    struct Case
    {
        const char* name;
        std::vector<double> samples;
        std::uint32_t channels;
        std::vector<double> mono;
    };
    // The three-channel result is written as the sum itself, because float addition depends on its
    // order: from -0.0, channel by channel, with one division at the end. The comparison is exact.
    const Case cases[] = {
        { "stereo", { 0.5, 0.25, -1.0, 1.0, 0.125, 0.125 }, 2, { 0.375, 0.0, 0.125 } },
        { "three channels", { 0.3, 0.6, 0.9 }, 3, { ((-0.0 + 0.3) + 0.6 + 0.9) / 3.0 } },
        { "eight channels", { 1, 2, 3, 4, 5, 6, 7, 8 }, 8, { 4.5 } },
    };
    for (const auto& c : cases)
    {
        const std::vector<double> mono = velmora::downmix_to_mono (audio_of (c.samples, c.channels));
        ASSERT_EQ (mono.size(), c.mono.size()) << c.name;
        for (std::size_t i = 0; i < mono.size(); ++i)
            EXPECT_EQ (mono[i], c.mono[i]) << c.name << ", frame " << i;
    }
    // Two silent channels of -0.0 stay -0.0, as the reference's sum from -0.0 does.
    EXPECT_TRUE (std::signbit (velmora::downmix_to_mono (audio_of ({ -0.0, -0.0 }, 2))[0]));
}

TEST (Downmix, RefusesAudioThatDoesNotHoldItsFrames)
{
    velmora::PcmAudio short_audio = audio_of ({ 0.1, 0.2, 0.3 }, 2);
    // Two frames of two channels need 4 samples and there are 3.
    short_audio.frames = 2;
    EXPECT_THROW ((void) velmora::downmix_to_mono (short_audio), std::logic_error);

    velmora::PcmAudio no_channels = audio_of ({}, 0);
    // No channels and no frames is just empty audio. Frames without channels contradict each
    // other, so the same audio is refused once it claims 4 frames.
    EXPECT_TRUE (velmora::downmix_to_mono (no_channels).empty());
    no_channels.frames = 4;
    EXPECT_THROW ((void) velmora::downmix_to_mono (no_channels), std::logic_error);
}

TEST (FloatSamples, RoundToTheNearestFloat)
{
    // Floats just above 1 are 2^-23 apart, so 1 + 2^-24 is a tie and goes down to 1.0; the extra
    // 2^-40 in the last value breaks the tie upwards.
    const std::vector<double> signal = { 0.1, -1.0 / 3.0, 1.0 + 0x1p-24, 1.0 + 0x1p-24 + 0x1p-40 };
    const std::vector<float> floats = velmora::to_float_samples (signal);
    ASSERT_EQ (floats.size(), signal.size());
    EXPECT_EQ (floats[0], 0.1f);
    EXPECT_EQ (floats[1], -1.0f / 3.0f);
    EXPECT_EQ (floats[2], 1.0f);                 // a tie goes to the even float
    EXPECT_EQ (floats[3], 1.0f + 0x1p-23f);
}

TEST (TargetRates, AudioAlreadyAtTheRateIsNotResampled)
{
    FakeResampler resampler;
    const std::vector<double> signal = { 0.5, -0.25, 0.125 };

    const std::vector<float> at_22050 = velmora::mono_at_22050 (signal, 22050, resampler);
    EXPECT_EQ (at_22050, (std::vector<float> { 0.5f, -0.25f, 0.125f }));
    const std::vector<float> at_16000 = velmora::mono_at_16000 (signal, 16000, resampler);
    // Samples for 16000 Hz are multiplied by 32768, so 0.5 becomes 16384; those for 22050 Hz keep
    // their scale.
    EXPECT_EQ (at_16000, (std::vector<float> { 16384.0f, -8192.0f, 4096.0f }));
    EXPECT_EQ (resampler.calls, 0);
}

TEST (TargetRates, OtherRatesGoThroughTheResampler)
{
    FakeResampler resampler;
    resampler.answer = { 0.5, 1.0 };
    // Ten samples, unlike the two in the answer, so last_length can only have come from the input.
    const std::vector<double> signal (10, 0.0);

    EXPECT_EQ (velmora::mono_at_22050 (signal, 44100, resampler), (std::vector<float> { 0.5f, 1.0f }));
    EXPECT_EQ (resampler.last_in_rate, 44100u);
    EXPECT_EQ (resampler.last_out_rate, 22050u);
    EXPECT_EQ (resampler.last_length, 10u);

    // The scaling is applied to what the resampler returned: 1.0 would become 32768 and is clamped
    // to 32767.
    EXPECT_EQ (velmora::mono_at_16000 (signal, 48000, resampler), (std::vector<float> { 16384.0f, 32767.0f }));
    EXPECT_EQ (resampler.last_in_rate, 48000u);
    EXPECT_EQ (resampler.last_out_rate, 16000u);
    EXPECT_EQ (resampler.calls, 2);
}

TEST (TargetRates, SixteenBitScalingRoundsHalfToEvenAndClamps)
{
    struct Case
    {
        const char* name;
        double x;
        float v;
    };
    // Each x is multiplied by 32768, rounded half to even and held to -32768..32767. So 1.5 /
    // 32768 and 2.5 / 32768 both give 2, while 2.5000001 / 32768 gives 3. The range is not
    // symmetric: -1.0 keeps its exact value, but 1.0 loses one step.
    const Case cases[] = {
        { "full scale", 1.0, 32767.0f },
        { "minus full scale", -1.0, -32768.0f },
        { "half", 0.5, 16384.0f },
        { "over full scale", 1.7, 32767.0f },
        { "under minus full scale", -3.0, -32768.0f },
        { "just under full scale", 32767.4 / 32768.0, 32767.0f },
        { "tie to even zero", 0.5 / 32768.0, 0.0f },
        { "tie to even two", 1.5 / 32768.0, 2.0f },
        { "another tie to even two", 2.5 / 32768.0, 2.0f },
        { "negative tie", -2.5 / 32768.0, -2.0f },
        { "just over a tie", 2.5000001 / 32768.0, 3.0f },
    };
    FakeResampler resampler;
    for (const auto& c : cases)
    {
        const double signal[] = { c.x };
        const std::vector<float> out = velmora::mono_at_16000 (signal, 16000, resampler);
        ASSERT_EQ (out.size(), 1u) << c.name;
        EXPECT_EQ (out[0], c.v) << c.name;
    }
}

TEST (TargetRates, NoSampleRateIsRefused)
{
    FakeResampler resampler;
    const std::vector<double> signal = { 0.1, 0.2 };
    // Catches AudioError alone, so another kind of exception leaves the helper and fails the test.
    const auto expect_refusal = [] (auto&& call, const char* name) {
        try
        {
            call();
            ADD_FAILURE() << name << ": accepted";
        }
        catch (const velmora::AudioError& e)
        {
            EXPECT_STREQ (e.what(), "The audio has no sample rate.") << name;
        }
    };
    expect_refusal ([&] { (void) velmora::mono_at_22050 (signal, 0, resampler); }, "22050 Hz");
    expect_refusal ([&] { (void) velmora::mono_at_16000 (signal, 0, resampler); }, "16000 Hz");
    expect_refusal ([&] { (void) velmora::decoded_at_22050 (audio_of ({ 0.1, 0.2 }, 2, 0), resampler); },
                    "decoded audio");
    // The rate is checked before the resampler is asked for anything.
    EXPECT_EQ (resampler.calls, 0);
}

TEST (TargetRates, DecodedAudioIsMixedDownThenBroughtTo22050)
{
    FakeResampler resampler;
    const std::vector<float> same_rate = velmora::decoded_at_22050 (audio_of ({ 0.5, 0.25, -1.0, 1.0 }, 2, 22050), resampler);
    // The two frames average to (0.5 + 0.25) / 2 = 0.375 and (-1.0 + 1.0) / 2 = 0.
    EXPECT_EQ (same_rate, (std::vector<float> { 0.375f, 0.0f }));
    EXPECT_EQ (resampler.calls, 0);

    resampler.answer = { 0.75 };
    EXPECT_EQ (velmora::decoded_at_22050 (audio_of ({ 0.5, 0.25, -1.0, 1.0 }, 2, 8000), resampler),
               (std::vector<float> { 0.75f }));
    // Four samples went in and the resampler saw 2, so the channels are mixed before resampling,
    // not after.
    EXPECT_EQ (resampler.last_length, 2u);
    EXPECT_EQ (resampler.last_in_rate, 8000u);
}

TEST (TargetRates, DecodedAudioInBlocksMatchesTheWholeMonoSignal)
{
    const vm_worker::SoxrResampler resampler;
    // 16000 and 22050 each match one target, which skips the resampler for that target and uses it
    // for the other; 44100 is resampled for both.
    for (const std::uint32_t channels : { 1u, 2u, 9u })
        for (const std::uint32_t rate : { 16000u, 22050u, 44100u })
        {
            std::vector<double> samples (static_cast<std::size_t> (channels) * 150001);
            // The remainder keeps the sine's argument below about 100 and makes it jump about, so
            // neighbouring samples and channels differ and a block joined at the wrong place would
            // show. The factor 0.7 keeps the signal clear of clamping in the input.
            for (std::size_t i = 0; i < samples.size(); ++i)
                samples[i] = std::sin (0.001 * static_cast<double> (i * i % 100003)) * 0.7;
            const auto audio = audio_of (samples, channels, rate);
            const auto mono = velmora::downmix_to_mono (audio);
            struct Target
            {
                const char* name;
                std::vector<float> expected;
                std::vector<float> found;
            };
            // The expected side mixes the whole signal down first and then converts it; the found
            // side starts from the audio with its channels still interleaved.
            const Target targets[] = {
                { "22050 Hz", velmora::mono_at_22050 (mono, rate, resampler), velmora::decoded_at_22050 (audio, resampler) },
                { "16000 Hz", velmora::mono_at_16000 (mono, rate, resampler), velmora::decoded_at_16000 (audio, resampler) },
            };
            for (const auto& t : targets)
            {
                ASSERT_EQ (t.found.size(), t.expected.size()) << t.name << ", " << channels << " channels at " << rate;
                for (std::size_t i = 0; i < t.found.size(); ++i)
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (t.found[i]), std::bit_cast<std::uint32_t> (t.expected[i]))
                        << t.name << ", " << channels << " channels at " << rate << ", sample " << i;
            }
        }
}

TEST (TargetRates, SamplesHeldAsFloatsGiveTheSameSignals)
{
    // The helper holds samples that are exactly floats as floats; the signals made from them are
    // those of the doubles they equal, to the bit.
    const vm_worker::SoxrResampler resampler;
    for (const std::uint32_t channels : { 1u, 2u, 9u })
        for (const std::uint32_t rate : { 16000u, 22050u, 44100u })
        {
            std::vector<float> floats (static_cast<std::size_t> (channels) * 150001);
            for (std::size_t i = 0; i < floats.size(); ++i)
                floats[i] = static_cast<float> (std::sin (0.001 * static_cast<double> (i * i % 100003)) * 0.7);
            // A negative zero equals 0.0 but has other bits, so it is put in by hand to take part
            // in the bitwise comparison.
            floats[3] = -0.0f;
            const auto audio = audio_of (std::vector<double> (floats.begin(), floats.end()), channels, rate);
            auto shell = audio;
            // The shell keeps the channels, rate and frame count; its samples now come only from
            // the separate list of floats.
            shell.samples.clear();
            const std::pair<std::vector<float>, std::vector<float>> pairs[] = {
                { velmora::decoded_at_22050 (audio, resampler), velmora::decoded_at_22050 (shell, floats, resampler) },
                { velmora::decoded_at_16000 (audio, resampler), velmora::decoded_at_16000 (shell, floats, resampler) },
            };
            for (const auto& [from_doubles, from_floats] : pairs)
            {
                ASSERT_EQ (from_floats.size(), from_doubles.size()) << channels << " channels at " << rate;
                for (std::size_t i = 0; i < from_floats.size(); ++i)
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (from_floats[i]), std::bit_cast<std::uint32_t> (from_doubles[i]))
                        << channels << " channels at " << rate << ", sample " << i;
            }
        }
    // The audio claims 2 frames of 2 channels, so 4 floats are needed. Three must be refused, as
    // with samples held as doubles.
    auto short_of_frames = audio_of ({ 0.5, 0.5, 0.5, 0.5 }, 2);
    short_of_frames.samples.clear();
    const std::vector<float> three = { 0.5f, 0.5f, 0.5f };
    EXPECT_THROW ((void) velmora::decoded_at_22050 (short_of_frames, three, resampler), std::logic_error);
}

} // namespace
