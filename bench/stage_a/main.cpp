// Speed of the beat stage on one core: milliseconds for one decode of a 10-minute song.
//
//   bench_stage_a          30,000 frames of synthetic evidence: 120 BPM, then 100 BPM, then
//                          140 BPM, with a few beats missing and a few spurious peaks

#include "core/beatmap/constraint.h"
#include "core/beatmap/evidence.h"
#include "core/beats/stage_a.h"
#include "core/decoder/onset_codes.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

constexpr double fps = 50.0;
constexpr double duration = 600.0;
constexpr std::int64_t onset_hop = 64;
constexpr std::int64_t onset_rate = 22050;
constexpr int runs = 10;

void bump (std::vector<std::uint8_t>& codes, double t, int top)
{
    const auto f = static_cast<std::int64_t> (std::lround (t * fps));
    const int shape[] = { top / 2, top * 4 / 5, top, top * 4 / 5, top / 2 };
    for (int d = -2; d <= 2; ++d)
        if (f + d >= 0 && f + d < static_cast<std::int64_t> (codes.size()))
            codes[static_cast<std::size_t> (f + d)] = static_cast<std::uint8_t> (std::max<int> (codes[static_cast<std::size_t> (f + d)], shape[d + 2]));
}

velmora::Evidence make_song()
{
    velmora::Evidence e;
    e.fps = fps;
    e.nFrames = static_cast<std::int64_t> (duration * fps);
    e.logitRange = { -8.0, 8.0 };
    e.beat.bytes.assign (static_cast<std::size_t> (e.nFrames), 0);
    e.downbeat.bytes.assign (static_cast<std::size_t> (e.nFrames), 0);

    const auto onset_frames = static_cast<std::size_t> (duration * onset_rate / onset_hop) + 1;
    e.onset.hop = onset_hop;
    e.onset.sampleRate = onset_rate;
    e.onset.n = static_cast<std::int64_t> (onset_frames);
    e.onset.full.scale = 1.0;
    e.onset.low.scale = 1.0;
    e.onset.full.data.bytes.assign (onset_frames, 0);
    e.onset.low.data.bytes.assign (onset_frames, 0);

    std::mt19937 random (600);
    std::uniform_int_distribution<int> percent (0, 99);
    std::uniform_int_distribution<int> strength (200, 250);
    std::uniform_int_distribution<int> background (0, 20);
    for (auto& c : e.beat.bytes)
        c = static_cast<std::uint8_t> (background (random));

    // Two tempo changes: 0.5 s beats, then 0.6 s from 200 s, then 0.42 s from 400 s.
    int count = 0;
    for (double t = 0.5; t < duration - 0.5; ++count)
    {
        if (percent (random) >= 3)
            bump (e.beat.bytes, t, strength (random));
        if (percent (random) < 3)
            bump (e.beat.bytes, t + 0.23, 110);
        if (count % 4 == 0)
            bump (e.downbeat.bytes, t, 230);
        const auto k = static_cast<std::size_t> (std::lround (t * onset_rate / onset_hop));
        e.onset.full.data.bytes[k] = static_cast<std::uint8_t> (strength (random));
        e.onset.low.data.bytes[k] = static_cast<std::uint8_t> (strength (random));
        t += t < 200.0 ? 0.5 : t < 400.0 ? 0.6 : 0.42;
    }
    return e;
}

} // namespace

int main()
{
    const auto evidence = make_song();
    const auto params = velmora::DecoderParams::builtin ("stage-ab-4");
    const velmora::OnsetCodes full { evidence.onset.full.data.bytes.data(),
                                     static_cast<std::int64_t> (evidence.onset.full.data.bytes.size()), onset_hop, onset_rate };
    const velmora::OnsetCodes low { evidence.onset.low.data.bytes.data(),
                                    static_cast<std::int64_t> (evidence.onset.low.data.bytes.size()), onset_hop, onset_rate };
    const std::vector<velmora::Constraint> constraints;

    std::vector<double> ms;
    std::size_t beats = 0;
    std::size_t candidates = 0;
    std::size_t segments = 0;
    for (int run = 0; run < runs; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const auto result = velmora::decode_stage_a (evidence, constraints, params, duration, full, low);
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back (std::chrono::duration<double, std::milli> (stop - start).count());
        beats = result.beats.size();
        candidates = result.candidates.size();
        segments = result.segments.size();
    }
    std::sort (ms.begin(), ms.end());
    std::printf ("stage A, %lld frames (%.0f s): %zu candidates, %zu beats, %zu segments\n",
                 static_cast<long long> (evidence.nFrames), duration, candidates, beats, segments);
    std::printf ("fastest %.2f ms, median %.2f ms over %d runs (aim: under 100 ms)\n", ms.front(), ms[ms.size() / 2], runs);
    return 0;
}
