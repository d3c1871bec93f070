/*
 * Carries the params over and filters hits and runs by lane name through one hash set.
 */
#include "core/hits/lanes_of.h"

#include <string_view>
#include <unordered_set>

namespace velmora
{

Lanes lanes_of (const Lanes& lanes, const std::vector<std::string>& names)
{
    // The set holds views into the strings of names, which outlive it; a name given twice counts
    // once.
    const std::unordered_set<std::string_view> wanted (names.begin(), names.end());
    const auto named = [&wanted] (const std::string& name) { return wanted.contains (name); };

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
