#include "core/checks/map_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/analysis_part_checks.h"
#include "core/checks/bar_checks.h"
#include "core/checks/beat_checks.h"
#include "core/checks/constraint_checks.h"
#include "core/checks/evidence_check.h"
#include "core/checks/id_checks.h"
#include "core/checks/lane_check.h"
#include "core/checks/marker_checks.h"
#include "core/checks/tempo_check.h"
#include "core/grid/grid.h"

#include <algorithm>

namespace velmora
{

std::vector<MapProblem> check_beat_map (const BeatMap& map)
{
    std::vector<MapProblem> problems;
    check_ids ("beat", *map.beats, problems);
    check_ids ("bar", *map.bars, problems);
    check_ids ("section", map.sections, problems);
    check_ids ("cue", map.cues, problems);
    check_ids ("constraint", map.constraints, problems);
    check_beat_times (map, problems);
    check_bar_cover (map, problems);
    check_bar_shapes (map, problems);

    // Only a map whose ids, beats and bars are sound has a grid to build.
    const bool grid_is_sound = problems.empty();

    const auto& ids = map.nextIds;
    check_next_id ("beats", "beat", ids.beats, *map.beats, problems);
    check_next_id ("bars", "bar", ids.bars, *map.bars, problems);
    check_next_id ("sections", "section", ids.sections, map.sections, problems);
    check_next_id ("cues", "cue", ids.cues, map.cues, problems);
    check_next_id ("constraints", "constraint", ids.constraints, map.constraints, problems);

    if (grid_is_sound)
    {
        const Grid grid (map);
        check_partial_bars (grid, problems);
        check_provenance (grid, problems);
        check_user_constraints (grid, problems);
        check_positions (grid, problems);
        check_evidence (map, problems);
        check_confidences (map, problems);
        check_tempo_segments (grid, problems);
    }
    else
    {
        check_evidence (map, problems);
        check_confidences (map, problems);
    }
    check_constraint_meters (map, problems);

    check_lanes (map, problems);
    check_cue_rules (map, problems);
    check_structure (map, problems);
    check_vocals (map, problems);

    std::stable_sort (problems.begin(), problems.end(), problem_order);
    return problems;
}

std::vector<MapProblem> check_markers (const BeatMap& map)
{
    std::vector<MapProblem> problems;
    check_ids ("section", map.sections, problems);
    check_ids ("cue", map.cues, problems);
    check_next_id ("sections", "section", map.nextIds.sections, map.sections, problems);
    check_next_id ("cues", "cue", map.nextIds.cues, map.cues, problems);
    const Grid grid (map);
    check_positions (grid, problems);
    check_cue_rules (map, problems);
    return problems;
}

std::vector<MapProblem> check_analysis_parts (const BeatMap& map)
{
    std::vector<MapProblem> problems;
    check_structure (map, problems);
    check_vocals (map, problems);
    return problems;
}

} // namespace velmora
