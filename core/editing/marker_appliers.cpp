// The appliers of the single-marker kinds and the plain marker lists (kinds 0 to 6).

#include "core/editing/appliers.h"

#include "core/editing/apply_command.h"
#include "core/editing/command_texts.h"
#include "core/editing/element_lookup.h"
#include "core/editing/field_checks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_set>

namespace velmora
{
namespace
{

// section_appliers.cpp has its own name_limit for section names; changing one leaves the other as
// it is.
constexpr std::size_t name_limit = 200;
constexpr std::size_t note_limit = 2000;

// Starts a refusal sentence: id 12 with the name Drop gives "Marker 12 ('Drop')", an unnamed one
// just "Marker 12".
std::string marker_subject (const Cue& cue)
{
    std::string subject = "Marker " + std::to_string (cue.id);
    if (! cue.name.empty())
        subject += " ('" + cue.name + "')";
    return subject;
}

} // namespace

// All checks come before push_back, so a refused command adds no marker.
void apply_kind (CommandOutcome& work, const AddMarker& c)
{
    BeatMap& map = work.map;
    check_time (map, c.t, "The marker");
    check_text (c.name, "The name", name_limit);
    check_text (c.note, "The note", note_limit);
    check_colour (c.colour);
    Cue cue;
    cue.id = check_marker_id (map.cues, map.nextIds.cues, c.id, work.markersChecked);
    cue.t = c.t;
    cue.name = c.name;
    cue.kind = "marker";
    cue.colour = upper_case_colour (c.colour);
    cue.src = "user";
    if (! c.note.empty())
        cue.set_note (c.note);
    map.cues.push_back (std::move (cue));
    // The id is read back from the list, as cue has been moved from.
    work.changedMarkers.push_back (map.cues.back().id);
}

void apply_kind (CommandOutcome& work, const MoveMarker& c)
{
    Cue& cue = cue_by_id (work, c.id);
    check_time (work.map, c.t, "The marker");
    // Giving a marker the time it already has does not take it over, though its id is still listed
    // as changed.
    if (c.t != cue.t)
        take_over (cue);
    cue.t = c.t;
    work.changedMarkers.push_back (cue.id);
}

void apply_kind (CommandOutcome& work, const MoveMarkers& c)
{
    if (! std::isfinite (c.dt))
        throw Refused { "The markers need an amount to move by, and what was given is not a number." };
    const auto ids = check_named_markers (c.ids);
    const CueLookup find (work, ids);
    // Each marker is checked just before it moves, so when a later one is refused work.map already
    // holds the earlier moves and must not be used as a result.
    for (const auto id : ids)
    {
        Cue& cue = find (id);
        check_time (work.map, cue.t + c.dt, marker_subject (cue));
        if (c.dt != 0.0)
            take_over (cue);
        cue.t += c.dt;
        work.changedMarkers.push_back (id);
    }
}

void apply_kind (CommandOutcome& work, const RenameMarker& c)
{
    Cue& cue = cue_by_id (work, c.id);
    check_text (c.name, "The name", name_limit);
    if (c.name != cue.name)
        take_over (cue);
    cue.name = c.name;
    work.changedMarkers.push_back (cue.id);
}

void apply_kind (CommandOutcome& work, const RecolourMarkers& c)
{
    check_colour (c.colour);
    const auto colour = upper_case_colour (c.colour);
    const auto ids = check_named_markers (c.ids);
    const CueLookup find (work, ids);
    for (const auto id : ids)
    {
        Cue& cue = find (id);
        // Compared in upper case, so a stored "#ff0000" counts as the same colour as "#FF0000" and
        // the marker is not taken over; its text is still rewritten in upper case.
        if (upper_case_colour (cue.colour) != colour)
            take_over (cue);
        cue.colour = colour;
        work.changedMarkers.push_back (id);
    }
}

void apply_kind (CommandOutcome& work, const SetMarkerNote& c)
{
    Cue& cue = cue_by_id (work, c.id);
    check_text (c.note, "The note", note_limit);
    if (c.note != cue_note (cue))
        take_over (cue);
    cue.set_note (c.note);
    work.changedMarkers.push_back (cue.id);
}

void apply_kind (CommandOutcome& work, const DeleteMarkers& c)
{
    const auto ids = check_named_markers (c.ids);
    // A few markers the index finds are taken out by their places, so that the others are not
    // looked at; from this many on one walk over all of them costs less.
    constexpr std::size_t walk_from = 9;
    if (ids.size() < walk_from)
    {
        std::vector<std::size_t> places;
        for (const auto id : ids)
            if (const auto place = indexed_place (work, id))
                places.push_back (*place);
        // Unless every id was found by the index nothing has been erased yet, and the full lookup
        // below takes over.
        if (places.size() == ids.size())
        {
            // Largest place first: erasing place 2 before place 5 would shift the marker at 5 down
            // to 4, and the wrong one would go.
            std::sort (places.begin(), places.end(), std::greater<>());
            for (const auto place : places)
                work.map.cues.erase (work.map.cues.cbegin() + static_cast<std::ptrdiff_t> (place));
            work.removedMarkers = ids;
            return;
        }
    }
    const CueLookup find (work, ids);
    // The whole list is looked up before the first erase, so a refusal from the lookup leaves the
    // markers untouched.
    for (const auto id : ids)
        (void) find (id);
    // A set lets the single walk test each marker without searching the id list again.
    const std::unordered_set<std::int64_t> gone (ids.begin(), ids.end());
    erase_if (work.map.cues, [&gone] (const Cue& cue) { return gone.contains (cue.id); });
    work.removedMarkers = ids;
}

} // namespace velmora
