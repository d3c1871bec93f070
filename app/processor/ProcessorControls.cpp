// The small operations through which the views change the processor's editing, playback and
// panel state, and the find-similar bookkeeping a new song needs.

#include "app/processor/Processor.h"

#include "core/editing/tempo_menu.h"
#include "core/song/loaded_song.h"

#include <cmath>

namespace vm_app
{

// Does nothing in a host, where playback follows the host's transport and not the player.
void Processor::seekPlayer()
{
    if (standalone)
        player.seek (editor.playhead);
}

bool Processor::isPlaying() const noexcept
{
    return standalone ? player.playing.load() : hostIsPlaying.load();
}

// Moves editor and player together. A match being played is stopped first, otherwise its queue and
// stop point would still govern playback from the new place.
void Processor::setPlayhead (double seconds)
{
    stopMatchPlayback();
    editor.set_playhead (seconds);
    seekPlayer();
}

void Processor::stepBar (int direction)
{
    stopMatchPlayback();
    if (editor.step_bar (direction))
        seekPlayer();
}

void Processor::selectMarkers (const std::vector<std::int64_t>& ids, std::optional<double> seconds)
{
    editor.set_selection (ids);
    if (seconds.has_value())
        setPlayhead (*seconds);
    // The loop's range can depend on the selection, so the player has to be given it again.
    syncLoop();
}

void Processor::setAudioOutput (bool available, const juce::String& text)
{
    if (available == outputAvailable && text == outputText)
        return;
    outputAvailable = available;
    outputText = text;
    // Losing the output stops the standalone player, and setPlaying refuses to start it until an
    // output is back.
    if (standalone && ! available)
        player.playing = false;
    tellListeners();
}

// Needs no rebuild, unlike the hit and marker switches: beat times are in every schedule made for
// a song, and this flag is read apart from it.
void Processor::setClickBeats (bool on)
{
    player.click_beats = on;
    markStateChanged();
    tellListeners();
}

void Processor::setClickHits (bool on)
{
    player.click_hits = on;
    rebuildClicks();
    markStateChanged();
    tellListeners();
}

void Processor::setClickMarkers (bool on)
{
    player.click_markers = on;
    rebuildClicks();
    markStateChanged();
    tellListeners();
    if (standalone)
        settingsChanged();
}

void Processor::setClickBeatLevel (float level)
{
    player.beat_level = level;
    markStateChanged();
    tellListeners();
}

void Processor::setClickHitLevel (float level)
{
    player.hit_level = level;
    markStateChanged();
    tellListeners();
}

void Processor::setClickMarkerLevel (float level, bool persist)
{
    player.marker_level = level;
    markStateChanged();
    tellListeners();
    if (persist && standalone)
        settingsChanged();
}

void Processor::setDetectSections (bool on)
{
    if (on == sectionsOnOpen)
        return;
    sectionsOnOpen = on;
    settingsChanged();
}

void Processor::setFastAnalysis (bool on)
{
    if (on == fastAnalysis)
        return;
    fastAnalysis = on;
    settingsChanged();
}

// The preview's key includes this setting, so the summary has to be refreshed along with it.
void Processor::setFindVocals (bool on)
{
    if (on == findVocals)
        return;
    findVocals = on;
    refreshAutoMarkerPreview();
    settingsChanged();
}

void Processor::setShowPulse (bool on)
{
    if (on == showPulse)
        return;
    showPulse = on;
    settingsChanged();
}

void Processor::setShowMode (bool on)
{
    // Show mode needs a map; asking for it without one counts as switching it off.
    const bool next = on && editor.map != nullptr;
    if (next == showModeOn)
        return;
    showModeOn = next;
    tellListeners();
}

// Ignores a lane the view does not have and a state the lane is already in. The list's filter, the
// hit clicks and the preview all depend on the shown lanes, so they follow after the editor has
// changed.
void Processor::setLaneShown (std::uint64_t lane, bool shown)
{
    if (editor.view == nullptr || lane >= editor.view->lanes.size() || editor.lane_shown (lane) == shown)
        return;
    editor.show_lane (lane, shown);
    syncListSelection();
    if (player.click_hits)
        rebuildClicks();
    refreshAutoMarkerPreview();
    tellListeners();
}

void Processor::setSensitivity (double value)
{
    const double before = editor.hitSensitivity;
    editor.set_hit_sensitivity (value);
    // Compared with what the editor kept, not with the value passed in, so a call that leaves the
    // sensitivity as it was costs no rebuild.
    if (editor.hitSensitivity != before)
        rebuildClicks();
}

void Processor::setListShown (bool shown)
{
    if (shown == listShown)
        return;
    listShown = shown;
    // Focus is dropped on showing as well as hiding; only a filter change made while the list is
    // shown sets it.
    listFocus = false;
    settingsChanged();
}

namespace
{
/** Ticks the editor's selection in the list, applies the filter change and, when it changed,
    selects what the list still ticks. */
template <typename Change>
void changeListFilter (velmora::MarkerListModel& list, velmora::EditorModel& editor, Change&& change)
{
    // The ticks have to match the selection before the filter changes, because what is still
    // ticked afterwards replaces the selection.
    list.tick_ids (editor.selectedIds);
    if (change())
        editor.set_selection (list.tickedIds);
}
} // namespace

void Processor::setListNameFilter (const std::optional<std::vector<std::string>>& keys)
{
    changeListFilter (markerList, editor, [&] { return markerList.set_name_filter (keys); });
    listFocus = listShown;
    tellListeners();
}

void Processor::setListSection (const velmora::SectionFilter& filter)
{
    changeListFilter (markerList, editor, [&] { return markerList.set_section_filter (filter); });
    listFocus = listShown;
    tellListeners();
}

void Processor::filterList (const std::string& text)
{
    changeListFilter (markerList, editor, [&] { return markerList.set_search (text); });
    listFocus = listShown;
    tellListeners();
}

void Processor::setLoop (bool on)
{
    editor.set_loop (on);
    if (on && standalone)
        if (const auto range = editor.loop_range();
            range.has_value() && (editor.playhead < range->first || editor.playhead >= range->second))
            setPlayhead (range->first);
    syncLoop();
}

// Starts or stops the standalone player; in a host or without a view it does nothing. Either way a
// match being played is ended first, which also gives the loop back.
void Processor::setPlaying (bool on)
{
    if (! standalone || editor.view == nullptr)
        return;
    stopMatchPlayback();
    if (! on)
    {
        // The editor takes over the player's position on stopping, so the next start resumes from
        // there.
        editor.set_playhead (player.rawPosition());
        player.playing = false;
        return;
    }
    if (! outputAvailable)
        return;
    // In the last hundredth of a second there is nothing left to hear, so playback starts over: in
    // a song of 180 s, a playhead at 179.995 goes back to 0.
    if (editor.playhead >= editor.view->durationSec - 0.01)
        editor.set_playhead (0.0);
    // The position is set before the flag, so the audio thread is not told to play while the old
    // position still stands.
    player.seek (editor.playhead);
    player.playing = true;
    follower.started (editor.playhead, steadyNow());
    tellListeners(); // the window follows playback again
}

void Processor::setSongVolume (float value, bool persist)
{
    // NaN fails every comparison and would slip through the clamp, so a value that is not finite
    // becomes 0.7 first. 1.4 becomes 1 and -0.2 becomes 0.
    const float level = std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.7f;
    if (level == player.songVolume())
        return;
    player.setSongVolume (level);
    if (persist)
        settingsChanged();
}

void Processor::setSpeed (int percent)
{
    if (standalone)
        player.setSpeed (percent);
}

// Song seconds passing per real second. Standalone, a speed of 75 percent gives 0.75; in a host,
// rate 1 with placement scale 2 gives 2. A scale that is not positive counts as 1.
double Processor::playbackRate() const noexcept
{
    if (standalone)
        return player.requestedSpeed() / 100.0;
    return hostRate.load() * (placementScale > 0.0 ? placementScale : 1.0);
}

void Processor::showAutoMarkers (bool shown)
{
    if (shown == autoShown)
        return;
    autoShown = shown;
    dropAutoPreview();
    refreshAutoMarkerPreview();
    tellListeners();
}

void Processor::suggestMarkers()
{
    autoForm.kind = 3;
    autoPreviewOn = true;
    dropAutoPreview();
    // showAutoMarkers refreshes the preview and tells the listeners itself, hence the return.
    if (! autoShown)
    {
        showAutoMarkers (true);
        return;
    }
    refreshAutoMarkerPreview();
    tellListeners();
}

void Processor::showExport (bool shown)
{
    if (shown == exportBoxShown)
        return;
    exportBoxShown = shown;
    // A box opened afresh starts without the last export's outcome.
    if (shown)
    {
        exportRun.summary.clear();
        exportRun.problem = false;
    }
    tellListeners();
}

// Hiding the panel also ends a running search and a match being played. The marks are refreshed
// after the flag changes, since they are drawn only while the panel is shown.
void Processor::showSimilar (bool shown)
{
    if (shown == similarPanelShown)
        return;
    similarPanelShown = shown;
    if (! shown)
    {
        cancelFindSimilar();
        stopMatchPlayback();
    }
    refreshSimilarMarks();
    tellListeners();
}

// Copies the matches into the editor's form. With the panel hidden the list stays empty, which
// takes the marks off the timeline.
void Processor::refreshSimilarMarks()
{
    std::vector<velmora::MatchSpan> spans;
    if (similarPanelShown)
        for (const auto& mark : similar.match_spans())
            spans.push_back ({ mark.start, mark.length, mark.score, mark.ticked, mark.current });
    editor.set_similar_matches (std::move (spans));
}

bool Processor::goToMatch (int direction)
{
    const auto match = similar.step (direction);
    if (! match.has_value())
        return false;
    stopMatchPlayback();
    setPlayhead (match->start);
    // Stepping changes which match is the current one, so the marks are sent again.
    refreshSimilarMarks();
    return true;
}

// Signals the job to stop before letting go of it. The generation then goes up, so progress read
// later carries a different number from the cancelled search; with no search running it stays the
// same.
void Processor::cancelFindSimilar()
{
    if (similarJob == nullptr)
        return;
    similarJob->cancelled.exchange (true);
    similarJob->songJob.cancel();
    similarJob.reset();
    ++searchGeneration;
}

Processor::SimilarProgress Processor::similarProgress() const
{
    SimilarProgress record;
    record.generation = searchGeneration;
    if (similarJob != nullptr)
    {
        record.running = true;
        record.progress = similarJob->progress.load();
        // The fraction is read atomically, but the stage is text the job may be changing, so it is
        // copied under the job's lock.
        const std::lock_guard<std::mutex> hold (similarJob->lock);
        record.stage = similarJob->stage;
    }
    return record;
}

void Processor::stopMatchPlayback()
{
    // Every seek comes through here, so with no match playing or queued it must return without
    // touching the player, or seeking would stop ordinary playback.
    if (matchQueue.empty() && ! matchPlaying)
        return;
    matchQueue.clear();
    if (matchPlaying)
    {
        matchPlaying = false;
        player.setStopAt (0.0);
        player.playing = false;
    }
    // Has to come after the queue and the flag are cleared, since syncLoop keeps the loop off
    // while either is set.
    syncLoop();
}

// Gives the player the editor's loop, or an empty range when there is none, in a host, and while
// matches are queued or playing, so that a loop cannot pull playback out of a match.
void Processor::syncLoop()
{
    const auto range = editor.loop ? editor.loop_range() : std::nullopt;
    if (! standalone || ! range.has_value() || ! matchQueue.empty() || matchPlaying)
        player.setLoop (0.0, 0.0);
    else
        player.setLoop (range->first, range->second);
}

// Filters pass both ways: the list learns which lanes the editor hides, and the editor takes over
// the list's name filter.
void Processor::syncListSelection()
{
    (void) markerList.set_hidden_sources (editor.hidden_lane_sources());
    editor.set_name_filter (markerList.nameFilter);
}

// Without a time selection both ends are passed on unset, and without a map the scope is a default
// one.
velmora::TempoScope Processor::tempoCommandInput() const
{
    if (editor.map == nullptr)
        return {};
    std::optional<double> start;
    std::optional<double> end;
    if (editor.timeSelection.has_value())
    {
        start = editor.timeSelection->start;
        end = editor.timeSelection->end;
    }
    return velmora::tempo_range (*editor.map, start, end);
}

} // namespace vm_app
