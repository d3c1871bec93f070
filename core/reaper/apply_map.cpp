/*
 * Checks a beat map against its placement, asks for consent when the project's tempo map is
 * foreign or another song's, then rewrites tempo markers, regions and markers inside one undo
 * block. Refusals found before the block leave the project untouched; inside it a refused step
 * throws, and apply_map catches that, restores the timebases if they are still held and tries to
 * undo the block. The saved timebases and running counts belong to apply_map and are filled by
 * write_map, so they outlast a throw. The record of what was written goes in last, and the next
 * apply reads it before writing.
 */
#include "core/reaper/apply_map.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_error.h"
#include "core/numbers/reference_numbers.h"
#include "core/reaper/apply_failure.h"
#include "core/reaper/apply_record.h"
#include "core/text/text_helpers.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <set>
#include <utility>

namespace velmora::reaper
{
namespace
{

const std::string applied_label = "Velmora: apply map";
// Also compared with the project's undo label after a failure, so the block must be closed under
// exactly this text.
const std::string failed_label = "Velmora: apply map (failed)";
const std::string not_applied = "The map was not applied. ";

/** "%.17g", which reads back exactly and never depends on the locale. */
std::string exact_text (double value)
{
    char text[40];
    const auto written = std::to_chars (text, text + sizeof (text), value, std::chars_format::general, 17);
    // to_chars writes no terminating zero, so the string's end comes from the returned pointer.
    return std::string (text, written.ptr);
}

std::uint64_t count_foreign_markers (Project& project, const MarkerIds& ids)
{
    std::uint64_t foreign = 0;
    const int count = project.count_markers();
    for (int index = 0; index < count; ++index)
    {
        const auto guid = project.marker (index).guid;
        // A marker without a GUID cannot be matched to the recorded ids, so it counts as foreign.
        if (guid.empty() || ! ids.contains (guid))
            ++foreign;
    }
    return foreign;
}

std::string other_song_text (const TempoMapOwner& owner)
{
    return owner.otherName.empty() ? std::string ("another song") : "another song, " + owner.otherName;
}

/** The checks before anything is written; throws ExportError with its sentence. */
ExportGrid checked_grid (const BeatMap& map, const Placement& placement)
{
    // The rate is checked first: a first beat placed by a rate of 0 or below means nothing.
    if (! (placement.rate > 0.0) || ! std::isfinite (placement.rate))
        return grid_for_item (map, placement);
    // Needs at least one beat, which apply_map has made sure of. A first beat at 2 s, played at
    // rate 2 with songZero -1.5, lands at 2 / 2 - 1.5 = -0.5 s and is refused.
    const double first = map.beats->front().t / placement.rate + placement.songZero;
    // The small tolerance lets a first beat meant for 0 pass when rounding puts it a hair below.
    if (first < -1e-9)
        throw ExportError ("The song's first bar would start at " + py_fixed (first, 3)
                           + " s, before the start of the project. Move the song's item later.");
    return grid_for_item (map, placement);
}

// Counts kept while writing; apply_map copies them into the result only on success.
struct Written
{
    std::uint64_t removed = 0;
    std::uint64_t tempoMarkers = 0;
    std::uint64_t regions = 0;
    std::uint64_t markers = 0;
};

/** Steps inside the undo block, in order; the first refusal throws. */
void write_map (Project& project, const BeatMap& map, const Placement& placement, const ApplyRequest& request,
                const ExportGrid& grid, const std::string& key, const MarkerIds& earlier,
                const std::vector<TempoPoint>& points, const MarkerPlan& plan, std::optional<TimebaseState>& state,
                Written& written)
{
    // Stored in the caller's variable, so that a throw in a later step still leaves apply_map the
    // values to put back.
    state = save_timebases (project);
    written.removed = static_cast<std::uint64_t> (remove_earlier_markers (project, earlier));

    // Counts down because deleting a marker shifts the indexes of those after it, while the lower
    // ones still to be deleted keep theirs.
    for (int index = project.count_tempo_markers() - 1; index >= 0; --index)
        if (! project.delete_tempo_marker (index))
            throw ApplyFailure ("REAPER did not remove a tempo marker of the project.");
    for (const auto& point : points)
        if (! project.add_tempo_marker (point.measure, static_cast<double> (point.position), point.bpm, point.numerator,
                                        point.denominator))
            throw ApplyFailure ("REAPER did not take the tempo marker of bar " + std::to_string (point.measure + 1) + ".");
    written.tempoMarkers = points.size();

    // Only now is the tempo map complete; restoring sooner would let the remaining tempo changes
    // act on items under their old modes. The song's item is left out and keeps the mode set for
    // the apply.
    restore_timebases (project, *state, request.songItem);
    // Tells apply_map that nothing is left to restore if a later step throws.
    state.reset();

    std::set<std::string> added;
    for (const auto& planned : plan.markers)
    {
        const int number = project.add_marker (planned.region, planned.start, planned.end, planned.name,
                                                marker_colour (project, planned.colour));
        if (number < 0)
            throw ApplyFailure ("REAPER did not take the marker \"" + planned.name + "\".");
        // The letter keeps a region and a marker with the same number apart: "R3" and "M3" are two
        // entries.
        added.insert ((planned.region ? "R" : "M") + std::to_string (number));
        ++(planned.region ? written.regions : written.markers);
    }

    record_markers (project, key, added);
    project.set_ext_state ("origin", exact_text (placement.songZero));
    project.set_ext_state ("rate", exact_text (placement.rate));
    project.set_ext_state ("end", exact_text (grid.end));
    project.set_ext_state ("map_path", request.mapPath);
    project.set_ext_state ("doc_id", map.doc.docId);
    project.set_ext_state ("revision_id", map.doc.revisionId);
    // Read back from the project after the writing, so the record describes the tempo map REAPER
    // now holds rather than the points asked for.
    record_tempo_map (project, key, tempo_map_text (project));
    record_song (project, key, file_name_of (map.source.path));
}

std::string applied_message (const ApplyResult& result, const TempoMapOwner& owner, const MarkerPlan& plan,
                             const ApplyRequest& request, const std::string& notes)
{
    std::string message = "Applied to the REAPER project: " + count_text (result.barCount, "bar", "bars") + ", "
                          + count_text (result.tempoMarkerCount, "tempo and time-signature marker",
                                        "tempo and time-signature markers")
                          + ", " + count_text (result.regionCount, "region", "regions") + " and "
                          + count_text (result.markerCount, "marker", "markers") + ".";
    if (plan.leftOut > 0)
        message += " " + count_text (plan.leftOut, "marker lies", "markers lie") + " before the start of the project and "
                   + (plan.leftOut == 1 ? "was" : "were") + " left out.";
    if (result.removedCount > 0)
        message += " " + count_text (result.removedCount, "region or marker", "regions and markers")
                   + " of the earlier apply " + (result.removedCount == 1 ? "was" : "were") + " taken away first.";
    // Reached only with consent, since apply_map otherwise returns with its question. The extra
    // comma closes off a name, as in "another song, X, was replaced".
    if (owner.kind == TempoMapOwner::Kind::other_song)
        message += " The tempo map Velmora had applied for " + other_song_text (owner)
                   + (owner.otherName.empty() ? "" : ",")
                   + " was replaced: REAPER's grid now fits this song, and that song's regions and markers stayed.";
    if (! request.note.empty())
        message += " " + request.note;
    message += " Edit > Undo \"" + applied_label + "\" takes it all back." + notes;
    return message;
}

} // namespace

ApplyResult apply_map (Project& project, const BeatMap& map, const Placement& placement, const ApplyRequest& request)
{
    ApplyResult result;
    // Comes before the grid checks because checked_grid takes the first beat without looking
    // whether there is one.
    if (map.bars->empty() || map.beats->empty())
    {
        result.failed = true;
        result.message = not_applied + "The beat map has no bars, so there is no bar grid to apply.";
        return result;
    }
    // The result's grid stays empty until the apply has succeeded. The record is read before
    // anything is written: a value the project cannot give whole stops the apply here, with the
    // project untouched. (A project without tempo markers has its tempo map's record read only
    // at the end, inside the undo block, which then takes the apply back.)
    ExportGrid grid;
    const auto key = song_key (map);
    TempoMapOwner owner;
    MarkerIds earlier;
    try
    {
        grid = checked_grid (map, placement);
        owner = tempo_map_owner (project, key);
        earlier = earlier_marker_ids (project, key);
        // The list of songs too, which the apply otherwise reads only at its end.
        (void) stored_songs (project, 1);
    }
    catch (const std::exception& error)
    {
        result.failed = true;
        result.message = not_applied + error.what();
        return result;
    }

    // Returns with both applied and failed false; the caller puts the question and calls again
    // with replaceTempoMap set. Any owner kind other than the two asked about here goes ahead
    // without a question.
    if (! request.consent.replaceTempoMap && owner.kind == TempoMapOwner::Kind::foreign)
    {
        result.needsConsent = true;
        result.question = "This project already has a tempo map ("
                          + count_text (static_cast<std::uint64_t> (project.count_tempo_markers()), "tempo marker",
                                        "tempo markers")
                          + ") that Velmora did not write, or that was changed since. Apply replaces all of it with the"
                            " beat map's. Replace it?";
        return result;
    }
    if (! request.consent.replaceTempoMap && owner.kind == TempoMapOwner::Kind::other_song)
    {
        result.needsConsent = true;
        result.question = "This project's tempo map was applied by Velmora for " + other_song_text (owner)
                          + ". A REAPER project has one tempo map: Apply replaces it with this song's, and REAPER's grid"
                            " then no longer fits that song (its regions and markers stay where they are). Replace it?";
        return result;
    }

    // Points and markers are worked out in full before the undo block opens, so the block holds
    // only the writing.
    const auto points = tempo_points (grid);
    const auto plan = planned_markers (map, grid, placement);

    // From here to end_undo no path returns early: failures are caught and kept as text, so the
    // refresh lock and the undo block are both closed again.
    project.begin_undo();
    project.prevent_refresh (true);
    std::string error;
    std::string notes;
    std::optional<TimebaseState> state;
    Written written;
    try
    {
        // Has to be decided before write_map, which removes the earlier markers and may change the
        // timebase. The note is needed only when all three hold: no actions to hold markers,
        // foreign markers present, and a project timebase other than 0.
        if (! has_timebase_actions (project) && count_foreign_markers (project, earlier) > 0 && project.timebase() != 0.0)
            notes += " Note: this REAPER cannot hold your own regions and markers in place while the tempo map changes;"
                     " check their positions (or set the project timebase to Time before you apply).";
        // The lead is in seconds and shown in milliseconds: 0.0042 reads as "4.2 ms".
        if (grid.firstBarLead > 0.0)
            notes += " Note: the first bar starts " + py_fixed (grid.firstBarLead * 1000.0, 1)
                     + " ms after the start of the project. That is too short for a bar of its own, so its bar line is"
                       " at 0; every later bar line is at its own time.";
        write_map (project, map, placement, request, grid, key, earlier, points, plan, state, written);
    }
    catch (const std::exception& failure)
    {
        // From here on a non-empty error is the only sign of failure.
        error = failure.what();
        // A refusal without a text still has to read as a failure.
        if (error.empty())
            error = "REAPER refused a change.";
    }
    // The state is present only if the failure came between saving and restoring. Passing no item
    // to leave alone gives the song's item its old mode back too, still inside the undo block.
    if (! error.empty() && state.has_value())
    {
        try
        {
            restore_timebases (project, *state, nullptr);
        }
        catch (const std::exception&)
        {
            // The apply's own failure is the one to report.
        }
    }
    project.prevent_refresh (false);
    project.refresh();
    project.end_undo (error.empty() ? applied_label : failed_label);

    if (! error.empty())
    {
        result.failed = true;
        // Undoes only if the latest undo entry is this failed apply; otherwise undo would take
        // back some other change. If either part fails, the message leaves the undo to the user.
        const bool takenBack = project.undo_label() == failed_label && project.undo();
        result.message = not_applied + error
                         + (takenBack ? " The changes already made were taken back: the project is as it was."
                                      : " The project was partly changed. Edit > Undo \"" + failed_label
                                            + "\" puts it back as it was.");
        return result;
    }

    result.applied = true;
    result.grid = std::move (grid);
    // Read from result.grid, because the local grid has just been moved from.
    result.barCount = result.grid.bars.size();
    result.tempoMarkerCount = written.tempoMarkers;
    result.regionCount = written.regions;
    result.markerCount = written.markers;
    result.removedCount = written.removed;
    // Built last, since the text takes its counts from the result.
    result.message = applied_message (result, owner, plan, request, notes);
    return result;
}

} // namespace velmora::reaper
