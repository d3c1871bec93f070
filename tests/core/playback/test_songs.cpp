/*
 * Builds the songs and click schedules the player is tested with, drives a Playback block by block
 * and gives the bodies of a stretcher whose output can be worked out by hand. A song goes into a
 * schedule, the schedule to a player, and render_blocks gathers what the player renders. The
 * stretcher keeps no audio between calls and notes its resets and speed in a record outside
 * itself.
 */
#include "test_songs.h"

#include <cmath>
#include <numbers>

namespace velmora::test
{

std::shared_ptr<const PlaybackAudio> constant_song (std::uint32_t rate_hz, std::uint64_t frames,
                                                    const std::vector<float>& values)
{
    auto audio = std::make_shared<PlaybackAudio>();
    audio->sampleRate = rate_hz;
    audio->channels = static_cast<std::uint32_t> (values.size());
    audio->frames = frames;
    audio->samples.reserve (frames * values.size());
    // Samples are interleaved: values { 0.1, -0.1 } give 0.1, -0.1, 0.1, -0.1 and so on.
    for (std::uint64_t f = 0; f < frames; ++f)
        audio->samples.insert (audio->samples.end(), values.begin(), values.end());
    return audio;
}

std::shared_ptr<const PlaybackAudio> burst_song (std::uint32_t rate_hz, double seconds, const std::vector<double>& times)
{
    auto audio = std::make_shared<PlaybackAudio>();
    audio->sampleRate = rate_hz;
    audio->channels = 2;
    audio->frames = static_cast<std::uint64_t> (seconds * rate_hz);
    audio->samples.assign (audio->frames * 2, 0.0f);
    // 480 frames at 48000 Hz, ten full cycles of the sine. The inner loop's second condition cuts
    // a burst that would run past the end of the song.
    const auto burst = static_cast<std::uint64_t> (0.01 * rate_hz);
    for (const double t : times)
    {
        const auto first = static_cast<std::uint64_t> (std::llround (t * rate_hz));
        for (std::uint64_t i = 0; i < burst && first + i < audio->frames; ++i)
        {
            const auto v = static_cast<float> (0.8 * std::sin (2.0 * std::numbers::pi * 1000.0 * static_cast<double> (i) / rate_hz));
            audio->samples[(first + i) * 2] = v;
            audio->samples[(first + i) * 2 + 1] = v;
        }
    }
    return audio;
}

std::unique_ptr<ClickSchedule> schedule_of (std::shared_ptr<const PlaybackAudio> audio, double length, std::vector<double> beats)
{
    auto schedule = std::make_unique<ClickSchedule>();
    schedule->audio = std::move (audio);
    schedule->length = length;
    // The flags take their length from beats, so they are filled before beats is moved away.
    schedule->accent_flags.assign (beats.size(), 0);
    schedule->beat_times = std::move (beats);
    return schedule;
}

void render_blocks (Playback& playback, std::vector<std::vector<float>>& out, int blocks, int samples)
{
    std::vector<std::vector<float>> block (out.size(), std::vector<float> (static_cast<std::size_t> (samples)));
    // The pointers stay good because block is not resized after they are taken. Each render reuses
    // the same buffers, so their content is copied into out before the next one.
    std::vector<float*> pointers;
    for (auto& channel : block)
        pointers.push_back (channel.data());
    for (int b = 0; b < blocks; ++b)
    {
        playback.render (pointers.data(), static_cast<int> (pointers.size()), samples);
        for (std::size_t c = 0; c < out.size(); ++c)
            out[c].insert (out[c].end(), block[c].begin(), block[c].end());
    }
}

void FakeVarispeed::configure (int channels, double sample_rate_hz)
{
    if (channels > 0 && sample_rate_hz > 0.0)
        setLayout (channels, input_latency_frames, output_latency_frames);
    else
        setLayout (0, 0, 0);
}

void FakeVarispeed::setSpeed (int percent) noexcept
{
    calls.last_speed = percent;
}

void FakeVarispeed::process (const float* const* input, int input_samples, float* const* output, int output_samples) noexcept
{
    for (int c = 0; c < channels(); ++c)
        for (int i = 0; i < output_samples; ++i)
        {
            // Multiplying before dividing keeps the fraction: with 50 samples in and 100 out,
            // output 99 reads input 49, so the index stays below input_samples.
            const long at = static_cast<long> (i) * input_samples / output_samples;
            output[c][i] = input_samples > 0 ? input[c][at] : 0.0f;
        }
}

void FakeVarispeed::reset (const float* const*, int input_samples) noexcept
{
    ++calls.resets;
    calls.last_reset_input = input_samples;
}

} // namespace velmora::test
