/*
 * Scores how far each hit rises above what the beat grid repeats around it. A first pass groups
 * the gridded hits by segment start and sorts each group, which the binary search for the
 * strongest hit in a window relies on. A second pass collects, for each spacing, the strengths at
 * the repetition places, picks one as the reference and keeps the lowest score over the spacings.
 * Hits that get no score keep the ungridded_novelty the result is filled with.
 */
#include "core/hits/pattern_novelty.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>
#include <utility>

namespace velmora
{

namespace
{
    /** (position, strength) of a segment's hits, sorted by position, equal positions by strength. */
    using SegmentHits = std::vector<std::pair<double, double>>;

    /** The largest strength among the hits whose position lies in [low, high]; 0 for none. */
    double strongest_within (const SegmentHits& hits, double low, double high)
    {
        auto it = std::lower_bound (hits.begin(), hits.end(), low, [] (const auto& hit, double value) { return hit.first < value; });
        double strongest = 0.0;
        for (; it != hits.end() && it->first <= high; ++it)
            strongest = std::max (strongest, it->second);
        return strongest;
    }

    /** The value compared with: the k-th smallest of the sorted list, counted from the end
        when k is below 1 (and then never before the first element). */
    double compared_value (const std::vector<double>& sorted, std::int32_t pattern_min)
    {
        // The list must not be empty. With 3 values, a pattern_min of 2 gives index 1, 5 is cut to
        // 3 and gives the largest at index 2, and 0 also gives index 2.
        const auto length = static_cast<std::int64_t> (sorted.size());
        const std::int64_t k = std::min<std::int64_t> (length, pattern_min);
        const std::int64_t index = k >= 1 ? k - 1 : std::max<std::int64_t> (length - 1 + k, 0);
        return sorted[static_cast<std::size_t> (index)];
    }
} // namespace

std::vector<double> pattern_novelty (const std::vector<double>& strengths, const std::vector<BeatPosition>& positions,
                                     const BeatTiming& timing, const LaneParams& params)
{
    assert (strengths.size() == positions.size());
    const std::size_t n = std::min (strengths.size(), positions.size());

    std::map<std::size_t, SegmentHits> segments;
    for (std::size_t m = 0; m < n; ++m)
        if (positions[m].position)
            segments[timing.segment_start[*positions[m].beat]].emplace_back (*positions[m].position, strengths[m]);
    for (auto& [start, hits] : segments)
        std::sort (hits.begin(), hits.end());

    std::vector<double> novelty (n, params.ungridded_novelty);
    std::vector<double> repetitions;
    for (std::size_t m = 0; m < n; ++m)
    {
        const double s = strengths[m];
        // Also turns away a strength that is not a number, and keeps the division by s below away
        // from zero.
        if (! positions[m].position || ! (s > 0.0))
            continue;
        const double position = *positions[m].position;
        const std::size_t b = *positions[m].beat;
        const auto lo = static_cast<double> (timing.segment_start[b]);
        const auto hi = static_cast<double> (timing.segment_last[b] + 1);
        const SegmentHits& hits = segments[timing.segment_start[b]];

        // A bar of 1 or 2 beats would only repeat a spacing already listed.
        std::vector<std::int64_t> periods { 1, 2 };
        if (timing.bar_beats[b] != 1 && timing.bar_beats[b] != 2)
            periods.push_back (timing.bar_beats[b]);

        bool any_place = false;
        double smallest = 0.0;
        for (const std::int64_t period : periods)
        {
            repetitions.clear();
            for (std::int64_t j = -std::int64_t { params.pattern_reach }; j <= params.pattern_reach; ++j)
            {
                if (j == 0)
                    continue;
                const double k = position + static_cast<double> (j) * static_cast<double> (period);
                // Only the place itself must lie inside the segment; a place without a hit counts
                // as strength 0, which can lower q.
                if (lo <= k && k < hi)
                    repetitions.push_back (strongest_within (hits, k - params.phase_tol, k + params.phase_tol));
            }
            if (repetitions.empty())
                continue;
            std::sort (repetitions.begin(), repetitions.end());
            const double q = compared_value (repetitions, params.pattern_min);
            // With s 0.8 and q 0.2 the value is 0.75; a q at or above s gives 0.
            const double value = std::max (s - q, 0.0) / s;
            smallest = any_place ? std::min (smallest, value) : value;
            any_place = true;
        }
        if (any_place)
            novelty[m] = smallest;
    }
    return novelty;
}

} // namespace velmora
