// The player's cost on one core: 60 s of a stereo 48 kHz song with all three click layers,
// rendered in blocks of 512 samples at 100 %, 75 % and 200 %. Prints the real-time factor and
// the worst block against its duration. Aims: 100 % at least 300 x; 75 % and 200 % at least
// 5 x, with no block over half its duration.

#include "core/playback/playback.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr double rate_hz = 48000.0;
constexpr double seconds = 60.0;
constexpr int block = 512;

// Chords that change every two seconds over a little noise, with a beat every half second.
std::shared_ptr<const velmora::PlaybackAudio> make_song()
{
    auto audio = std::make_shared<velmora::PlaybackAudio>();
    audio->sampleRate = static_cast<std::uint32_t> (rate_hz);
    audio->channels = 2;
    audio->frames = static_cast<std::uint64_t> (seconds * rate_hz);
    audio->samples.resize (audio->frames * 2);
    std::mt19937 random (20261226);
    std::uniform_real_distribution<float> noise (-0.02f, 0.02f);
    for (std::uint64_t f = 0; f < audio->frames; ++f)
    {
        const double t = static_cast<double> (f) / rate_hz;
        const double root = 110.0 * std::pow (2.0, static_cast<double> ((f / 96000) % 7) / 12.0);
        const double beat = std::exp (-std::fmod (t, 0.5) / 0.03);
        const double tone = 0.2 * (std::sin (2 * std::numbers::pi * root * t) + std::sin (2 * std::numbers::pi * root * 1.5 * t))
                          + 0.3 * beat * std::sin (2 * std::numbers::pi * 60.0 * t);
        audio->samples[f * 2] = static_cast<float> (tone) + noise (random);
        audio->samples[f * 2 + 1] = static_cast<float> (tone * 0.9) + noise (random);
    }
    return audio;
}

std::unique_ptr<velmora::ClickSchedule> make_schedule (const std::shared_ptr<const velmora::PlaybackAudio>& audio)
{
    auto schedule = std::make_unique<velmora::ClickSchedule>();
    schedule->audio = audio;
    schedule->length = seconds;
    for (double t = 0.0; t < seconds; t += 0.5)
    {
        schedule->beat_times.push_back (t);
        schedule->accent_flags.push_back (static_cast<std::uint8_t> (schedule->beat_times.size() % 4 == 1));
        schedule->hit_times.push_back (t + 0.25);
    }
    for (double t = 1.0; t < seconds; t += 8.0)
        schedule->marker_times.push_back (t);
    return schedule;
}

} // namespace

int main()
{
    const auto song = make_song();
    std::printf ("60 s stereo 48 kHz, beats, hits and markers, blocks of %d samples\n", block);
    for (const int speed : { 100, 75, 200 })
    {
        velmora::Playback playback;
        playback.prepare (rate_hz);
        playback.click_hits = true;
        playback.click_markers = true;
        playback.handover.publish (make_schedule (song));
        playback.setSpeed (speed);
        playback.playing = true;

        std::vector<float> left (block), right (block);
        float* channels[] = { left.data(), right.data() };
        double total = 0.0;
        double worst = 0.0; // after the first block, which primes the stretcher
        double first = 0.0;
        long blocks = 0;
        while (playback.playing.load())
        {
            const auto start = std::chrono::steady_clock::now();
            playback.render (channels, 2, block);
            const double spent = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            total += spent;
            if (blocks == 0)
                first = spent;
            else
                worst = std::max (worst, spent);
            ++blocks;
        }
        const double block_seconds = block / rate_hz;
        const double heard = static_cast<double> (blocks) * block_seconds;
        std::printf ("%3d %%: %6.1f s of output in %.3f s: %7.1f x real time; first block %.3f ms, worst later block %.3f ms (%.1f %% of its %.2f ms); shortfall %lld samples\n",
                     speed, heard, total, heard / total, first * 1000.0, worst * 1000.0, 100.0 * worst / block_seconds,
                     block_seconds * 1000.0, static_cast<long long> (playback.stretcher().shortfall()));
    }
    return 0;
}
