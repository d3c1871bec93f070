// Speed of the two things a song job derives from the playback audio on its own thread: the
// waveform overview and the structure features.
//
//   bench_structure [RUNS]    RUNS timed runs (default 5) over a synthetic 4-minute stereo
//                             song at 44.1 kHz: a chord that changes every 2 s over a bass
//                             note, with a noise burst on every beat at 120 beats a minute

#include "core/structure/structure_features.h"
#include "core/waveform/waveform_mips.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

namespace
{

constexpr std::uint32_t rate = 44100;
constexpr double duration = 240.0;

std::vector<float> make_song()
{
    const auto frames = static_cast<std::size_t> (duration * rate);
    std::vector<float> x (frames * 2);
    std::mt19937 random (240);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const double roots[] = { 261.63, 220.0, 174.61, 196.0 };
    for (std::size_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double> (i) / rate;
        const double root = roots[static_cast<std::size_t> (t / 2.0) % 4];
        double v = 0.0;
        for (const double ratio : { 1.0, 1.25, 1.5 })
            v += 0.12 * std::sin (2.0 * std::numbers::pi * root * ratio * t);
        v += 0.2 * std::sin (2.0 * std::numbers::pi * root * 0.25 * t);
        const double since_beat = std::fmod (t, 0.5);
        const float burst = static_cast<float> (0.3 * std::exp (-since_beat * 30.0)) * noise (random);
        x[2 * i] = static_cast<float> (v) + burst;
        x[2 * i + 1] = static_cast<float> (0.9 * v) - burst;
    }
    return x;
}

template <typename Work>
std::vector<double> time_runs (int runs, Work&& work)
{
    std::vector<double> ms;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back (std::chrono::duration<double, std::milli> (stop - start).count());
    }
    std::sort (ms.begin(), ms.end());
    return ms;
}

} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    const auto song = make_song();

    std::size_t levels = 0;
    const auto waveform = time_runs (runs, [&] { levels = velmora::WaveformMips (song, 2, rate).levels.size(); });
    std::uint64_t frames = 0;
    const auto features = time_runs (runs, [&] { frames = velmora::structure_features (song, 2, rate).frames; });

    std::printf ("4-minute stereo song at 44.1 kHz (%zu samples)\n", song.size());
    std::printf ("waveform, %zu levels: fastest %.2f ms, median %.2f ms over %d runs (aim: under 50 ms)\n", levels,
                 waveform.front(), waveform[waveform.size() / 2], runs);
    std::printf ("features, %llu frames: fastest %.2f ms, median %.2f ms over %d runs (aim: under 250 ms)\n",
                 static_cast<unsigned long long> (frames), features.front(), features[features.size() / 2], runs);
    return 0;
}
