#include "core/hits/lanes_of.h"

#include <algorithm>

namespace velmora
{

Lanes lanes_of (const Lanes& lanes, const std::vector<std::string>& names)
{
    const auto named = [&names] (const std::string& name) { return std::find (names.begin(), names.end(), name) != names.end(); };

    Lanes out;
    out.paramsId = lanes.paramsId;
    out.params = lanes.params;
    for (const auto& lane : lanes.hits)
        if (named (lane.name))
            out.hits.push_back (lane);
    for (const auto& run : lanes.runs)
        if (named (run.lane))
            out.runs.push_back (run);
    return out;
}

} // namespace velmora
