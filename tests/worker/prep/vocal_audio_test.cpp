/*
 * Runs vocal_audio with a fake resampler, so that the scaling and the handling of failures can be
 * checked without real resampling. The samples come back as the return value, while a failure
 * gives an empty vector and puts its reason in the missing string.
 */
#include "worker/prep/vocal_audio.h"

#include "core/audio/pcm_audio.h"
#include "fake_resampler.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

namespace
{

using prep_tests::FakeResampler;

velmora::PcmAudio mono_audio (std::vector<double> samples, std::uint32_t rate_hz)
{
    velmora::PcmAudio audio;
    audio.channels = 1;
    audio.sampleRate = rate_hz;
    // The count must be taken before samples is moved from; with one channel, frames and samples
    // are equal in number.
    audio.frames = samples.size();
    audio.samples = std::move (samples);
    return audio;
}

TEST (VocalAudio, GivesThe16BitRangeSignal)
{
    FakeResampler resampler;
    // Full scale is 32768, so 0.5 becomes 16384 and -1.0 becomes -32768.
    resampler.answer = { 0.5, -1.0 };
    std::string missing;
    EXPECT_EQ (vm_worker::vocal_audio (mono_audio (std::vector<double> (30, 0.0), 44100), resampler, missing), (std::vector<float> { 16384.0f, -32768.0f }));
    EXPECT_EQ (missing, "");
}

TEST (VocalAudio, FailuresBecomeTheMissingTextInsteadOfErrors)
{
    struct Case
    {
        const char* name;
        std::uint32_t rate_hz;
        std::function<void()> fail;
        const char* missing;
    };
    // Running out of memory has a sentence of its own, while an AudioError's text is put after a
    // common prefix. The last row sets no failure function: the zero rate alone must lead to the
    // message.
    const Case cases[] = {
        { "out of memory", 44100, [] { throw std::bad_alloc(); }, "There was not enough memory to find the vocals." },
        { "resampler refusal", 44100, [] { throw velmora::AudioError ("The audio could not be resampled: bad."); },
          "The audio for the vocal model could not be made: The audio could not be resampled: bad." },
        { "no sample rate", 0, nullptr, "The audio for the vocal model could not be made: The audio has no sample rate." },
    };
    for (const auto& c : cases)
    {
        FakeResampler resampler;
        resampler.answer = { 0.5 };
        resampler.fail = c.fail;
        std::string missing;
        EXPECT_TRUE (vm_worker::vocal_audio (mono_audio (std::vector<double> (30, 0.1), c.rate_hz), resampler, missing).empty())
            << c.name;
        EXPECT_EQ (missing, c.missing) << c.name;
    }
}

} // namespace
