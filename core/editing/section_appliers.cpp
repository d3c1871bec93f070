// The appliers of the section kinds (7 to 11) and the hand-over of the tempo kinds (19, 20).

#include "core/editing/appliers.h"

#include "core/editing/apply_command.h"
#include "core/editing/command_texts.h"
#include "core/editing/element_lookup.h"
#include "core/editing/field_checks.h"
#include "core/editing/tempo_command.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace velmora
{
namespace
{

// Same value as the marker limit in marker_appliers.cpp, but a separate constant.
constexpr std::size_t name_limit = 200;
// Two section starts closer than this count as one place.
constexpr double least_apart_seconds = 0.01;

// which is "before" or "after" and must fit the neighbour given, as it completes the sentence the
// user reads.
[[noreturn]] void refuse_neighbour (const Section& moved, double t, const Section& neighbour, const char* which)
{
    throw Refused { "The start of '" + moved.name + "' cannot be moved to " + seconds_text (t) + ": the section " + which
                    + " it ('" + neighbour.name + "') starts at " + seconds_text (neighbour.t)
                    + ". Move or delete that one first." };
}

// A section is there to name the beats it holds: one that would start before the first beat,
// or hold none before the next section or the song's end, would be a sliver that no one sees
// on the timeline and that every export carries all the same.
void check_holds_a_beat (const BeatMap& map, double t)
{
    const auto& beats = *map.beats;
    // Without beats there is nothing to measure against, so any start passes.
    if (beats.empty())
        return;
    // The earliest beat is searched for, so the check does not depend on the order of the list.
    double first = beats.front().t;
    for (const auto& beat : beats)
        first = std::min (first, beat.t);
    if (t < first)
        throw Refused { "A section cannot start at " + seconds_text (t) + ", before the song's first beat ("
                        + seconds_text (first) + "): it would hold no beat. Put the playhead on a beat first." };

    // The earliest section strictly after t, whatever the list order: for t = 10 and starts 30, 5
    // and 20 it is the one at 20.
    const Section* next = nullptr;
    for (const auto& other : map.sections)
        if (other.t > t && (next == nullptr || other.t < next->t))
            next = &other;
    const double end = next != nullptr ? next->t : map.source.durationSec;
    // The end is excluded, as a beat there belongs to the next section. With t = 10, the next
    // section at 12 and beats at 9.9 and 12, none counts and the start is refused.
    for (const auto& beat : beats)
        if (beat.t >= t && beat.t < end)
            return;
    const std::string until = next != nullptr ? "the next section ('" + next->name + "', at " + seconds_text (next->t) + ")"
                                              : "the end of the song (" + seconds_text (end) + ")";
    throw Refused { "A section cannot start at " + seconds_text (t) + ": no beat lies between there and " + until
                    + ", so it would hold none. Put the playhead on a beat first." };
}

// Runs a tempo change on the work's map and turns its refusal into the Refused that appliers
// throw. The map and notes are replaced only after success, so a refusal leaves work as it was; on
// success the warnings replace any notes already there.
void hand_over (CommandOutcome& work, const TempoChange& change)
{
    TempoResult result = apply_tempo_change (work.map, change);
    if (! result.ok)
        throw Refused { result.message };
    work.map = std::move (result.map);
    work.notes = std::move (result.warnings);
}

} // namespace

void apply_kind (CommandOutcome& work, const AddSection& c)
{
    BeatMap& map = work.map;
    check_time (map, c.t, "The section");
    check_section_start (map, c.t);
    check_text (c.name, "The name", name_limit);
    check_colour (c.colour);
    // Looks both ways in time: with a section at 10 s, a start at 9.995 or 10.005 is refused and
    // one at 10.02 passes.
    for (const auto& other : map.sections)
        if (std::abs (other.t - c.t) < least_apart_seconds)
            throw Refused { "A section ('" + other.name + "') already starts at " + seconds_text (other.t)
                            + ". Two sections cannot start at the same place." };
    check_holds_a_beat (map, c.t);
    Section section;
    section.id = check_section_id (map.sections, map.nextIds.sections, c.id);
    section.t = c.t;
    section.name = c.name;
    section.colour = upper_case_colour (c.colour);
    section.src = "user";
    // Appended whatever its start, so the list may be out of time order afterwards; code that
    // needs the order must sort first.
    map.sections.push_back (std::move (section));
    work.changedSections.push_back (map.sections.back().id);
}

void apply_kind (CommandOutcome& work, const MoveSection& c)
{
    BeatMap& map = work.map;
    // Must come before the lookup: the places next to the section are taken as its neighbours in
    // time, and sorting later could leave the reference on another section.
    sort_sections (map);
    Section& section = section_by_id (map, c.id);
    check_time (map, c.t, "The start of the section");
    check_section_start (map, c.t);
    // The section's place, worked out from its address; this holds as long as section_by_id
    // returns a reference into map.sections.
    const auto at = static_cast<std::size_t> (&section - map.sections.data());
    // With neighbours at 10 s and 20 s the start may go from 10.01 to 19.99. The section thus
    // never passes a neighbour, and the list stays sorted without a second sort.
    if (at > 0 && map.sections[at - 1].t + least_apart_seconds > c.t)
        refuse_neighbour (section, c.t, map.sections[at - 1], "before");
    if (at + 1 < map.sections.size() && c.t > map.sections[at + 1].t - least_apart_seconds)
        refuse_neighbour (section, c.t, map.sections[at + 1], "after");
    section.t = c.t;
    // Marks the section as the user's, which makes has_user_sections true and keeps a later merge
    // of detected sections from replacing the list.
    section.src = "user";
    work.changedSections.push_back (section.id);
}

void apply_kind (CommandOutcome& work, const RenameSection& c)
{
    Section& section = section_by_id (work.map, c.id);
    check_text (c.name, "The name", name_limit);
    // Unlike the marker appliers, this does not compare with the old value: even the same name
    // makes the section the user's.
    section.name = c.name;
    section.src = "user";
    work.changedSections.push_back (section.id);
}

void apply_kind (CommandOutcome& work, const RecolourSection& c)
{
    Section& section = section_by_id (work.map, c.id);
    check_colour (c.colour);
    section.colour = upper_case_colour (c.colour);
    section.src = "user";
    work.changedSections.push_back (section.id);
}

void apply_kind (CommandOutcome& work, const DeleteSection& c)
{
    const Section& section = section_by_id (work.map, c.id);
    const auto at = static_cast<std::size_t> (&section - work.map.sections.data());
    work.map.sections.erase (work.map.sections.begin() + static_cast<std::ptrdiff_t> (at));
    // Uses c.id, because the erase has left the section reference naming another element or none.
    work.removedSections.push_back (c.id);
}

void apply_kind (CommandOutcome& work, const DoubleTempo& c)
{
    // Doubling has no beat to choose; check_tempo_command returns for kind 0 before it would read
    // keep.
    hand_over (work, TempoChange { .kind = 0, .t0 = c.t0, .t1 = c.t1, .keep = std::nullopt });
}

void apply_kind (CommandOutcome& work, const HalveTempo& c)
{
    // Here keep is required: without a value, or with one that names no beat of the range, the
    // command is refused.
    hand_over (work, TempoChange { .kind = 1, .t0 = c.t0, .t1 = c.t1, .keep = c.keep });
}

} // namespace velmora
