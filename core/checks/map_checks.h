#pragma once

// The entry points of the beat map's rule checks. None of them changes the map, and a broken
// map gives problems, not exceptions. A map is valid when check_beat_map gives none.

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

struct BeatMap;
class Grid;

/** Every rule, sorted stably by problem_order. The rules that need the bar grid (partial bars,
    constraints, positions, tempo segments) run only when ids, beat times, bar cover and bar
    shapes gave no problem; next-id problems do not hold them back. Throws only when memory
    runs out. `built`, when given, is the map's grid already made, used in place of a new one. */
[[nodiscard]] std::vector<MapProblem> check_beat_map (const BeatMap& map, const Grid* built = nullptr);

/** The rules on sections and cues alone (ids, next ids, positions, cue rules), in the order
    found, for a map whose beats and bars passed check_beat_map.
    @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
[[nodiscard]] std::vector<MapProblem> check_markers (const BeatMap& map);

/** As check_markers, for the grid's map. */
[[nodiscard]] std::vector<MapProblem> check_markers (const Grid& grid);

/** What check_markers gives for the grid's map, made by an edit from `before`, a map whose
    markers and sections passed check_markers. Where the two share their beats, bars, tempo,
    engine and duration, only the cues in chunks of the list that `before` does not hold are
    looked at one by one (with every section); any problem or doubt runs check_markers whole,
    so the problems and their order are always its own.
    @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
[[nodiscard]] std::vector<MapProblem> check_markers_after (const Grid& grid, const BeatMap& before);

/** The rules on the structure and then the vocals, in the order found. */
[[nodiscard]] std::vector<MapProblem> check_analysis_parts (const BeatMap& map);

} // namespace velmora
