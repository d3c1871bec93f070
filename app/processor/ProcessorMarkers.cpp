// The marker, section and tempo operations the editor, its panels, its keys and the text
// command interface call: each checks that the edit can be made, runs its command and writes
// what happened on the result line.

#include "app/processor/Processor.h"
#include "app/processor/ProcessorMarkerTexts.h"

#include "core/editing/tempo_menu.h"
#include "core/editing/tempo_report.h"
#include "core/editor/auto_marker_command.h"
#include "core/markers/marker_generators.h"
#include "core/markers/marker_reports.h"
#include "core/params/params_of_map.h"
#include "core/song/loaded_song.h"
#include "core/songview/bar_counts.h"
#include "core/structure/section_detection.h"
#include "core/structure/section_merging.h"

#include <chrono>

namespace vm_app
{

// Takes UTF-8 text for the result line, which tells what an edit did; the refusals in these
// operations go to setStatus instead.
void Processor::setResult (std::string text)
{
    result = juce::String::fromUTF8 (text.c_str());
    tellListeners();
}

// Turns the auto marker form into a command, works out its effect on the present map, then runs
// it. Returns false with the map unchanged when the form gives no command or the preview throws,
// and the status line then says why.
bool Processor::addAutoMarkers()
{
    if (history.current() == nullptr || editor.view == nullptr)
        return false;

    auto made = velmora::auto_marker_command (autoForm, editor);
    if (! made.command.has_value())
    {
        setStatus (juce::String::fromUTF8 (made.text.c_str()));
        return false;
    }

    velmora::AutoMarkerResult preview;
    try
    {
        // Computed before the run, as it needs the map without the new markers. It supplies the
        // counts for the result line, and an exception here ends the operation before anything has
        // changed.
        preview = velmora::auto_markers (*history.current(), *made.command);
    }
    catch (const std::exception& failure)
    {
        setStatus (juce::String::fromUTF8 (failure.what()));
        return false;
    }
    if (! run (*made.command, velmora::AddedAt::editor, false))
        return false;

    setResult (velmora::added_markers_text (*made.command, static_cast<std::uint64_t> (preview.added),
                                            static_cast<std::uint64_t> (preview.nearby),
                                            preview.taken_away.size()));
    return true;
}

// Puts markers on the matches of the similarity search: with all set on every match the form
// offers, otherwise on the ticked ones. An empty form is refused with a status that depends on
// which of the two was asked for.
bool Processor::markMatches (bool all)
{
    // Kept as a separate handle, because history.current() is another map after the run and the
    // two are compared below.
    const auto before = history.current();
    if (before == nullptr || editor.view == nullptr)
        return false;

    const auto form = similar.markers_form (all);
    if (! form.has_value() || form->matches.empty())
    {
        setStatus (all ? "There is no match to put a marker on."
                       : "No match is ticked. Tick the ones you want, or use Add to all.");
        return false;
    }

    velmora::AutoMarkerResult preview;
    try
    {
        preview = velmora::similar_match_markers (*before, *form);
    }
    catch (const std::exception& failure)
    {
        setStatus (juce::String::fromUTF8 (failure.what()));
        return false;
    }
    if (! run (velmora::Command { *form }, velmora::AddedAt::editor, false))
        return false;

    const auto after = history.current();
    // The sizes are unsigned, so a plain subtraction would wrap to a huge number if the map had
    // fewer markers afterwards. From 10 to 13 markers gives 3; from 10 to 10 gives 0.
    const auto added = after->cues.size() > before->cues.size() ? after->cues.size() - before->cues.size() : 0;
    setResult (markedMatchesText (added, form->matches.size(), static_cast<std::uint64_t> (preview.nearby),
                                  static_cast<std::uint64_t> (preview.outside)));
    return true;
}

// Deletes the selected markers by way of the list's ticks: the selection is copied into the ticks,
// then the visible rows that are ticked give the ids. With three markers selected and one of them
// filtered out, two are deleted and the result line says 2.
bool Processor::deleteSelectedMarkers()
{
    markerList.tick_ids (editor.selectedIds);

    // Only what the list shows goes: a marker its filters hide stays, although selected.
    std::vector<std::int64_t> ids;
    // visible holds row indexes, and the same index reaches both ticks and rows, so the two must
    // stay in step.
    for (const auto row : markerList.visible)
        if (markerList.ticks[row] != 0)
            ids.push_back (markerList.rows[row].id);
    if (ids.empty())
        return false;

    if (! run (velmora::Command { velmora::DeleteMarkers { ids } }, velmora::AddedAt::editor, false))
        return false;
    setResult (deletedMarkersText (ids.size()));
    return true;
}

// Adds a marker at the time being heard, found in one of three ways: from the player, from the
// host, or from the resting playhead when nothing plays. Returns false when no song is shown or
// the editor makes no command for that time.
bool Processor::addMarkerAtPlayhead (bool bypassSnap)
{
    if (editor.view == nullptr)
        return false;

    double t = editor.playhead;
    if (standalone && player.playing)
    {
        // The player's position is asked for at this steady clock time in nanoseconds, and
        // advance_time then takes in the output latency, the user's trim and the playback rate.
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds> (
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
        t = velmora::advance_time (player.position (now), outputLatency, editor.latencyTrimSeconds,
                                   playbackRate());
    }
    else if (! standalone && hostKnown && hostIsPlaying)
    {
        // Maps host time into song time. With an offset of 2, a scale of 1 and no trim, host
        // second 12 becomes 10, while host second 1 would become -1 and is held at 0.
        t = std::max (0.0, (hostSeconds.load() - placementOffset) * placementScale + editor.latencyTrimSeconds);
    }

    const auto command = editor.add_marker_command (t, bypassSnap);
    if (! command.has_value())
        return false;
    // Added at the playhead in every case, so that the new marker is not selected.
    return run (*command, velmora::AddedAt::playhead, false);
}

// Moves the selection by one step and, when asked, joins the move to the previous nudge so that a
// run of key presses is one undo step. The join needs the map to carry the revision the last nudge
// left: after another edit or an undo the ids differ and a new step begins.
bool Processor::nudge (int direction, int step, bool mayMerge)
{
    const auto command = editor.nudge_command (direction, step);
    if (! command.has_value())
        return false;

    const auto& current = history.current();
    const bool merge = mayMerge && current != nullptr && ! nudgeRevision.empty()
                       && current->doc.revisionId == nudgeRevision;
    const bool applied = run (*command, velmora::AddedAt::editor, merge);
    // A refused run clears the id, so the next nudge cannot merge with one from before the
    // refusal.
    nudgeRevision = applied ? history.current()->doc.revisionId : std::string();
    return applied;
}

// Says whether detection may run and, if reason is given, writes the first obstacle to it. The
// check for a song comes first because the later ones read through its map.
bool Processor::canDetectSections (std::string* reason) const
{
    const auto answer = [reason] (const char* text)
    {
        if (reason != nullptr)
            *reason = text;
        return false;
    };

    const auto current = currentSong().first;
    if (current == nullptr || current->map == nullptr)
        return answer ("No song is open.");
    if (velmora::has_user_sections (*current->map))
        return answer ("Detect sections replaces only the sections Velmora detected, and this song has sections of "
                       "yours (made, moved, renamed or recoloured by you), which it never changes.");
    if (current->features == nullptr)
        return answer ("Detect sections listens to the song, and its audio is not here: use Find audio first.");
    if (current->map->bars->empty())
        return answer ("This song has no bars to start sections on.");
    return true;
}

// Detects sections on the open map and replaces the earlier detected ones as one command. A true
// return means that detection ran, not that the map changed: it also covers finding nothing and
// keeping the old sections.
bool Processor::detectSections()
{
    std::string reason;
    if (! canDetectSections (&reason))
    {
        setStatus (juce::String::fromUTF8 (reason.c_str()));
        return false;
    }

    // The local handle keeps this map alive while the command below installs another, so the
    // reference to it stays good.
    const auto current = currentSong().first;
    const auto& map = *current->map;
    velmora::Structure detected;
    try
    {
        detected = velmora::detect_sections (map, *current->features, velmora::params_of_map (map)).structure;
    }
    catch (const std::exception& failure)
    {
        setStatus (juce::String::fromUTF8 (failure.what()));
        return false;
    }
    const auto before = map.sections.size();

    // Running the command with an empty result would wipe out the sections the map has, so this
    // case ends with a message and no undo step.
    if (detected.sections.empty() && before != 0)
    {
        setResult (keptSectionsText (before));
        return true;
    }

    if (! run (velmora::Command { velmora::DetectSections { std::move (detected), 0 } }, velmora::AddedAt::editor, false))
        return false;
    // The new count comes from the map after the run, since detected was moved into the command.
    setResult (detectedSectionsText (history.current()->sections.size(), before));
    return true;
}

// Refuses while a song is being opened or analysed, because the finished work may replace the map
// the tempo edit would be made on. After that the decision and its reason come from the tempo
// rules; an exception there counts as a refusal.
bool Processor::canChangeTempo (std::string* reason) const
{
    const auto answer = [reason] (const std::string& text)
    {
        if (reason != nullptr)
            *reason = text;
        return false;
    };

    if (editor.view == nullptr || history.current() == nullptr)
        return answer ("No song is open.");
    if (opening() || reanalysing())
        return answer ("A song is being opened or analysed.");
    try
    {
        return velmora::tempo_commands_allowed (*history.current(), tempoCommandInput(), reason);
    }
    catch (const std::exception& failure)
    {
        return answer (failure.what());
    }
}

bool Processor::changeTempo (int kind)
{
    std::string reason;
    if (! canChangeTempo (&reason))
    {
        setStatus (juce::String::fromUTF8 (reason.c_str()));
        return false;
    }

    const auto before = history.current();
    velmora::TempoCommandOutcome built;
    try
    {
        built = velmora::tempo_command_for (*before, tempoCommandInput(), kind);
    }
    catch (const std::exception& failure)
    {
        // built.command is still empty here, so an exception takes the same way out as an ordinary
        // refusal, with its message as the text.
        built.refusal = failure.what();
    }
    if (! built.command.has_value())
    {
        setStatus (juce::String::fromUTF8 (built.refusal.c_str()));
        return false;
    }
    if (! run (*built.command, velmora::AddedAt::editor, false))
        return false;

    // The report reads the decoder's set of the new map; a map without one still changed.
    std::string report;
    try
    {
        report = velmora::tempo_change_report (*before, *history.current(), kind);
    }
    catch (const std::exception&)
    {
    }
    // The edit has been made by now, so a report that failed leaves the line empty and the method
    // still returns true.
    setResult (std::move (report));
    return true;
}

// Returns the flags of the least sure bars, worked out again only when the song's view is another
// object than last time. The reference is to a member that a later call may refill, so it should
// not be kept.
const std::vector<std::uint8_t>& Processor::markerFlags()
{
    const auto current = currentSong().first;
    const auto view = current != nullptr ? current->view : nullptr;
    // The second condition empties flags left over when there is no view, even if flagsView is
    // null as well.
    if (view != flagsView || (view == nullptr && ! leastSure.empty()))
    {
        leastSure = view != nullptr ? velmora::least_sure_bars (view->bars) : std::vector<std::uint8_t> {};
        flagsView = view;
    }
    return leastSure;
}

} // namespace vm_app
