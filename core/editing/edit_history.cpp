/*
 * Edits an open song by adding snapshots to a row and moving a position along it. apply runs a
 * command on the current snapshot, while push takes a finished map. Both stamp the new map with a
 * revision and id counters before it becomes const and enters the row, because stamp compares it
 * with the step that is still current. The highest ids rise with each stamp and are not lowered by
 * undo, so a snapshot's own counters may lag behind them. The cue index is not moved by undo or
 * redo and catches up at the next edit of a checked step.
 */
#include "core/editing/edit_history.h"

#include "core/decoder/identity_texts.h"
#include "core/editing/apply_command.h"

#include <algorithm>
#include <limits>
#include <set>
#include <type_traits>
#include <utility>

namespace velmora
{
namespace
{

constexpr std::int64_t largest_id = std::numeric_limits<std::int64_t>::max();

// A document may hold any whole number as a next id; these keep the arithmetic on them within
// 64 bits.
std::int64_t below (std::int64_t next) noexcept
{
    return next > std::numeric_limits<std::int64_t>::min() ? next - 1 : next;
}

// The id after the highest; at the largest id there is none above, and the counter stays.
std::int64_t after (std::int64_t highest) noexcept
{
    return highest < largest_id ? highest + 1 : highest;
}

// An id to fill in: one above the highest given, or 0 (none) where that would leave no next id
// above it, so the command's own id check refuses.
std::int64_t fill_in (std::int64_t highest) noexcept
{
    return highest < largest_id - 1 ? highest + 1 : 0;
}

// current() returns a reference, so an empty history needs a null pointer that outlives the call.
const std::shared_ptr<const BeatMap>& no_snapshot()
{
    static const std::shared_ptr<const BeatMap> none;
    return none;
}

// Fills only ids left at 0; an id the caller chose goes on to the command's own check. Filling
// from the history's highest id matters after an undo: when marker 8 was added and undone, the
// map's counter is 8 again, but the new marker gets 9.
Command with_ids_given (Command command, std::int64_t marker_id, std::int64_t section_id)
{
    std::visit (
        [marker_id, section_id] (auto& c) {
            using T = std::decay_t<decltype (c)>;
            if constexpr (std::is_same_v<T, AddMarker>)
            {
                if (c.id == 0)
                    c.id = marker_id;
            }
            else if constexpr (std::is_same_v<T, AddSection>)
            {
                if (c.id == 0)
                    c.id = section_id;
            }
            else if constexpr (std::is_same_v<T, DetectSections>)
            {
                if (c.firstId == 0)
                    c.firstId = section_id;
            }
            else if constexpr (requires { c.form.firstId; })
            {
                if (c.form.firstId == 0)
                    c.form.firstId = marker_id;
            }
        },
        command);
    return command;
}

} // namespace

EditHistory::EditHistory (std::uint64_t step_limit)
    : stepLimit (std::max<std::uint64_t> (step_limit, 1)), makeRevisionId (random_uuid), makeModifiedTime (utc_now_text)
{
}

// The reference points into steps, so an edit or reset can leave it dangling; copy the pointer to
// hold a snapshot across one.
const std::shared_ptr<const BeatMap>& EditHistory::current() const noexcept
{
    return steps.empty() ? no_snapshot() : steps[currentIndex].snapshot;
}

// Comparing revision ids rather than positions makes an undo back to the saved snapshot count as
// unmodified again.
bool EditHistory::is_modified() const noexcept
{
    return ! steps.empty() && current()->doc.revisionId != savedRevision;
}

bool EditHistory::undo() noexcept
{
    if (currentIndex == 0)
        return false;
    --currentIndex;
    return true;
}

// Adding 1 to the index, rather than taking 1 from the size, keeps the test right for an empty
// history, where the size would wrap.
bool EditHistory::redo() noexcept
{
    if (currentIndex + 1 >= steps.size())
        return false;
    ++currentIndex;
    return true;
}

std::string EditHistory::undo_label() const
{
    return currentIndex > 0 ? steps[currentIndex].label : std::string();
}

std::string EditHistory::redo_label() const
{
    return currentIndex + 1 < steps.size() ? steps[currentIndex + 1].label : std::string();
}

void EditHistory::reset (std::shared_ptr<const BeatMap> snapshot)
{
    steps.clear();
    cueIndex = CueIndex();
    currentIndex = 0;
    savedRevision.clear();
    highestMarkerId = 0;
    highestSectionId = 0;
    if (snapshot == nullptr)
        return;
    savedRevision = snapshot->doc.revisionId;
    // The counter and the ids in use may disagree in a document, so the larger wins: with next id
    // 5 and a marker 9 this is max(4, 9) = 9.
    highestMarkerId = std::max (below (snapshot->nextIds.cues), max_cue_id (*snapshot));
    highestSectionId = std::max (below (snapshot->nextIds.sections), max_section_id (*snapshot));
    // Left unchecked, so the first command on it runs without the shortcuts meant for maps that
    // came from apply_command.
    steps.push_back ({ std::move (snapshot), {}, false });
}

void EditHistory::stamp (BeatMap& map)
{
    map.doc.revisionId = makeRevisionId();
    map.doc.modified = makeModifiedTime();
    // highestMarkerId is at least every id of every step, so of the markers only those in
    // chunks the current step does not hold can raise it.
    std::int64_t highest = highestMarkerId;
    map.cues.for_each_unshared (current()->cues, [&highest] (std::size_t, const Cue& cue) { highest = std::max (highest, cue.id); });
    highestMarkerId = std::max (highest, below (map.nextIds.cues));
    map.nextIds.cues = after (highestMarkerId);
    highestSectionId = std::max ({ highestSectionId, max_section_id (map), below (map.nextIds.sections) });
    map.nextIds.sections = after (highestSectionId);
}

void EditHistory::append (std::shared_ptr<const BeatMap> map, const std::string& label, bool checked)
{
    // Needs a current step, which both callers make sure of by returning early on an empty
    // history. The steps that could be redone go first, so the new one lands right behind the
    // current one.
    steps.erase (steps.begin() + static_cast<std::ptrdiff_t> (currentIndex) + 1, steps.end());
    steps.push_back ({ std::move (map), label, checked });
    ++currentIndex;
    if (steps.size() > stepLimit + 1)
    {
        // The starting snapshot is kept on top of the limit. With a limit of 2, a fourth step
        // gives drop = 4 - 2 - 1 = 1, and the index moves from 3 to 2 to stay on the new step.
        const std::size_t drop = steps.size() - static_cast<std::size_t> (stepLimit) - 1;
        steps.erase (steps.begin(), steps.begin() + static_cast<std::ptrdiff_t> (drop));
        currentIndex -= drop;
    }
}

EditOutcome EditHistory::apply (const Command& command, bool merge)
{
    EditOutcome outcome;
    outcome.label = command_label (command);
    if (steps.empty())
    {
        outcome.refusal = "No song is open.";
        return outcome;
    }
    const Command given = with_ids_given (command, fill_in (highestMarkerId), fill_in (highestSectionId));
    const bool checked = steps[currentIndex].checked;
    // Undo, redo or a push may have changed the current snapshot since the index last described
    // one.
    if (checked)
        cueIndex.follow (current());
    CommandOutcome result = apply_command (*current(), given, checked, checked ? &cueIndex : nullptr);
    if (! result.applied)
    {
        outcome.refusal = std::move (result.refusal);
        return outcome;
    }
    stamp (result.map);
    auto map = std::make_shared<const BeatMap> (std::move (result.map));
    // Must run before the map is moved into a step below, which would leave this pointer null.
    if (checked)
        cueIndex.advance (map, result.removedMarkers, result.changedMarkerTimes);
    // Replacing the step lets one undo take back a whole series of equal edits. Index 0 is
    // excluded because the starting snapshot must stay reachable, and a step with others after it
    // is excluded so that redo keeps its base.
    if (merge && currentIndex != 0 && currentIndex + 1 == steps.size() && steps[currentIndex].label == outcome.label)
        steps[currentIndex] = { std::move (map), outcome.label, true };
    else
        append (std::move (map), outcome.label, true);
    outcome.applied = true;
    outcome.changedMarkers = std::move (result.changedMarkers);
    outcome.changedSections = std::move (result.changedSections);
    outcome.skippedNear = result.skippedNear;
    return outcome;
}

EditOutcome EditHistory::push (BeatMap map, const std::string& label)
{
    EditOutcome outcome;
    outcome.label = label;
    if (steps.empty())
    {
        outcome.refusal = "No song is open.";
        return outcome;
    }
    std::set<std::int64_t> held;
    for (const auto& section : current()->sections)
        held.insert (section.id);
    // next is one past the ids given so far; the largest id is never given, because the next
    // id must lie above it.
    std::int64_t next = after (highestSectionId);
    bool next_free = next < largest_id;
    for (auto& section : map.sections)
    {
        // An id the current snapshot holds is taken to mean the same section and stays. With 1 and
        // 2 held and 5 the highest, incoming 2, 4, 9 become 2, 6, 9: 4 was given before, while 9
        // is new and moves next to 10.
        if (! held.contains (section.id) && section.id <= highestSectionId)
        {
            if (! next_free)
            {
                outcome.refusal = highestSectionId == largest_id
                                      ? "No new section id is free: a section of this song has the largest id there is ("
                                            + std::to_string (largest_id) + ")."
                                      : "No new section id is free: this song has given out every section id below the "
                                        "largest there is (" + std::to_string (largest_id) + ").";
                return outcome;
            }
            section.id = next;
            next = after (next);
            next_free = next < largest_id;
        }
        if (next <= section.id)
        {
            next = after (section.id);
            next_free = next < largest_id;
        }
    }
    sort_sections (map);
    stamp (map);
    append (std::make_shared<const BeatMap> (std::move (map)), label, false);
    outcome.applied = true;
    return outcome;
}

std::shared_ptr<const BeatMap> EditHistory::snapshot_for_save() const
{
    if (steps.empty())
        return nullptr;
    const auto& snapshot = current();
    // After an undo the counters may be too low: with marker 8 undone, the snapshot says 8 and the
    // copy says 9. The copy keeps the revision id and does not enter the history.
    if (snapshot->nextIds.cues > highestMarkerId && snapshot->nextIds.sections > highestSectionId)
        return snapshot;
    auto copy = std::make_shared<BeatMap> (*snapshot);
    copy->nextIds.cues = std::max (copy->nextIds.cues, after (highestMarkerId));
    copy->nextIds.sections = std::max (copy->nextIds.sections, after (highestSectionId));
    return copy;
}

} // namespace velmora
