// Running commands on the undo history, committing the new map as a new song, undo and redo,
// starting a re-analysis and the automatic-marker preview that follows every change.

#include "app/processor/Processor.h"

#include "core/editing/correction_facts.h"
#include "core/markers/marker_generators.h"
#include "core/markers/marker_reports.h"
#include "core/params/params_of_map.h"
#include "core/song/loaded_song.h"
#include "core/structure/section_detection.h"

namespace vm_app
{

// Tells whether a view can be kept after an edit. Only beats, bars, tempo and lanes are compared,
// so an edit that touches nothing but the cues keeps the view; a view without a map never fits.
bool Processor::viewFits (const velmora::SongView& view, const velmora::BeatMap& map)
{
    return view.map != nullptr && view.map->beats == map.beats && view.map->bars == map.bars
           && view.map->tempo == map.tempo && view.map->lanes == map.lanes;
}

std::shared_ptr<const velmora::SongView> Processor::viewOf (const velmora::LoadedSong& loaded) const
{
    // The "Song" row shows the file's name, never the folders above it.
    const auto& named = loaded.audioPath.empty() ? loaded.mapPath : loaded.audioPath;
    return velmora::make_song_view (loaded.map, named.filename().string(), analysis->openOptions().shownBy);
}

// Applies the command to the history and commits the map that results. A refused command changes
// neither song nor editor, and its reason becomes the status text.
bool Processor::run (const velmora::Command& command, velmora::AddedAt addedAt, bool merge)
{
    if (editor.map == nullptr)
        return false;

    auto outcome = history.apply (command, merge);
    if (! outcome.applied)
    {
        setStatus (outcome.refusal);
        return false;
    }
    status.clear();
    result.clear();
    // The lambda holds references to locals, which is sound because commitMap calls it before
    // returning and does not keep it.
    commitMap ([this, &command, &outcome, addedAt] { editor.after_command (command, outcome, addedAt); });
    return true;
}

// Brings everything in line with the history's current map: the published song, the editor, the
// marker list, the clicks, the preview and the loop. Commands, undo and redo all end here, so a
// new thing that depends on the map should be refreshed here too.
void Processor::commitMap (const std::function<void()>& followUp)
{
    const auto current = currentSong().first;
    if (current == nullptr)
        return;

    // The change is made on a copy, so anyone still holding the previous song keeps one that does
    // not alter under them.
    auto next = std::make_shared<velmora::LoadedSong> (*current);
    next->map = history.snapshot_for_save();

    const bool rebuilt = current->view == nullptr || ! viewFits (*current->view, *next->map);
    if (rebuilt)
    {
        next->view = viewOf (*next);
        // Sections are detected again only if the features are loaded, the map's structure version
        // is below 1 and there is at least one beat. Otherwise the copy keeps the detected
        // structure it came with.
        if (next->features != nullptr && next->map->structure->version < 1 && ! next->map->beats->empty())
            next->detectedStructure = std::make_shared<const velmora::Structure> (
                velmora::detect_sections (*next->map, *next->features, velmora::params_of_map (*next->map)).structure);
    }

    publishSong (next);
    if (rebuilt)
        editor.set_song_view (next->view);
    editor.set_map (next->map);
    markerList.rebuild (history.current());
    syncListSelection();

    // While the view is kept, only the marker times can differ in the schedule, and they are in it
    // only when marker clicks are on.
    if (rebuilt || player.click_markers)
        rebuildClicks();
    // Runs once the editor and the list hold the new map, and before the preview refresh, whose
    // key includes the selection the follow-up may leave behind.
    if (followUp != nullptr)
        followUp();
    refreshAutoMarkerPreview();

    tellHostStateChanged();
    syncLoop();
    tellListeners();
}

// Returns false, with nothing touched, when the history has no step to undo. No follow-up is
// passed, as there is no command for the editor to react to.
bool Processor::undo()
{
    if (! history.undo())
        return false;
    status.clear();
    commitMap ({});
    return true;
}

bool Processor::redo()
{
    if (! history.redo())
        return false;
    status.clear();
    commitMap ({});
    return true;
}

// Checks the conditions in order and gives the first one that fails as the reason. The reason may
// be null, and it is left as it was when the answer is true.
bool Processor::canReanalyse (std::string* reason) const
{
    const auto refuse = [reason] (std::string text)
    {
        if (reason != nullptr)
            *reason = std::move (text);
        return false;
    };
    const auto current = currentSong().first;
    if (current == nullptr || current->map == nullptr)
        return refuse ("No song is open.");
    if (progress.busy)
        return refuse ("A song is being opened or analysed.");
    if (! current->hasAudio || current->audioPath.empty())
        return refuse ("Re-analyse listens to the song again, and its audio is not here: use Find audio first.");
    if (auto blocker = velmora::reanalyse_blocker (*current->map); ! blocker.empty())
        return refuse (std::move (blocker));
    return true;
}

// True means the request was handed to startOpen, not that the new analysis is ready.
bool Processor::reanalyse()
{
    std::string reason;
    if (! canReanalyse (&reason))
    {
        setStatus (reason);
        return false;
    }
    const auto current = currentSong().first;

    beginOpen (false, true, current->audioPath.string(), "Starting");
    reanalysisSections = detectSections;

    auto request = settingsRequest (current->audioPath);
    request.reanalyse = true;
    startOpen (std::move (request));
    return true;
}

// Forgets the key, so the next refresh works the preview out again even if no input changed.
void Processor::dropAutoPreview()
{
    previewKey.reset();
}

// Works out the automatic markers for the panel. All inputs are gathered into a key first, and an
// unchanged key ends the call, which keeps it cheap to call after every change. An input added to
// the computation must join the key, or the preview goes stale.
void Processor::refreshAutoMarkerPreview()
{
    if (! autoShown || editor.map == nullptr)
    {
        previewKey.reset();
        autoPreview = {};
        editor.set_marker_preview ({});
        return;
    }

    PreviewKey key;
    key.map = editor.map.get();
    key.sensitivity = editor.hitSensitivity;
    // One bit per shown lane: lanes 0 and 2 give binary 101, which is 5. The cap at 32 keeps the
    // shift within the width of the mask.
    for (std::size_t lane = 0; lane < std::min<std::size_t> (editor.shownLanes.size(), 32); ++lane)
        if (editor.shownLanes[lane] != 0)
            key.lanes |= 1u << lane;
    key.form = autoForm;
    key.preview = autoPreviewOn;
    key.selected = editor.selectedIds;
    key.section = editor.selectedSection;
    if (editor.timeSelection.has_value())
        key.timeSelection = std::pair { editor.timeSelection->start, editor.timeSelection->end };
    const auto current = currentSong().first;
    // 1 when finding vocals is switched off, whatever the song says; 2 when it is on and the song
    // carries a vocals notice; otherwise 0.
    key.vocals = ! findVocals ? 1 : (current != nullptr && ! current->vocalsNotice.empty() ? 2 : 0);

    if (previewKey == key)
        return;
    // Stored before the work starts, so a computation that fails is not tried again until an input
    // changes.
    previewKey = key;
    ++previewComputations;

    autoPreview = {};
    std::vector<velmora::PreviewMarker> preview;
    const auto made = velmora::auto_marker_command (autoForm, editor);
    if (! made.command.has_value())
        autoPreview.summary = made.text;
    else
    {
        try
        {
            const auto found = velmora::auto_markers (*editor.map, *made.command);
            autoPreview.summary = velmora::preview_summary_text (found, *made.command, key.vocals);
            autoPreview.added = found.added;
            autoPreview.nearby = found.nearby;
            autoPreview.outside = found.outside;
            autoPreview.takenAway = static_cast<std::int64_t> (found.taken_away.size());
            autoPreview.unchanged = found.unchanged;
            // Taking markers away counts as well: 0 added and 3 taken away is still something to
            // apply, unless there is a message.
            autoPreview.addsAnything = found.message.empty() && (found.added > 0 || ! found.taken_away.empty());
            // With the preview off the summary and counts are still made, only no rows are drawn.
            if (autoPreviewOn)
                for (auto& row : velmora::candidate_rows (found))
                    preview.push_back ({ row.t, std::move (row.name), std::move (row.colour), row.taken_away });
        }
        catch (const std::exception& error)
        {
            // A map the rule checks let through cannot fail here; if it does, the panel says so.
            autoPreview.summary = "The markers could not be worked out. " + std::string (error.what());
        }
    }
    // Also reached without a command or after a failure; the list is then empty and removes the
    // marks of the preview before.
    editor.set_marker_preview (std::move (preview));
}

} // namespace vm_app
