// Speed of the beat stage on one core: milliseconds for one decode of a 10-minute song.
//
//   bench_stage_a          30,000 frames of synthetic evidence: 120 BPM, then 100 BPM, then
//                          140 BPM, with a few beats missing and a few spurious peaks

#include "core/beatmap/constraint.h"
#include "bench/support/synthetic_evidence.h"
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

constexpr double duration = 600.0;
using velmora::bench::bump;
using velmora::bench::onset_hop;
using velmora::bench::onset_rate;
constexpr int runs = 10;

velmora::Evidence make_song()
{
    // A fixed seed gives the decoder the same song on each run of one build, so timings can be
    // compared.
    std::mt19937 random (600);
    velmora::Evidence e = velmora::bench::background_evidence (duration, random);
    std::uniform_int_distribution<int> percent (0, 99);
    std::uniform_int_distribution<int> strength (200, 250);

    // Two tempo changes: 0.5 s beats, then 0.6 s from 200 s, then 0.42 s from 400 s.
    int count = 0;
    // Stopping half a second early keeps the spurious peak at t + 0.23 inside the song. The count
    // goes up for dropped beats too, so the bars keep their phase.
    for (double t = 0.5; t < duration - 0.5; ++count)
    {
        // The draw is 0 to 99, so 3 in 100 beats on average get no peak. Their onsets below are
        // still written.
        if (percent (random) >= 3)
            bump (e.beat.bytes, t, strength (random));
        // A separate draw adds a weaker peak of 110, against 200 to 250 for a beat, near the
        // middle of the gap.
        if (percent (random) < 3)
            bump (e.beat.bytes, t + 0.23, 110);
        if (count % 4 == 0)
            bump (e.downbeat.bytes, t, 230);
        // Seconds become the nearest onset frame.
        const auto k = static_cast<std::size_t> (std::lround (t * onset_rate / onset_hop));
        e.onset.full.data.bytes[k] = static_cast<std::uint8_t> (strength (random));
        e.onset.low.data.bytes[k] = static_cast<std::uint8_t> (strength (random));
        // The step depends on the time before it is added: the beat at 200.0 s is already followed
        // by one at 200.6 s.
        t += t < 200.0 ? 0.5 : t < 400.0 ? 0.6 : 0.42;
    }
    return e;
}

} // namespace

int main()
{
    const auto evidence = make_song();
    const auto params = velmora::DecoderParams::builtin ("stage-ab-4");
    // Both code sets are built on pointers into the evidence, which must therefore outlive them
    // and keep its buffers unresized.
    const velmora::OnsetCodes full { evidence.onset.full.data.bytes.data(),
                                     static_cast<std::int64_t> (evidence.onset.full.data.bytes.size()), onset_hop, onset_rate };
    const velmora::OnsetCodes low { evidence.onset.low.data.bytes.data(),
                                    static_cast<std::int64_t> (evidence.onset.low.data.bytes.size()), onset_hop, onset_rate };
    // Left empty, so the decode works from the evidence alone.
    const std::vector<velmora::Constraint> constraints;

    std::vector<double> ms;
    std::size_t beats = 0;
    std::size_t candidates = 0;
    std::size_t segments = 0;
    for (int run = 0; run < runs; ++run)
    {
        // Only the decode lies between the two clock readings; the counts are taken afterwards.
        const auto start = std::chrono::steady_clock::now();
        const auto result = velmora::decode_stage_a (evidence, constraints, params, duration, full, low);
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back (std::chrono::duration<double, std::milli> (stop - start).count());
        beats = result.beats.size();
        candidates = result.candidates.size();
        segments = result.segments.size();
    }
    // Sorting puts the fastest run first. With 10 runs, index 5 is the upper of the two middle
    // values.
    std::sort (ms.begin(), ms.end());
    std::printf ("stage A, %lld frames (%.0f s): %zu candidates, %zu beats, %zu segments\n",
                 static_cast<long long> (evidence.nFrames), duration, candidates, beats, segments);
    std::printf ("fastest %.2f ms, median %.2f ms over %d runs (aim: under 100 ms)\n", ms.front(), ms[ms.size() / 2], runs);
    return 0;
}
