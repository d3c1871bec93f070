#pragma once

// Synthetic decoder evidence for the benchmarks: a song's frames at 50 a second with a
// quiet random background, onto which a benchmark bumps its beats and onsets.

#include "core/beatmap/evidence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace velmora::bench
{

inline constexpr double evidence_fps = 50.0;
inline constexpr std::int64_t onset_hop = 64;
inline constexpr std::int64_t onset_rate = 22050;

/** Raises a five-frame peak of height top around the frame of t (at `fps` frames a second). */
inline void bump (std::vector<std::uint8_t>& codes, double t, int top, double fps = evidence_fps)
{
    const auto f = static_cast<std::int64_t> (std::lround (t * fps));
    const int shape[] = { top / 2, top * 4 / 5, top, top * 4 / 5, top / 2 };
    for (int d = -2; d <= 2; ++d)
        if (f + d >= 0 && f + d < static_cast<std::int64_t> (codes.size()))
        {
            auto& c = codes[static_cast<std::size_t> (f + d)];
            c = static_cast<std::uint8_t> (std::max<int> (c, shape[d + 2]));
        }
}

/** Evidence of duration_seconds with empty onset envelopes and beat codes of a seeded
    random background from 0 to 20. */
inline Evidence background_evidence (double duration_seconds, std::mt19937& random)
{
    Evidence e;
    e.fps = evidence_fps;
    e.nFrames = static_cast<std::int64_t> (duration_seconds * evidence_fps);
    e.logitRange = { -8.0, 8.0 };
    e.beat.bytes.assign (static_cast<std::size_t> (e.nFrames), 0);
    e.downbeat.bytes.assign (static_cast<std::size_t> (e.nFrames), 0);

    const auto onset_frames = static_cast<std::size_t> (duration_seconds * onset_rate / onset_hop) + 1;
    e.onset.hop = onset_hop;
    e.onset.sampleRate = onset_rate;
    e.onset.n = static_cast<std::int64_t> (onset_frames);
    e.onset.full.scale = 1.0;
    e.onset.low.scale = 1.0;
    e.onset.full.data.bytes.assign (onset_frames, 0);
    e.onset.low.data.bytes.assign (onset_frames, 0);

    std::uniform_int_distribution<int> background (0, 20);
    for (auto& c : e.beat.bytes)
        c = static_cast<std::uint8_t> (background (random));
    return e;
}

} // namespace velmora::bench
