#pragma once

// Shared fixtures of the beat-stage tests: a built-in parameter set and small builders.

#include "core/beats/beat_candidates.h"
#include "core/beats/beat_peaks.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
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

struct RandomSet
{
    BeatCandidates candidates;
    std::vector<TempoSpan> spans;
};

/** A random search problem of 1 to max_count candidates: times on a coarse grid and scores
    from a handful of values, so equal scores are common, about one pin in seven, and up to
    2 + extra_spans tempo spans that may overlap, stably sorted by t0. */
inline RandomSet random_set (std::mt19937& rng, int max_count, int extra_spans = 0)
{
    constexpr std::int64_t q16 = 65536;
    const double steps[] = { 0.0, 0.1, 0.25, 0.5, 0.5, 0.5, 0.75, 1.0, 1.0, 1.5, 2.5 };
    std::uniform_int_distribution<int> count_dist (1, max_count);
    std::uniform_int_distribution<int> step_dist (0, std::size (steps) - 1);
    std::uniform_int_distribution<int> kind_dist (0, 19);
    std::uniform_int_distribution<int> emission_dist (-2, 3);
    std::uniform_int_distribution<int> skip_dist (0, 3);
    std::uniform_int_distribution<int> coin (0, 1);

    RandomSet set;
    const int n = count_dist (rng);
    double t = 0.0;
    for (int i = 0; i < n; ++i)
    {
        t += steps[step_dist (rng)];
        const int k = kind_dist (rng);
        const std::int32_t kind = k < 3 ? candidate_pin : k < 5 ? candidate_gap_fill : k < 7 ? candidate_range_fill : candidate_peak;
        const std::int64_t emission = kind == candidate_pin ? 0 : emission_dist (rng) * (q16 / 2);
        const std::int64_t skip = kind == candidate_peak ? skip_dist (rng) * (q16 / 8) : 0;
        add_candidate (set.candidates, t, kind, emission, skip);
    }

    const double bounds[] = { 0.25, 0.5, 0.75, 1.0 };
    std::uniform_int_distribution<int> bound_dist (0, 3);
    const int span_count = coin (rng) + coin (rng) * coin (rng) + extra_spans;
    for (int s = 0; s < span_count; ++s)
    {
        std::uniform_real_distribution<double> place (0.0, std::max (t, 0.5));
        double t0 = std::round (place (rng) * 4.0) / 4.0;
        double t1 = std::round (place (rng) * 4.0) / 4.0;
        if (t1 < t0)
            std::swap (t0, t1);
        double p_min = bounds[bound_dist (rng)];
        double p_max = bounds[bound_dist (rng)];
        if (p_max < p_min)
            std::swap (p_min, p_max);
        set.spans.push_back ({ t0, t1, p_min, p_max, coin (rng) == 1 });
    }
    std::stable_sort (set.spans.begin(), set.spans.end(), [] (const TempoSpan& a, const TempoSpan& b) { return a.t0 < b.t0; });
    return set;
}

} // namespace velmora::beats_test
