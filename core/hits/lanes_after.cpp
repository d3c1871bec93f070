#include "core/hits/lanes_after.h"

#include "core/hits/run_members.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace velmora
{

namespace
{
    /** The hits a kept run holds: [first, end) of the lane at a position. */
    struct HeldRange
    {
        std::size_t lane = 0;
        std::size_t first = 0;
        std::size_t end = 0;
    };

    bool before (const HeldRange& a, const HeldRange& b)
    {
        return a.lane != b.lane ? a.lane < b.lane : a.first < b.first;
    }
} // namespace

HitsAtLevel lanes_after (const Lanes& lanes, double level)
{
    return lanes_after (lanes, LaneIndex (lanes), level);
}

HitsAtLevel lanes_after (const Lanes& lanes, const LaneIndex& index, double level)
{
    // Everything is found by lane position, so no name is looked up per lane: only per run.
    HitsAtLevel kept;
    std::vector<HeldRange> held;
    for (const auto& run : lanes.runs)
        if (const auto at = index.position (run.lane); run.salience >= level && at)
        {
            kept.runs.push_back (run);
            const auto [first, end] = run_hit_range (lanes.hits[*at], run);
            if (first < end)
                held.push_back ({ *at, first, end });
        }
    std::sort (held.begin(), held.end(), before);

    kept.lanes.reserve (lanes.hits.size());
    for (std::size_t o = 0; o < lanes.hits.size(); ++o)
    {
        const LaneHits& lane = lanes.hits[o];
        LaneHitIndices shown { lane.name, {} };
        // The ranges of the first lane of this name, by their first hit: a sweep keeps the end
        // of those begun so far.
        const std::size_t owner = index.first_of_name (o);
        auto range = std::lower_bound (held.begin(), held.end(), HeldRange { owner, 0, 0 }, before);
        std::size_t held_to = 0;
        for (std::size_t i = 0; i < lane.t.size(); ++i)
        {
            for (; range != held.end() && range->lane == owner && range->first <= i; ++range)
                held_to = std::max (held_to, range->end);
            if ((i < lane.salience.size() && lane.salience[i] >= level) || i < held_to)
                shown.indices.push_back (i);
        }
        kept.lanes.push_back (std::move (shown));
    }
    return kept;
}

} // namespace velmora
