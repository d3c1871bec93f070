/*
 * Splits a lane's hits into rows in one pass over the gaps between neighbours, and reports the
 * rows that are long enough.
 */
#include "core/hits/run_finding.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace velmora
{

std::vector<std::pair<std::size_t, std::size_t>> find_runs (const std::vector<double>& times, const std::vector<BeatPosition>& positions,
                                                            const LaneParams& params)
{
    assert (times.size() == positions.size());
    const std::size_t n = std::min (times.size(), positions.size());
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    if (n == 0)
        return runs;

    std::size_t start = 0;
    // The extra step at i equal to n reads no hit; it closes the last row, which would otherwise
    // be lost.
    for (std::size_t i = 1; i <= n; ++i)
    {
        if (i < n && times[i] - times[i - 1] < params.run_gap * positions[i - 1].interval)
            continue;
        if (static_cast<std::int64_t> (i - start) >= params.run_min_hits)
            runs.emplace_back (start, i - 1);
        start = i;
    }
    return runs;
}

} // namespace velmora
