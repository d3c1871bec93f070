/*
 * Builds the parallel candidate lists from peaks, fills and pins, then puts them in time order.
 * assemble_candidates gives each source its own scores; sort_candidates returns a reordered copy,
 * in the order BeatGraph relies on when it scans forward in time.
 */
#include "core/beats/beat_candidates.h"

#include <algorithm>
#include <numeric>

namespace velmora
{
namespace
{
// Adding entries only through here keeps the five lists the same length.
void append (BeatCandidates& candidates, double time, std::int32_t kind, std::int32_t code, std::int64_t emission,
             std::int64_t skip)
{
    candidates.time.push_back (time);
    candidates.kind.push_back (kind);
    candidates.code.push_back (code);
    candidates.emission.push_back (emission);
    candidates.skip.push_back (skip);
}
} // namespace

BeatCandidates assemble_candidates (std::span<const BeatPeak> peaks, std::span<const double> gap_fills,
                                    std::span<const double> range_fills, std::span<const double> pins,
                                    const DecoderParams& params)
{
    const std::int64_t fill_emission = -params.gamma_q16();
    BeatCandidates candidates;
    for (const auto& peak : peaks)
    {
        // The code becomes an index, so it must not be negative: the cast would turn -1 into a
        // huge position.
        const auto c = static_cast<std::size_t> (peak.code);
        append (candidates, peak.time, candidate_peak, peak.code, params.UB[c], params.SKW[c]);
    }
    for (const double t : gap_fills)
        append (candidates, t, candidate_gap_fill, -1, fill_emission, 0);
    for (const double t : range_fills)
        append (candidates, t, candidate_range_fill, -1, fill_emission, 0);
    for (const double t : pins)
        append (candidates, t, candidate_pin, -1, 0, 0);
    return candidates;
}

BeatCandidates sort_candidates (const BeatCandidates& candidates)
{
    // Sorting positions rather than values lets one order rearrange all five lists together.
    std::vector<std::size_t> order (candidates.size());
    std::iota (order.begin(), order.end(), std::size_t { 0 });
    std::stable_sort (order.begin(), order.end(), [&] (std::size_t a, std::size_t b) {
        if (candidates.time[a] != candidates.time[b])
            return candidates.time[a] < candidates.time[b];
        // At equal times a pin (3) comes before a peak (0).
        return candidates.kind[a] > candidates.kind[b];
    });

    BeatCandidates sorted;
    for (const auto i : order)
        append (sorted, candidates.time[i], candidates.kind[i], candidates.code[i], candidates.emission[i],
                candidates.skip[i]);
    return sorted;
}

} // namespace velmora
