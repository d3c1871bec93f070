#include "core/hits/lanes_after.h"

#include "core/hits/run_members.h"

namespace velmora
{

HitsAtLevel lanes_after (const Lanes& lanes, double level)
{
    const LaneIndex index (lanes);
    HitsAtLevel kept;
    for (const auto& run : lanes.runs)
        if (run.salience >= level && index.find (run.lane) != nullptr)
            kept.runs.push_back (run);

    const RunMembers members = run_members (lanes, kept.runs);
    for (const auto& lane : lanes.hits)
    {
        LaneHitIndices shown { lane.name, {} };
        const auto& places = members.find (lane.name)->second;
        for (std::size_t i = 0; i < lane.t.size(); ++i)
            if ((i < lane.salience.size() && lane.salience[i] >= level) || places.contains (i))
                shown.indices.push_back (i);
        kept.lanes.push_back (std::move (shown));
    }
    return kept;
}

} // namespace velmora
