#pragma once

// Markers put into a map as a sound map holds them: in time order (ties by id), with the
// grid positions of their times and a cue counter above their ids.

#include "core/beatmap/beat_map.h"
#include "core/decoder/map_renumbering.h"

#include <algorithm>
#include <vector>

namespace checks_test
{

inline void set_markers_in_order (velmora::BeatMap& map, std::vector<velmora::Cue> cues)
{
    using velmora::Cue;
    std::stable_sort (cues.begin(), cues.end(), [] (const Cue& a, const Cue& b) { return a.t < b.t || (a.t == b.t && a.id < b.id); });
    map.cues = std::move (cues);
    map.raise_next_ids();
    velmora::refresh_positions (map);
}

} // namespace checks_test
