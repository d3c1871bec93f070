// Speed of Stage B (decode_bars with its own meter choice over 2 to 7, then bar_shapes) on
// the beats of a 10-minute song: sections of 4/4, 3/4, 7/8, 5/4, 6/8 and 2/4 at 120 beats a
// minute, noisy downbeat codes, one break that splits it into two segments.
//
//   bench_stage_b [RUNS]              RUNS timed runs (default 5); prints milliseconds

#include "core/bars/bar_decoding.h"
#include "core/bars/bar_shape.h"
#include "core/beats/bar_segments.h"
#include "core/decoder/onset_codes.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{

constexpr double song_seconds = 600.0;
constexpr double beat_seconds = 0.5;

/** The song's beats, cut into segments at a break half-way through. */
std::vector<velmora::BarSegment> song_segments (const velmora::DecoderParams& params)
{
    const std::int32_t section_meters[] = { 4, 3, 7, 5, 6, 2, 4, 3 };
    std::mt19937 random (2024);
    std::normal_distribution<double> jitter (0.0, 0.004);
    std::uniform_int_distribution<int> strong (170, 250), weak (0, 90);

    std::vector<velmora::BarSegment> segments (1);
    const auto beats = static_cast<std::int64_t> (song_seconds / beat_seconds);
    std::int64_t in_bar = 0, section = 0;
    for (std::int64_t i = 0; i < beats; ++i)
    {
        if (i == beats / 2)
        {
            segments.emplace_back();
            segments.back().first = i;
        }
        const std::int32_t meter = section_meters[section % 8];
        const bool down = in_bar == 0;
        const auto code = static_cast<std::size_t> (down ? strong (random) : weak (random));
        auto& segment = segments.back();
        segment.times.push_back (static_cast<double> (i) * beat_seconds + jitter (random));
        segment.LD1.push_back (params.LD1[code]);
        segment.LD0.push_back (params.LD0[code]);
        segment.evidence.push_back (1);
        segment.bridged.push_back (0);
        if (++in_bar == meter)
        {
            in_bar = 0;
            // A new section about every 30 seconds, at a bar line.
            if (static_cast<double> (i + 1) * beat_seconds >= 30.0 * static_cast<double> (section + 1))
                ++section;
        }
    }
    return segments;
}

} // namespace

int main (int argc, char** argv)
{
    const int runs = argc > 1 ? std::max (1, std::atoi (argv[1])) : 5;
    const auto params = velmora::DecoderParams::builtin_full ("stage-ab-6");
    const auto segments = song_segments (params);

    // Onset codes with an onset on every half beat, for the shapes.
    std::vector<std::uint8_t> codes (static_cast<std::size_t> (song_seconds * 22050.0 / 64.0) + 1, 0);
    for (std::size_t f = 0; f < codes.size(); f += 86)
        codes[f] = 200;
    const velmora::OnsetCodes full { codes.data(), static_cast<std::int64_t> (codes.size()), 64, 22050 };

    std::size_t beats = 0;
    for (const auto& segment : segments)
        beats += segment.times.size();

    std::vector<double> decode_ms, shapes_ms;
    velmora::StageBResult result;
    for (int run = 0; run < runs; ++run)
    {
        const auto t0 = std::chrono::steady_clock::now();
        result = velmora::decode_bars (segments, params);
        const auto t1 = std::chrono::steady_clock::now();
        const auto shapes = velmora::bar_shapes (result.bars, segments, params, full, full);
        const auto t2 = std::chrono::steady_clock::now();
        decode_ms.push_back (std::chrono::duration<double, std::milli> (t1 - t0).count());
        shapes_ms.push_back (std::chrono::duration<double, std::milli> (t2 - t1).count());
        if (shapes.size() != result.bars.size())
            return 1;
    }
    std::sort (decode_ms.begin(), decode_ms.end());
    std::sort (shapes_ms.begin(), shapes_ms.end());

    std::printf ("Stage B on %zu beats in %zu segments (%.0f s of song), meters 2 to 7, %d runs\n", beats, segments.size(),
                 song_seconds, runs);
    std::printf ("  decode_bars: %.1f ms best, %.1f ms median (%zu bars, dominant meter %d)\n", decode_ms.front(),
                 decode_ms[decode_ms.size() / 2], result.bars.size(), result.dominant_meter);
    std::printf ("  bar_shapes:  %.1f ms best, %.1f ms median\n", shapes_ms.front(), shapes_ms[shapes_ms.size() / 2]);
    return 0;
}
