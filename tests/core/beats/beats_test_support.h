#pragma once

// Shared fixtures of the beat-stage tests: a built-in parameter set and small builders.

#include "core/beats/beat_candidates.h"
#include "core/beats/beat_peaks.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <vector>

namespace velmora::beats_test
{

/** The set a fresh one-view analysis is decoded with. */
inline const DecoderParams& builtin_params()
{
    static const DecoderParams params = DecoderParams::builtin ("stage-ab-4");
    return params;
}

/** A strong peak (code 200, PB well above p_strong) at time t. */
inline BeatPeak strong_peak (double t)
{
    return { static_cast<std::int64_t> (t * 50.0 + 0.5), 200, t };
}

/** A weak peak (code 100, PB below p_strong) at time t. */
inline BeatPeak weak_peak (double t)
{
    return { static_cast<std::int64_t> (t * 50.0 + 0.5), 100, t };
}

/** Strong peaks at start, start + step, ... (count of them). */
inline std::vector<BeatPeak> strong_run (double start, double step, int count)
{
    std::vector<BeatPeak> peaks;
    for (int i = 0; i < count; ++i)
        peaks.push_back (strong_peak (start + step * i));
    return peaks;
}

/** One candidate appended to a candidate list. */
inline void add_candidate (BeatCandidates& c, double time, std::int32_t kind, std::int64_t emission,
                           std::int64_t skip = 0, std::int32_t code = -1)
{
    c.time.push_back (time);
    c.kind.push_back (kind);
    c.code.push_back (code);
    c.emission.push_back (emission);
    c.skip.push_back (skip);
}

} // namespace velmora::beats_test
