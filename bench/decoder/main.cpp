// Speed of the whole decode driver on one core: Stage A, Stage B, the regrid step with its
// trials and second bar decode, the bar shapes and the tempo segments of the map.
//
//   bench_decoder [RUNS]    RUNS timed runs (default 5) over synthetic evidence of a 10-minute
//                           song: 4/4 at 120 beats a minute, 3/4 at 100 from 200 s, 4/4 at 140
//                           from 400 s, a few beats missing, a few spurious peaks, and two
//                           stretches the first pass hears at half tempo

#include "core/beatmap/beat_map.h"
#include "bench/support/synthetic_evidence.h"
#include "core/beatmap/evidence.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/tempo_segments.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr double duration = 600.0;
using velmora::bench::bump;
using velmora::bench::onset_hop;
using velmora::bench::onset_rate;

bool half_heard (double t)
{
    return (t >= 100.0 && t < 110.0) || (t >= 300.0 && t < 312.0);
}

velmora::Evidence make_song()
{
    std::mt19937 random (600);
    velmora::Evidence e = velmora::bench::background_evidence (duration, random);
    std::uniform_int_distribution<int> percent (0, 99);
    std::uniform_int_distribution<int> strength (200, 250);

    int in_bar = 0;
    int count = 0;
    for (double t = 0.5; t < duration - 0.5; ++count)
    {
        const int meter = t >= 200.0 && t < 400.0 ? 3 : 4;
        const bool weak = half_heard (t) && count % 2 == 1;
        if (weak)
            bump (e.beat.bytes, t, 110);
        else if (percent (random) >= 2)
            bump (e.beat.bytes, t, strength (random));
        if (percent (random) < 2)
            bump (e.beat.bytes, t + 0.23, 100);
        if (in_bar == 0)
            bump (e.downbeat.bytes, t, 230);
        if (! weak)
        {
            const auto k = static_cast<std::size_t> (std::lround (t * onset_rate / onset_hop));
            e.onset.full.data.bytes[k] = static_cast<std::uint8_t> (strength (random));
            e.onset.low.data.bytes[k] = static_cast<std::uint8_t> (in_bar == 0 ? 230 : 120);
        }
        in_bar = (in_bar + 1) % meter;
        const double next = t + (t < 200.0 ? 0.5 : t < 400.0 ? 0.6 : 60.0 / 140.0);
        if ((t < 200.0) != (next < 200.0) || (t < 400.0) != (next < 400.0))
            in_bar = 0;
        t = next;
    }
    return e;
}

} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    const auto evidence = make_song();
    const auto params = velmora::DecoderParams::builtin_full ("stage-ab-4");

    std::vector<double> ms;
    std::size_t beats = 0, bars = 0, segments = 0, attempts = 0, accepted = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto decode = velmora::run_decoder (evidence, params, duration, {}, false, {}, std::nullopt);
        velmora::BeatMap map;
        map.beats = std::make_shared<const std::vector<velmora::Beat>> (decode.beats);
        map.bars = std::make_shared<const std::vector<velmora::Bar>> (decode.bars);
        const auto tempo = velmora::tempo_segments_of (map);
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back (std::chrono::duration<double, std::milli> (stop - start).count());
        beats = decode.beats.size();
        bars = decode.bars.size();
        segments = tempo.size();
        attempts = decode.regrid ? decode.regrid->attempts.size() : 0;
        accepted = decode.regrid ? static_cast<std::size_t> (decode.regrid->accepted_count()) : 0;
    }
    std::sort (ms.begin(), ms.end());
    std::printf ("decode driver, %lld frames (%.0f s): %zu beats, %zu bars, %zu tempo segments, %zu regrid trials "
                 "(%zu kept)\n",
                 static_cast<long long> (evidence.nFrames), duration, beats, bars, segments, attempts, accepted);
    std::printf ("fastest %.2f ms, median %.2f ms over %d runs (aim: under 500 ms)\n", ms.front(), ms[ms.size() / 2],
                 runs);
    return 0;
}
