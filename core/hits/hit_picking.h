#pragma once

// Turning the lanes file's candidate hits into a map's drum-hit lanes, once the map's beats and
// bars are final.

#include "core/beatmap/lanes.h"
#include "core/hits/lanes_file.h"
#include "core/lanes/lane_params.h"

#include <vector>

namespace velmora
{

struct BeatMap;

/** The drum-hit lanes of a freshly decoded map: the standard lanes the file holds in their
    fixed order, then its other lanes in file order (the first lane of each name). Each lane
    keeps its hits from 0 to the song's durationSec, with strengths clamped to 0..1 and a
    salience from 0 to 1 that grows with how much the hit stands out from the beat pattern
    (capped by the full-mix lane "all") and with the runs it belongs to; strengths, saliences
    and run saliences are rounded to 3 decimals. The runs are ordered by start, then lane.
    paramsId and params come from params. Pure; never throws for what read_lanes_file
    accepts (beyond std::bad_alloc).

    A lane's times are expected in ascending order, as the analysis helper writes them; a
    time that is not after the one kept before it is dropped, so the lanes always keep their
    rule of rising times. */
[[nodiscard]] Lanes pick_hits (const std::vector<LaneFileHits>& lanes_file, const BeatMap& map, const LaneParams& params);

} // namespace velmora
