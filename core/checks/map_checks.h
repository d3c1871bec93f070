#pragma once

// The entry points of the beat map's rule checks. None of them changes the map, and a broken
// map gives problems, not exceptions. A map is valid when check_beat_map gives none.

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

struct BeatMap;

/** Every rule, sorted stably by problem_order. The rules that need the bar grid (partial bars,
    constraints, positions, tempo segments) run only when ids, beat times, bar cover and bar
    shapes gave no problem; next-id problems do not hold them back. Throws only when memory
    runs out. */
[[nodiscard]] std::vector<MapProblem> check_beat_map (const BeatMap& map);

/** The rules on sections and cues alone (ids, next ids, positions, cue rules), in the order
    found, for a map whose beats and bars passed check_beat_map.
    @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
[[nodiscard]] std::vector<MapProblem> check_markers (const BeatMap& map);

/** The rules on the structure and then the vocals, in the order found. */
[[nodiscard]] std::vector<MapProblem> check_analysis_parts (const BeatMap& map);

} // namespace velmora
