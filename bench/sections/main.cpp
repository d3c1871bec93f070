// Speed of section detection, which the processor may run on the message thread after a
// commit, with the built-in parameter set of a map that carries none.
//
//   bench_sections [RUNS]    RUNS timed runs (default 5) over two synthetic maps with hand-made
//                            structure features: a 5-minute song (150 bars of 4/4 at 120 beats a
//                            minute) and a 2-hour mix (3600 bars); parts of 8 or 16 bars cycle
//                            through four sounds, with a kick lane on every beat

#include "core/beatmap/beat_map.h"
#include "core/params/params_of_map.h"
#include "core/structure/section_detection.h"
#include "core/structure/structure_features.h"
#include "tests/core/hits/hit_test_maps.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr double beat_seconds = 0.5;
constexpr std::size_t beats_per_bar = 4;
constexpr double frame_rate = 10.0;

struct Song
{
    velmora::BeatMap map;
    velmora::StructureFeatures features;
};

Song make_song (std::size_t bars, unsigned seed)
{
    std::mt19937 random (seed);
    Song song;
    // The hit tests' synthetic 4/4 map, with a kick on every beat, stronger on the bar's first.
    const auto times = hit_test::even_beats (0.0, beat_seconds, bars * beats_per_bar);
    song.map = hit_test::grid_map (times, static_cast<double> (times.size()) * beat_seconds,
                                   static_cast<std::int64_t> (beats_per_bar));
    std::vector<double> strength;
    for (std::size_t j = 0; j < times.size(); ++j)
        strength.push_back (j % beats_per_bar == 0 ? 1.0 : 0.5);
    song.map.lanes = std::make_shared<const velmora::Lanes> (
        hit_test::lanes ({ hit_test::lane ("kick", times, strength, std::vector<double> (times.size(), 0.5)) }));

    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    std::normal_distribution<float> noise (0.0f, 0.1f);
    std::array<std::array<float, 12>, 4> sounds {};
    for (auto& sound : sounds)
        for (auto& v : sound)
            v = value (random);

    // Part p lasts 16 bars when p is even, 8 when odd, and takes sound p % 4.
    std::vector<std::size_t> sound_of_bar;
    for (std::size_t p = 0; sound_of_bar.size() < bars; ++p)
        sound_of_bar.insert (sound_of_bar.end(), p % 2 == 0 ? 16 : 8, p % 4);

    auto& f = song.features;
    f.rate = frame_rate;
    f.frames = static_cast<std::uint64_t> (static_cast<double> (bars * beats_per_bar) * beat_seconds * frame_rate) + 1;
    const auto frames_per_bar = static_cast<std::size_t> (beats_per_bar * beat_seconds * frame_rate);
    for (std::uint64_t t = 0; t < f.frames; ++t)
    {
        const std::size_t sound = sound_of_bar[std::min<std::size_t> (t / frames_per_bar, bars - 1)];
        for (std::size_t k = 0; k < 12; ++k)
        {
            f.mfcc.push_back (sounds[sound][k] + noise (random));
            f.chroma.push_back (k == sound * 3 ? 0.7f : 0.03f);
        }
        f.loudness.push_back (2.0f + 0.5f * static_cast<float> (sound) + noise (random));
        f.brightness.push_back (0.3f + 0.1f * static_cast<float> (sound));
    }
    return song;
}

void time_song (const char* label, const Song& song, int runs)
{
    const auto params = velmora::params_of_map (song.map);
    std::vector<double> ms;
    std::size_t sections = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        sections = velmora::detect_sections (song.map, song.features, params).structure.sections.size();
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back (std::chrono::duration<double, std::milli> (stop - start).count());
    }
    std::sort (ms.begin(), ms.end());
    std::printf ("%s (%zu bars, %zu sections): fastest %.2f ms, median %.2f ms over %d runs\n", label,
                 song.map.bars->size(), sections, ms.front(), ms[ms.size() / 2], runs);
}

} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    time_song ("5-minute song, aim under 10 ms", make_song (150, 5), runs);
    time_song ("2-hour mix, aim under 100 ms", make_song (3600, 120), runs);
    return 0;
}
