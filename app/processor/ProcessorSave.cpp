/*
 * Saves the open beat map on a background thread and brings the outcome back into the processor.
 * Save and Save as only choose the target and the permission to replace; startSave then takes a
 * snapshot, enters the request in saveQueue and starts the job. Once a job is entered, success,
 * lack of memory and lack of a thread all end in saveFinished, which releases the queue, records
 * the new revision and path, shows errors, and starts the next request. An action waiting for the
 * save hears true or false through afterSave.
 */
#include "app/processor/Processor.h"

#include "core/beatmap/beat_map.h"
#include "core/export/export_plan.h"
#include "core/saving/map_file.h"
#include "core/song/loaded_song.h"
#include "core/text/same_file_path.h"

#include <system_error>

namespace vm_app
{

namespace
{

// Starts with a space because it is appended to the error text, in the standalone program only.
const char* const nothingLost = " Nothing is lost: the map is still open. Save it somewhere else with Ctrl+Shift+S.";

} // namespace

std::filesystem::path Processor::mapPath() const
{
    const auto current = currentSong().first;
    if (current == nullptr)
        return {};
    if (! current->mapPath.empty())
        return current->mapPath;
    // A song that has no map file yet gets one beside its audio, or beside the place where the
    // missing audio was expected.
    const auto& audio = ! current->audioPath.empty() ? current->audioPath : current->wantedAudioPath;
    return audio.empty() ? std::filesystem::path() : velmora::map_path_beside (audio);
}

void Processor::forgetSaveAndExport()
{
    // The count outlives the reset, so it does not start again with the next song.
    const auto exports = exportRun.count;
    exportRun = {};
    exportRun.count = exports;
    saveProblemText = {};
    saveProblemShown = false;
    otherVersionQuestion = false;
    runWhenSaved();
}

void Processor::save (bool allowOther)
{
    const auto target = mapPath();
    if (target.empty())
    {
        saveProblemText = "There is no place to save this beat map to: its audio was not found. Use Save as.";
        saveProblemShown = true;
        runWhenSaved();
        tellListeners();
        return;
    }
    startSave ({ target, allowOther, true });
}

void Processor::saveAs (const std::filesystem::path& target, const std::filesystem::path& confirmed)
{
    // The chooser asked about replacing only the file it showed; a name completed afterwards
    // may be another song's map, and that is asked about like any other version at a target.
    const bool asked = ! confirmed.empty() && target.lexically_normal() == confirmed.lexically_normal();
    // Paths are compared after normalising, so "/maps/./a" confirmed and "/maps/a" written are the
    // same file. In the plug-in the target is not treated as the map's own file.
    startSave ({ target, asked, standalone });
}

void Processor::startSave (const velmora::SaveRequest& request)
{
    // Taken when the save starts, so a request that had to wait its turn writes the map as it is
    // by then.
    const auto map = history.snapshot_for_save();
    if (map == nullptr)
    {
        runWhenSaved();
        return;
    }
    const auto started = saveQueue.request (request, songCount, map->doc.revisionId);
    if (! started)
        return;

    saving = true;
    otherVersionQuestion = false;
    saveProblemText = {};
    saveProblemShown = false;
    savingPath = request.path;
    // A revision is expected only in the map's own file; at any other target the expected text
    // stays empty.
    const bool ownPlace = request.ownFile && velmora::same_file_path (request.path, mapPath());
    const std::string expected = ownPlace ? fileRevision : std::string();
    // A map whose file has no revision id is expected there as it was read or written.
    const auto song = currentSong().first;
    const bool withoutIds = ownPlace && fileRevision.empty() && song != nullptr && ! song->mapPath.empty()
                            && velmora::same_file_path (song->mapPath, request.path);
    tellListeners();

    try
    {
        inBackground (saveJob (map, request.path, expected, request.replaceOther, withoutIds,
                               [] (Processor& processor, const velmora::SaveOutcome& outcome) { processor.saveFinished (outcome); }),
                      // Without it a save that ran out of memory would leave the map saving for ever,
                      // and no later save of the user's edits would start.
                      [path = request.path] (Processor& processor)
                      {
                          velmora::SaveOutcome outcome;
                          outcome.error = "The beat map could not be saved to " + velmora::message_path_text (path)
                                          + ". The computer ran out of memory: close other programs and save again.";
                          processor.saveFinished (outcome);
                      });
    }
    catch (const std::system_error&)
    {
        // No job will report back, so the failure is delivered here; otherwise saving would stay
        // true and the queue entry would stay open.
        velmora::SaveOutcome outcome;
        outcome.error = "The beat map could not be saved to " + velmora::message_path_text (request.path)
                        + ". The system has no thread to spare: close other programs and try again.";
        saveFinished (outcome);
    }
}

void Processor::saveFinished (const velmora::SaveOutcome& outcome)
{
    const auto& current = history.current();
    // The revision passed is the one open now, which differs from the saved one if the user edited
    // during the save.
    const auto end = saveQueue.finished (outcome, songCount, current != nullptr ? current->doc.revisionId : std::string());
    saving = false;
    if (outcome.written)
        ++saveCount;

    if (end.markSaved && end.entry)
    {
        const auto& saved = *end.entry;
        history.savedRevision = saved.revisionId;
        fileRevision = saved.revisionId;
        const auto song = currentSong().first;
        if (song != nullptr && song->mapPath != saved.request.path)
        {
            // The published song is replaced by a changed copy, so code still holding the old
            // pointer sees no path change under it.
            auto moved = std::make_shared<velmora::LoadedSong> (*song);
            moved->mapPath = saved.request.path;
            moved->savedRevision = saved.revisionId;
            publishSong (std::move (moved));
        }
    }

    if (end.needConsent)
        otherVersionQuestion = true;

    if (! end.error.empty())
    {
        if (end.sameSong)
        {
            saveProblemText = juce::String::fromUTF8 (end.error.c_str()) + (standalone ? nothingLost : "");
            saveProblemShown = true;
        }
        else
        {
            // The song is no longer open, so there is no save problem to show it with; the
            // user still learns that the save asked for did not happen.
            status = juce::String::fromUTF8 (end.error.c_str());
        }
    }

    // Must follow the clearing of saving, which startSave sets again. A save that starts here also
    // clears the problem and the question set above.
    if (end.next)
        startSave (*end.next);

    if (end.reportNow && afterSave != nullptr)
        std::exchange (afterSave, nullptr) (end.reportValue);

    tellListeners();
}

// False as soon as the user edits during the save, because the revision being written is then no
// longer the open one. The song number rules out a save left over from an earlier song.
bool Processor::isSavingCurrent() const
{
    const auto& entry = saveQueue.current;
    const auto& map = history.current();
    return entry.has_value() && map != nullptr && entry->songNumber == songCount && entry->request.ownFile
           && entry->revisionId == map->doc.revisionId;
}

void Processor::reopenSong()
{
    const auto target = mapPath();
    otherVersionQuestion = false;
    runWhenSaved();
    // Only a file with a known revision is opened again; otherwise the listeners just learn that
    // the question is gone.
    if (! fileRevision.empty() && ! target.empty())
        openSong (target);
    else
        tellListeners();
}

} // namespace vm_app
