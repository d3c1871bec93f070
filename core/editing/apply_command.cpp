#include "core/editing/apply_command.h"

#include "core/checks/map_checks.h"
#include "core/editing/appliers.h"
#include "core/editing/refused.h"
#include "core/grid/grid.h"

#include <algorithm>
#include <exception>
#include <optional>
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

// The grid of the working map, made once when first needed: positions and checks share it.
class LazyGrid
{
public:
    explicit LazyGrid (const BeatMap& m) : map (&m) {}
    /** @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
    const Grid& get()
    {
        if (! grid)
            grid.emplace (*map);
        return *grid;
    }
    const Grid* made() const noexcept { return grid ? &*grid : nullptr; }

private:
    const BeatMap* map;
    std::optional<Grid> grid;
};

// Only what the command can have changed is checked: when the grid parts are the snapshot's
// own, its beats and bars passed before and the marker rules are enough; when its markers
// passed too, only those the edit changed.
std::vector<MapProblem> check_result (const BeatMap& snapshot, bool snapshot_checked, const BeatMap& map, LazyGrid& grid)
{
    if (! shares_grid_parts (snapshot, map))
        return check_beat_map (map, grid.made());
    auto problems = snapshot_checked ? check_markers_after (grid.get(), snapshot) : check_markers (grid.get());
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
// the others stay shared with the snapshot. Markers the snapshot held in order are not looked
// at again.
void sort_by_time (MapCues& cues, const MapCues* in_order)
{
    if (in_order != nullptr)
        stable_sort_mostly_sorted (cues, by_time, *in_order);
    else
        stable_sort_mostly_sorted (cues, by_time);
}

// Markers are found through a const list, so that only the changed ones leave shared storage.
void set_cue_position (const Grid& grid, MapCues& cues, std::size_t i)
{
    cues[i].pos = grid.position_at (std::as_const (cues)[i].t);
}

// Every cue with one of the ids, found by looking at the cues `look` offers (visit (i, cue)).
template <typename Look>
std::vector<std::size_t> places_of (const std::vector<std::int64_t>& ids, Look look)
{
    std::vector<std::size_t> places;
    if (ids.size() < walk_from)
        look ([&] (std::size_t i, const Cue& cue) {
            if (std::find (ids.begin(), ids.end(), cue.id) != ids.end())
                places.push_back (i);
        });
    else
    {
        const std::unordered_set<std::int64_t> wanted (ids.begin(), ids.end());
        look ([&] (std::size_t i, const Cue& cue) {
            if (wanted.contains (cue.id))
                places.push_back (i);
        });
    }
    return places;
}

// A changed marker was written, so it lies in a chunk the snapshot does not hold; one that
// does not is looked for everywhere. A changed id also held by an untouched marker repeats,
// and the id check refuses that edit before looking at any position.
std::vector<std::size_t> refresh_cue_positions (LazyGrid& grid, MapCues& cues, const std::vector<std::int64_t>& changed, const MapCues* checked)
{
    const MapCues& seen = cues;
    const auto everywhere = [&seen] (const auto& visit) {
        for (auto it = seen.begin(); it != seen.end(); ++it)
            visit (it.position(), *it);
    };
    auto places = checked == nullptr ? places_of (changed, everywhere) : places_of (changed, [&seen, checked] (const auto& visit) {
        seen.for_each_unshared (*checked, visit);
    });
    if (checked != nullptr)
    {
        std::vector<std::int64_t> found;
        found.reserve (places.size());
        for (const auto i : places)
            found.push_back (seen[i].id);
        std::sort (found.begin(), found.end());
        std::vector<std::int64_t> missing;
        for (const auto id : changed)
            if (! std::binary_search (found.begin(), found.end(), id))
                missing.push_back (id);
        if (! missing.empty())
        {
            const auto more = places_of (missing, everywhere);
            places.insert (places.end(), more.begin(), more.end());
        }
    }
    for (const auto i : places)
        set_cue_position (grid.get(), cues, i);
    return places;
}

// Gives the places of the changed markers found.
std::vector<std::size_t> refresh_positions (LazyGrid& grid, BeatMap& map, const CommandOutcome& outcome, const MapCues* checked)
{
    if (outcome.changedMarkers.empty() && outcome.changedSections.empty())
        return {};
    // Made whatever is found, so that bars that do not fit their beats refuse the edit as the
    // checks would.
    (void) grid.get();
    auto places = refresh_cue_positions (grid, map.cues, outcome.changedMarkers, checked);
    for (const auto id : outcome.changedSections)
        for (auto& section : map.sections)
            if (section.id == id)
            {
                const auto nearest = grid.get().nearest_bar (section.t);
                section.barId = nearest ? std::optional<std::int64_t> (nearest->bar_id) : std::nullopt;
                section.onGrid = nearest && nearest->on_grid;
            }
    return places;
}

} // namespace

CommandOutcome apply_command (const BeatMap& snapshot, const Command& command, bool snapshot_checked) noexcept
{
    return apply_command (snapshot, command, snapshot_checked, nullptr);
}

CommandOutcome apply_command (const BeatMap& snapshot, const Command& command, bool snapshot_checked, const CueIndex* index) noexcept
{
    // Everything, the copy and the checks included, stays inside the guard: the checks build
    // the grid, which throws on bars that do not fit their beats, and any step may run out of
    // memory.
    try
    {
        CommandOutcome work;
        work.map = snapshot;
        work.markersChecked = snapshot_checked;
        work.cueIndex = index;
        apply_to_map (work, command);
        work.markersChecked = false;
        work.cueIndex = nullptr;
        const MapCues* checked = snapshot_checked ? &snapshot.cues : nullptr;
        LazyGrid grid (work.map);
        for (const auto i : refresh_positions (grid, work.map, work, checked))
        {
            const Cue& cue = std::as_const (work.map.cues)[i];
            work.changedMarkerTimes.emplace_back (cue.id, cue.t);
        }
        sort_by_time (work.map.cues, checked);
        sort_sections (work.map);
        if (snapshot_checked)
            work.map.raise_next_ids (snapshot);
        else
            work.map.raise_next_ids();

        const auto problems = check_result (snapshot, snapshot_checked, work.map, grid);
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
    LazyGrid grid (map);
    (void) refresh_positions (grid, map, outcome, nullptr);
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
