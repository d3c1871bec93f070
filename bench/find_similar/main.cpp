// Speed of find similar on a 10-minute song: building the features of each mode once, then
// one search of a 4-second selection, which the processor runs on a job thread each time the
// user asks.
//
//   bench_find_similar [RUNS]   RUNS timed runs (default 5); the median is printed. Rhythm:
//                               2 onset envelopes and 4 drum lanes (6 rows), at the hop of 64
//                               samples the analysis here writes and at a hop of 441; sound: 32
//                               bands at 50 frames a second. Every 8 bars (16 s) the song
//                               repeats with a little seeded noise.

#include "bench/support/timing.h"
#include "core/beatmap/beat_map.h"
#include "core/similar/similar_features.h"
#include "core/similar/similar_search.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

using velmora::bench::Clock;
using velmora::bench::median;
using velmora::bench::ms_since;

constexpr double song_seconds = 600.0;
constexpr double cycle_seconds = 16.0;

/** Bytes of a cycle of count frames repeated over the song, each repeat with a little noise. */
std::vector<std::uint8_t> repeating_bytes (std::size_t total, std::size_t cycle, std::mt19937& random)
{
    std::uniform_int_distribution<int> level (0, 255);
    std::uniform_int_distribution<int> jitter (-8, 8);
    std::vector<std::uint8_t> pattern (cycle);
    for (auto& b : pattern)
        b = static_cast<std::uint8_t> (level (random) > 200 ? level (random) : 0);
    std::vector<std::uint8_t> bytes (total);
    for (std::size_t i = 0; i < total; ++i)
        bytes[i] = static_cast<std::uint8_t> (std::clamp (pattern[i % cycle] + jitter (random), 0, 255));
    return bytes;
}

velmora::BeatMap rhythm_song (std::int64_t hop, std::mt19937& random)
{
    const auto n = static_cast<std::size_t> (song_seconds * 22050.0 / static_cast<double> (hop));
    const auto cycle = static_cast<std::size_t> (cycle_seconds * 22050.0 / static_cast<double> (hop));
    velmora::Evidence evidence;
    evidence.onset.hop = hop;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = static_cast<std::int64_t> (n);
    evidence.onset.full.data.bytes = repeating_bytes (n, cycle, random);
    evidence.onset.low.data.bytes = repeating_bytes (n, cycle, random);

    velmora::Lanes lanes;
    lanes.paramsId = "lanes-3";
    std::uniform_real_distribution<double> strength (0.2, 1.0);
    for (const char* name : { "kick", "snare", "hihat", "bass" })
    {
        velmora::LaneHits lane;
        lane.name = name;
        for (double t = 0.0; t < song_seconds; t += 0.25)
            if (strength (random) > 0.6)
            {
                lane.t.push_back (t);
                lane.strength.push_back (strength (random));
                lane.salience.push_back (0.5);
            }
        lanes.hits.push_back (lane);
    }
    velmora::BeatMap map;
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    map.lanes = std::make_shared<const velmora::Lanes> (std::move (lanes));
    return map;
}

velmora::SoundBands sound_song (std::mt19937& random)
{
    velmora::SoundBands bands;
    bands.rate = 50.0;
    bands.bands = 32;
    bands.frames = static_cast<std::int64_t> (song_seconds * bands.rate);
    const auto cycle = static_cast<std::size_t> (cycle_seconds * bands.rate) * 32;
    std::normal_distribution<float> value (0.0f, 1.0f);
    std::vector<float> pattern (cycle);
    for (auto& v : pattern)
        v = value (random);
    bands.values.resize (static_cast<std::size_t> (bands.frames) * 32);
    for (std::size_t i = 0; i < bands.values.size(); ++i)
        bands.values[i] = pattern[i % cycle] + 0.1f * value (random);
    return bands;
}

template <typename Build>
void time_mode (const char* label, Build build, const std::vector<double>& beats, int runs)
{
    std::vector<double> build_ms;
    std::vector<double> search_ms;
    velmora::SimilarFeatures features;
    velmora::SimilarResult result;
    for (int run = 0; run < runs; ++run)
    {
        auto start = Clock::now();
        features = build();
        build_ms.push_back (ms_since (start));
        start = Clock::now();
        result = velmora::find_similar (features, beats, { 200.0, 204.0, velmora::BeatAlign::near }, {});
        search_ms.push_back (ms_since (start));
    }
    std::printf ("%s: %zu rows x %llu frames; features %.2f ms (aim under 20 ms), search %.2f ms (aim under 50 ms), "
                 "%zu matches\n",
                 label, features.names.size(), static_cast<unsigned long long> (features.frames), median (build_ms),
                 median (search_ms), result.matches.size());
}

} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    std::mt19937 random (34);
    std::vector<double> beats;
    for (double t = 0.0; t < song_seconds; t += 0.5)
        beats.push_back (t);

    const auto hop_64 = rhythm_song (64, random);
    const auto hop_441 = rhythm_song (441, random);
    const auto bands = sound_song (random);
    std::printf ("A 10-minute song, median of %d runs\n", runs);
    time_mode ("rhythm, hop 64", [&] { return velmora::rhythm_features (hop_64); }, beats, runs);
    time_mode ("rhythm, hop 441", [&] { return velmora::rhythm_features (hop_441); }, beats, runs);
    time_mode ("sound", [&] { return velmora::sound_features (bands); }, beats, runs);
    return 0;
}
