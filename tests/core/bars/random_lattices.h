#pragma once

// Random small lattices for the brute-force comparisons: up to 12 beats, two or three meters
// (1-beat bars among them), sometimes a dominant meter, a range, bridged beats, accents or
// onset profiles. Half of them use coarse scores and flat priors so that many tilings tie.

#include "bars_test_support.h"

#include <algorithm>
#include <memory>
#include <random>
#include <string>

namespace bars_test
{

/** One random lattice with everything it borrows. */
struct RandomLattice
{
    std::string name;
    velmora::BarSegment segment;
    velmora::DecoderParams params;
    std::unique_ptr<velmora::BarLattice> lattice;
};

/** The random lattice of the given seed; `distinct_meters` keeps every meter once. Held by
    pointer because the lattice borrows the segment and parameters beside it. */
inline std::unique_ptr<RandomLattice> random_lattice (unsigned seed, bool distinct_meters = true)
{
    std::mt19937 random (seed);
    const auto pick = [&random] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (random); };

    auto holder = std::make_unique<RandomLattice>();
    auto& made = *holder;
    made.params = full_params();
    const bool ties = pick (0, 1) == 1;
    const auto n = static_cast<std::size_t> (pick (0, 12));

    std::vector<double> times;
    std::vector<std::int64_t> ld1, ld0;
    for (std::size_t i = 0; i < n; ++i)
    {
        times.push_back (0.5 * static_cast<double> (i));
        ld1.push_back (ties ? -65536 * pick (0, 2) : -pick (0, 300000));
        ld0.push_back (ties ? -65536 * pick (0, 2) : -pick (0, 300000));
    }
    made.segment = segment_of (times, ld1, ld0);

    const std::vector<std::vector<std::int32_t>> sets { { 2, 3 }, { 3, 4 }, { 2, 3, 4 }, { 2, 4, 5 }, { 3, 5, 7 },
                                                        { 4, 6, 7 }, { 2, 7 }, { 1, 3 }, { 1, 2, 4 } };
    auto candidates = sets[static_cast<std::size_t> (pick (0, static_cast<int> (sets.size()) - 1))];
    if (! distinct_meters && pick (0, 1) == 1)
        candidates.push_back (candidates[static_cast<std::size_t> (pick (0, static_cast<int> (candidates.size()) - 1))]);
    std::sort (candidates.begin(), candidates.end());

    if (ties)
    {
        made.params.W.assign (13, 0.0);
        made.params.b_dom = pick (0, 1);
        made.params.lambda_sw = 1.0;
        made.params.lambda_min = 1.0;
        made.params.kappa_dom = 1.0;
        made.params.lambda_isoB = pick (0, 1);
    }
    std::optional<std::int32_t> dominant;
    if (pick (0, 1) == 1)
        dominant = candidates[static_cast<std::size_t> (pick (0, static_cast<int> (candidates.size()) - 1))];

    std::vector<velmora::MeterRange> ranges;
    if (n > 0 && pick (0, 2) == 0)
    {
        const double t0 = 0.5 * pick (0, static_cast<int> (n) - 1);
        const double t1 = t0 + 0.5 * pick (0, 4);
        std::vector<std::int32_t> meters { static_cast<std::int32_t> (pick (1, 6)) };
        if (pick (0, 1) == 1)
            meters.push_back (candidates.front());
        if (distinct_meters)
            meters.erase (std::unique (meters.begin(), meters.end()), meters.end());
        ranges.push_back ({ t0, t1, meters });
        for (auto& b : made.segment.bridged)
            b = pick (0, 4) == 0 ? 1 : 0;
    }
    if (pick (0, 3) == 0)
    {
        made.params.alpha = 0.25;
        for (std::size_t i = 0; i < n; ++i)
            made.segment.accents.push_back (pick (-20, 20) / 10.0);
    }
    if (pick (0, 3) == 0)
    {
        made.params.beta = 0.5;
        for (std::size_t i = 0; i < n; ++i)
        {
            std::vector<std::int32_t> profile;
            for (int k = 0; k < 12; ++k)
                profile.push_back (pick (0, 3) * 60);
            made.segment.onset_profiles.push_back (profile);
        }
    }

    made.name = "seed " + std::to_string (seed) + ", " + std::to_string (n) + " beats";
    made.lattice = std::make_unique<velmora::BarLattice> (made.segment, candidates, made.params, dominant, ranges);
    return holder;
}

} // namespace bars_test
