// The appliers of the kinds that touch many markers or all sections at once (kinds 12 to 18).

#include "core/editing/appliers.h"

#include "core/editing/apply_command.h"
#include "core/editing/command_texts.h"
#include "core/editing/element_lookup.h"
#include "core/editing/field_checks.h"
#include "core/editing/id_runs.h"
#include "core/structure/section_merging.h"
#include "core/vocals/vocals_block.h"
#include "core/markers/cue_suggestions.h"
#include "core/markers/marker_context.h"
#include "core/markers/marker_generators.h"
#include "core/markers/marker_names.h"
#include "core/markers/marker_reports.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>

namespace velmora
{
namespace
{

constexpr std::size_t name_limit = 200;
constexpr std::size_t note_limit = 2000;
// The subject of a made name that cannot be stored quotes at most this many bytes of it.
constexpr std::size_t quoted_name_bytes = 40;

const std::string largest_text = std::to_string (std::numeric_limits<std::int64_t>::max());

// Goes from the marker's stored bar id to the bar's index and from there to its number. A marker
// without a position, or with a bar the context has no number for, gives an empty text, so the
// rename goes on instead of being refused.
std::string bar_field (const MarkerContext& context, const Cue& cue)
{
    if (! cue.pos || context.bar_numbers.empty())
        return {};
    const auto found = context.bar_index_by_id.find (cue.pos->barId);
    if (found == context.bar_index_by_id.end() || found->second >= context.bar_numbers.size())
        return {};
    return std::to_string (context.bar_numbers[found->second]);
}

template <typename MarkerCommand>
void add_generated (CommandOutcome& work, const MarkerCommand& command, AutoMarkerResult (*generate) (const BeatMap&, const MarkerCommand&))
{
    // The generator's result is complete before the map is changed. The command is wrapped in a
    // Command because add_auto_markers takes any kind and uses it for the text when nothing is
    // added.
    const AutoMarkerResult result = generate (work.map, command);
    add_auto_markers (work.map, work, result, Command (command), command.form.firstId);
}

} // namespace

// Appends the markers unsorted and without a grid position; apply_command later finds them through
// changedMarkers, sets their positions and sorts the list. A refusal in the middle of the loop
// leaves some markers added, which is fine only because the working copy is then dropped.
void add_auto_markers (BeatMap& map, CommandOutcome& work, const AutoMarkerResult& result, const Command& command,
                       std::int64_t first_id)
{
    if (! result.message.empty())
        throw Refused { result.message };
    if (result.added <= 0)
        throw Refused { nothing_added_text (result, &command) };
    // first begins the run tested next. If it is two below the largest id, two markers still fit,
    // as the next id is then the largest itself; three would leave no next id and are refused.
    const std::int64_t first = check_marker_id (map.cues, map.nextIds.cues, first_id);
    // One id more than the run: the map's next id must lie above its last.
    if (! run_fits (first, static_cast<std::size_t> (result.added) + 1))
        throw Refused { "The " + std::to_string (result.added) + " new markers would need ids past the largest there is ("
                        + largest_text + ")." };

    // Counts only the markers really added, so near proposals leave no gap in the ids: with first
    // 40, a new, a near and a new proposal give 40 and 41.
    std::int64_t made = 0;
    for (const auto& proposal : result.markers)
    {
        if (proposal.near)
            continue;
        check_time (map, proposal.t, "A marker");
        Cue cue;
        cue.id = first + made;
        cue.t = proposal.t;
        cue.name = proposal.name;
        cue.kind = "marker";
        cue.colour = upper_case_colour (proposal.colour);
        cue.src = proposal.src;
        cue.lane = proposal.lane;
        cue.salience = proposal.salience;
        cue.score = proposal.score;
        cue.suggestion = proposal.suggestion;
        if (! proposal.note.empty())
        {
            check_text (proposal.note, "The note", note_limit);
            cue.set_note (proposal.note);
        }
        map.cues.push_back (std::move (cue));
        work.changedMarkers.push_back (map.cues.back().id);
        ++made;
    }
    work.skippedNear = result.nearby;
}

// Numbers follow the markers' times, not the order of the ids in the command. With first 5, marker
// 7 at 3.0 s and marker 9 at 1.0 s, marker 9 gets number 5 and marker 7 gets 6.
void apply_kind (CommandOutcome& work, const RenameMarkers& c)
{
    BeatMap& map = work.map;
    check_text (c.pattern, "The name pattern", name_limit);
    const auto ids = check_named_markers (c.ids);
    // No extra number is asked for here, unlike with ids: these numbers only go into names, and
    // nothing has to follow the last.
    if (! run_fits (c.first, ids.size()))
        throw Refused { "Numbering " + count_noun (ids.size(), "marker") + " from " + std::to_string (c.first)
                        + " would pass the largest number there is (" + largest_text + ")." };
    // These pointers lead into the map's marker list, so no marker may be added or removed until
    // the loop below is done.
    std::vector<Cue*> named;
    named.reserve (ids.size());
    const CueLookup find (work, ids);
    for (const auto id : ids)
        named.push_back (&find (id));
    std::stable_sort (named.begin(), named.end(), [] (const Cue* a, const Cue* b) {
        return a->t < b->t || (a->t == b->t && a->id < b->id);
    });

    const MarkerContext context (map);
    // The bar is looked up only when the pattern uses it; otherwise the field stays empty.
    const bool with_bars = pattern_has (c.pattern, "bar");
    std::int64_t n = c.first;
    for (Cue* cue : named)
    {
        const std::string number = std::to_string (n);
        const std::string old_name = cue->name;
        const std::string bar = with_bars ? bar_field (context, *cue) : std::string();
        const std::string section = context.section_name_at (cue->t);
        const std::string lane = cue->lane ? lane_display_name (*cue->lane) : std::string();
        const std::string name = expand_name_pattern (
            c.pattern, { { "n", number }, { "name", old_name }, { "bar", bar }, { "section", section }, { "lane", lane } });
        // The pattern passed its own check, but the filled-in fields can still make the name too
        // long, so each result is checked as well.
        check_text (name, "The name '" + std::string (utf8_prefix (name, quoted_name_bytes)) + "'", name_limit);
        // Compared before the new name is stored. A suggested marker whose name comes out the same
        // stays a suggestion, though it is still listed as changed below.
        if (name != cue->name)
            take_over (*cue);
        cue->name = name;
        work.changedMarkers.push_back (cue->id);
        // The run was checked to fit, so only a step past the last could overflow.
        if (cue != named.back())
            ++n;
    }
}

void apply_kind (CommandOutcome& work, const AddMarkersFromHits& c)
{
    add_generated (work, c, &hit_markers);
}

void apply_kind (CommandOutcome& work, const AddMarkersFromBars& c)
{
    add_generated (work, c, &bar_start_markers);
}

void apply_kind (CommandOutcome& work, const AddMarkersFromSections& c)
{
    add_generated (work, c, &section_start_markers);
}

void apply_kind (CommandOutcome& work, const AddMarkersFromMatches& c)
{
    add_generated (work, c, &similar_match_markers);
}

// Replaces earlier suggestions with new ones. suggest_cues sees the map with the earlier ones
// still in it and names those to take away; they are erased before the new markers are added.
void apply_kind (CommandOutcome& work, const SuggestCues& c)
{
    BeatMap& map = work.map;
    const AutoMarkerResult result = suggest_cues (map, c);
    if (! result.message.empty())
        throw Refused { result.message };
    const Command command (c);
    // Refused only when nothing would change at all. With 0 markers to add and 3 to take away the
    // command still goes through.
    if (result.added <= 0 && result.taken_away.empty())
        throw Refused { nothing_added_text (result, &command) };

    std::unordered_set<std::int64_t> gone;
    for (const auto& earlier : result.taken_away)
    {
        gone.insert (earlier.id);
        work.removedMarkers.push_back (earlier.id);
    }
    // Done before add_auto_markers, so that its id check looks at a list without the markers that
    // are leaving.
    erase_if (map.cues, [&gone] (const Cue& cue) { return gone.contains (cue.id); });

    // add_auto_markers refuses a result that adds nothing, which would undo a pure removal. That
    // case therefore skips it and takes over the near count here.
    if (result.added > 0)
        add_auto_markers (map, work, result, command, c.form.firstId);
    else
        work.skippedNear = result.nearby;
}

void apply_kind (CommandOutcome& work, const DetectSections& c)
{
    BeatMap& map = work.map;
    if (has_user_sections (map))
        throw Refused { "Detect sections replaces only the sections Velmora detected, and this song has sections of yours "
                        "(made, moved, renamed or recoloured by you), which it never changes. Delete your sections first "
                        "to have them detected anew." };
    if (c.structure.version <= 0)
        throw Refused { "There is nothing detected to make sections from." };
    const std::int64_t highest = max_section_id (map);
    const std::int64_t first = std::max (c.firstId, map.nextIds.sections);
    // The largest id is tested first because highest + 1 would overflow on it. With firstId 5, a
    // next id of 12, a highest id of 14 and 3 detected sections, the run tested is 15 to 18: three
    // ids and one for the map's next id.
    if (highest == std::numeric_limits<std::int64_t>::max()
        || ! run_fits (std::max (first, highest + 1), c.structure.sections.size() + 1))
        throw Refused { "The detected sections would need ids past the largest there is (" + largest_text + ")." };

    // Must be collected before the merge, which replaces the map these ids are read from.
    for (const auto& section : map.sections)
        work.removedSections.push_back (section.id);
    // map refers to work.map, so the assignment puts the merged result back into the outcome. The
    // vocal passages are updated last, on the map that already has its new sections.
    map = update_vocal_passages (merge_detected_sections (std::move (map), c.structure, true, c.firstId));
    // Every section of the merged map is listed, so that refresh_positions sets the bar and the
    // on-grid flag of each.
    for (const auto& section : map.sections)
        work.changedSections.push_back (section.id);
}

} // namespace velmora
