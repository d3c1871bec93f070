#pragma once

// Limiting a map's lanes to some of them, for views that show only some lanes.

#include "core/beatmap/lanes.h"

#include <string>
#include <vector>

namespace velmora
{

/** A new lanes value with the paramsId and params of lanes and, in stored order, only the
    lanes (hits) and runs whose lane name is one of names; no kept unknown members. An empty
    list of names keeps no lane and no run. */
[[nodiscard]] Lanes lanes_of (const Lanes& lanes, const std::vector<std::string>& names);

} // namespace velmora
