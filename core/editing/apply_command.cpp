#include "core/editing/apply_command.h"

#include "core/checks/map_checks.h"
#include "core/editing/appliers.h"
#include "core/editing/refused.h"
#include "core/grid/grid.h"

#include <algorithm>
#include <exception>
#include <unordered_set>
#include <utility>

namespace velmora
{
namespace
{

// From this many changed markers on, one walk over all markers beats a lookup per id.
constexpr std::size_t walk_from = 9;

bool shares_grid_parts (const BeatMap& a, const BeatMap& b) noexcept
{
    return a.engine == b.engine && a.evidence == b.evidence && a.beats == b.beats && a.bars == b.bars
           && a.tempo == b.tempo && a.lanes == b.lanes && a.constraints.size() == b.constraints.size();
}

// Only what the command can have changed is checked: when the grid parts are the snapshot's
// own, its beats and bars passed before and the marker rules are enough.
std::vector<MapProblem> check_result (const BeatMap& snapshot, const BeatMap& map)
{
    if (! shares_grid_parts (snapshot, map))
        return check_beat_map (map);
    auto problems = check_markers (map);
    if (map.structure != snapshot.structure || map.vocals != snapshot.vocals)
    {
        auto more = check_analysis_parts (map);
        problems.insert (problems.end(), std::make_move_iterator (more.begin()), std::make_move_iterator (more.end()));
    }
    return problems;
}

CommandOutcome refusal (std::string sentence)
{
    CommandOutcome outcome;
    outcome.refusal = std::move (sentence);
    return outcome;
}

// A stable sort by time, ties by id; most edits leave the order as it was, and a check is far
// cheaper than moving thousands of markers.
constexpr auto by_time = [] (const auto& a, const auto& b) { return a.t < b.t || (a.t == b.t && a.id < b.id); };

template <typename Element>
void sort_by_time (std::vector<Element>& elements)
{
    if (! std::is_sorted (elements.begin(), elements.end(), by_time))
        std::stable_sort (elements.begin(), elements.end(), by_time);
}

// An edit moves a few markers: only those are taken out and put back, so that the chunks of
// the others stay shared with the snapshot.
void sort_by_time (MapCues& cues)
{
    stable_sort_mostly_sorted (cues, by_time);
}

// Markers are found through a const list, so that only the changed ones leave shared storage.
void set_cue_position (const Grid& grid, MapCues& cues, std::size_t i)
{
    cues[i].pos = grid.position_at (std::as_const (cues)[i].t);
}

} // namespace

CommandOutcome apply_command (const BeatMap& snapshot, const Command& command) noexcept
{
    // Everything, the copy and the checks included, stays inside the guard: the checks build
    // the grid, which throws on bars that do not fit their beats, and any step may run out of
    // memory.
    try
    {
        CommandOutcome work;
        work.map = snapshot;
        apply_to_map (work, command);
        refresh_positions (work.map, work);
        sort_by_time (work.map.cues);
        sort_sections (work.map);
        work.map.raise_next_ids();

        const auto problems = check_result (snapshot, work.map);
        if (! problems.empty())
            return refusal ("The change would break a rule of the beat map and was not made. " + problem_text (problems.front()));
        work.applied = true;
        work.refusal.clear();
        return work;
    }
    catch (const Refused& refused)
    {
        return refusal (refused.sentence);
    }
    catch (const std::exception& e)
    {
        return refusal (std::string ("The command could not be carried out: ") + e.what());
    }
}

void apply_to_map (CommandOutcome& work, const Command& command)
{
    std::visit ([&work] (const auto& c) { apply_kind (work, c); }, command);
}

void refresh_positions (BeatMap& map, const CommandOutcome& outcome)
{
    if (outcome.changedMarkers.empty() && outcome.changedSections.empty())
        return;
    const Grid grid (map);
    const MapCues& cues = map.cues;
    if (outcome.changedMarkers.size() < walk_from)
    {
        for (const auto id : outcome.changedMarkers)
            for (auto it = cues.begin(); it != cues.end(); ++it)
                if (it->id == id)
                    set_cue_position (grid, map.cues, it.position());
    }
    else
    {
        const std::unordered_set<std::int64_t> changed (outcome.changedMarkers.begin(), outcome.changedMarkers.end());
        for (auto it = cues.begin(); it != cues.end(); ++it)
            if (changed.contains (it->id))
                set_cue_position (grid, map.cues, it.position());
    }
    for (const auto id : outcome.changedSections)
        for (auto& section : map.sections)
            if (section.id == id)
            {
                const auto nearest = grid.nearest_bar (section.t);
                section.barId = nearest ? std::optional<std::int64_t> (nearest->bar_id) : std::nullopt;
                section.onGrid = nearest && nearest->on_grid;
            }
}

void sort_sections (BeatMap& map)
{
    sort_by_time (map.sections);
}

std::int64_t max_cue_id (const BeatMap& map) noexcept
{
    std::int64_t highest = 0;
    for (const auto& cue : map.cues)
        highest = std::max (highest, cue.id);
    return highest;
}

std::int64_t max_section_id (const BeatMap& map) noexcept
{
    std::int64_t highest = 0;
    for (const auto& section : map.sections)
        highest = std::max (highest, section.id);
    return highest;
}

void take_over (Cue& marker)
{
    if (marker.src != "suggested")
        return;
    marker.src = "user";
    marker.suggestion.reset();
}

} // namespace velmora
