/*
 * Runs the rule checks over a map, whole or in part, and returns the problems they append to one
 * shared list. check_beat_map holds back the rules that need a bar grid until the basic ones have
 * passed, and sorts its result; the narrower entry points return theirs in the order found.
 * check_markers_after tries to get by with the cues an edit touched and falls back on
 * check_markers when that is not enough.
 */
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
#include <optional>

namespace velmora
{

std::vector<MapProblem> check_beat_map (const BeatMap& map, const Grid* built)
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

    // These must stay below the line that sets grid_is_sound: a problem found here would otherwise
    // make it false and skip the grid rules.
    const auto& ids = map.nextIds;
    check_next_id ("beats", "beat", ids.beats, *map.beats, problems);
    check_next_id ("bars", "bar", ids.bars, *map.bars, problems);
    check_next_id ("sections", "section", ids.sections, map.sections, problems);
    check_next_id ("cues", "cue", ids.cues, map.cues, problems);
    check_next_id ("constraints", "constraint", ids.constraints, map.constraints, problems);

    if (grid_is_sound)
    {
        // The grid made here lives to the end of this block, as long as the reference to it. A
        // passed grid must be of this same map, since the checks below read both.
        const std::optional<Grid> own = built == nullptr ? std::optional<Grid> (map) : std::nullopt;
        const Grid& grid = built == nullptr ? *own : *built;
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
        // These two take only the map, so they run without a sound grid as well.
        check_evidence (map, problems);
        check_confidences (map, problems);
    }
    check_constraint_meters (map, problems);

    check_lanes (map, problems);
    check_cue_rules (map, problems);
    check_structure (map, problems);
    check_vocals (map, problems);

    // Problems found as L4, V10, V2 come out as V2, V10, L4; an unstable sort could shuffle those
    // of equal code.
    std::stable_sort (problems.begin(), problems.end(), problem_order);
    return problems;
}

std::vector<MapProblem> check_markers (const BeatMap& map)
{
    return check_markers (Grid (map));
}

std::vector<MapProblem> check_markers (const Grid& grid)
{
    const BeatMap& map = *grid.map;
    std::vector<MapProblem> problems;
    check_ids ("section", map.sections, problems);
    check_ids ("cue", map.cues, problems);
    check_next_id ("sections", "section", map.nextIds.sections, map.sections, problems);
    check_next_id ("cues", "cue", map.nextIds.cues, map.cues, problems);
    check_positions (grid, problems);
    check_cue_rules (map, problems);
    return problems;
}

std::vector<MapProblem> check_markers_after (const Grid& grid, const BeatMap& before)
{
    const BeatMap& map = *grid.map;
    const auto whole = [&grid] { return check_markers (grid); };
    // Cues the edit left alone count as passed only while what they were checked against is the
    // same, so any difference here calls for the whole check.
    if (map.source.durationSec != before.source.durationSec || map.beats != before.beats || map.bars != before.bars
        || map.tempo != before.tempo || map.engine != before.engine)
        return whole();

    // A chunk is taken whole, so untouched neighbours of an edited cue appear too. If cue 7 is
    // edited in a chunk of 6, 7 and 8, all three land in both changed and gone, and pass the id
    // test below as freed.
    std::vector<const Cue*> changed;
    map.cues.for_each_unshared (before.cues, [&changed] (std::size_t, const Cue& cue) { changed.push_back (&cue); });
    std::vector<std::int64_t> gone;
    before.cues.for_each_unshared (map.cues, [&gone] (std::size_t, const Cue& cue) { gone.push_back (cue.id); });
    std::sort (gone.begin(), gone.end());
    std::vector<std::int64_t> ids;
    ids.reserve (changed.size());
    for (const Cue* cue : changed)
        ids.push_back (cue->id);
    // Sorted so that equal ids are neighbours and back() is the largest.
    std::sort (ids.begin(), ids.end());

    // The ids before were unique, from 1 and below their counter. A changed cue's id is then
    // unique when it is fresh (at or above that counter) or was freed by the edit, and no other
    // changed cue has it; the counter stays above them all when it did not fall and lies above
    // the changed ids.
    const auto counter = before.nextIds.cues;
    const auto freed_or_fresh = [&gone, counter] (std::int64_t id) {
        return id >= counter || std::binary_search (gone.begin(), gone.end(), id);
    };
    // Say the counter was 10 and a cue with id 10 is added: the new counter must be at least 11,
    // or the whole check runs.
    if (std::adjacent_find (ids.begin(), ids.end()) != ids.end() || ! std::all_of (ids.begin(), ids.end(), freed_or_fresh)
        || map.nextIds.cues < counter || (! ids.empty() && map.nextIds.cues <= ids.back()))
        return whole();

    // Only a problem found tells nothing of which one check_markers reports first.
    std::vector<MapProblem> problems;
    check_ids ("section", map.sections, problems);
    check_next_id ("sections", "section", map.nextIds.sections, map.sections, problems);
    check_positions (grid, changed, problems);
    check_cue_rules (changed, problems);
    // What was found here is dropped, and check_markers finds it again in its own order.
    return problems.empty() ? problems : whole();
}

std::vector<MapProblem> check_analysis_parts (const BeatMap& map)
{
    std::vector<MapProblem> problems;
    check_structure (map, problems);
    check_vocals (map, problems);
    return problems;
}

} // namespace velmora
