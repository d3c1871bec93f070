// Saving the map, Save as, and the one gate before the window closes or another file opens:
// a running save is waited for and unsaved changes are asked about, never lost silently.

#include "app/editor/EditorComponent.h"

#include "app/editor/PromptBox.h"
#include "app/editor/SettingsBox.h"
#include "app/look/TextMeasures.h"
#include "core/beatmap/beat_map.h"
#include "core/song/audio_candidates.h"
#include "core/song/loaded_song.h"

namespace vm_app
{

namespace
{

/** The name the map records for its audio, or "this song". */
juce::String songName (const velmora::LoadedSong* song)
{
    if (song == nullptr || song->map == nullptr || song->map->source.path.empty())
        return "this song";
    const auto name = velmora::recorded_file_name (song->map->source.path);
    return name.empty() ? juce::String ("this song") : utf8Text (name);
}

} // namespace

//==================================================================================================
void EditorComponent::save()
{
    // A map without a path has to go through the chooser first. No continuation is waiting on this
    // save, hence the false passed to saveMapAs.
    if (! hasSong())
        return;
    if (! processor.mapPath().empty())
        processor.save (false);
    else
        saveMapAs (false);
}

// thenLeave means that waitForSave has already handed a callback to the processor. Any way out of
// here or of saveAsChosen that starts no save must then call runWhenSaved, or that callback would
// stay pending.
void EditorComponent::saveMapAs (bool thenLeave)
{
    if (! hasSong() || chooserOpen)
    {
        if (thenLeave)
            processor.runWhenSaved();
        return;
    }
    launchChooser (processor.isStandalone() ? "Save the beat map as" : "Export the beat map", processor.mapPath(),
                   "*.velmora",
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting,
                   [thenLeave] (EditorComponent& editor, std::filesystem::path path) { editor.saveAsChosen (path, thenLeave); });
}

void EditorComponent::saveAsChosen (const std::filesystem::path& path, bool thenLeave)
{
    chooserOpen = false;
    focusBackIfShowing();
    // An empty path means that no file was chosen.
    if (path.empty())
    {
        if (thenLeave)
            processor.runWhenSaved();
        return;
    }
    // The chooser warned only about the name it showed; a name given the extension here goes
    // to the save unconfirmed, so another song's map of that name is asked about, not replaced.
    auto target = path;
    // Choosing "song" gives the target "song.velmora", which differs from path; choosing
    // "song.velmora" leaves both equal.
    target.replace_extension (".velmora");
    processor.saveAs (target, path);
}

// Runs the continuation only if the save succeeds; after a failed one it is dropped and the editor
// stays as it is. The reason is kept so that whenSafeToLeave can tell what a later request would
// compete with.
void EditorComponent::waitForSave (std::function<void()> continuation, Leaving reason)
{
    waitingReason = reason;
    processor.whenSaved ([continuation = std::move (continuation)] (bool saved) {
        if (saved && continuation)
            continuation();
    });
    if (promptText() == "saving")
        prompt->setVisible (false);
}

// The continuation may run inside this call, later from a button or a finished save, or not at
// all, so callers must not rely on it having run on return. The checks go from a showing prompt to
// a pending wait, a running save and then unsaved changes. The two save checks apply to the
// standalone program only.
void EditorComponent::whenSafeToLeave (std::function<void()> continuation, Leaving reason)
{
    const bool standalone = processor.isStandalone();
    const bool waiting = standalone && processor.waitsForSave();
    if (isPromptShowing() && ! (waiting && promptText() == "saving"))
        return;

    if (waiting)
    {
        // A wait for opening another file gives way to the new request. A wait for any other
        // reason stays: a request to open a file is turned down with a status text, and a repeated
        // one of another kind needs nothing more.
        if (waitingReason == Leaving::openAnother)
            waitForSave (std::move (continuation), reason);
        else if (reason == Leaving::openAnother)
            processor.setStatus ("The window closes as soon as the map is saved, so the other file was not opened. "
                                 "To open it, keep the window open (Escape) and open it again.");
        return;
    }

    // Comes before the test for changes, so that an unmodified history cannot let the continuation
    // run while the file is still being written.
    if (standalone && processor.isSavingCurrent())
    {
        waitForSave (std::move (continuation), reason);
        return;
    }

    if (! processor.editHistory().is_modified())
    {
        if (continuation)
            continuation();
        return;
    }

    const auto name = songName (processor.currentSong().first.get());
    // Two buttons need the same continuation, and moving it into one would leave the other empty.
    auto shared = std::make_shared<std::function<void()>> (std::move (continuation));
    const auto runNow = [shared] {
        if (*shared)
            (*shared)();
    };
    Prompt question;
    if (standalone)
    {
        question.id = "unsaved";
        question.title = "Save the changes?";
        question.text = "The markers and sections of " + name + " have changes that are not saved.";
        question.buttons.emplace_back ("Save", [this, shared, reason] {
            // Registered before the save starts, so that the callback is in place when the result
            // arrives. Without a map path, the chooser opens with thenLeave set.
            waitForSave (*shared, reason);
            if (! processor.mapPath().empty())
                processor.save (false);
            else
                saveMapAs (true);
        });
        question.buttons.emplace_back ("Don't save", runNow);
        question.buttons.emplace_back ("Cancel", [] {});
        question.defaultCaption = "Save";
    }
    else
    {
        question.id = "replace";
        question.title = "Replace the beat map of this project?";
        question.text = "The markers and sections of " + name
                        + " were changed here. Another beat map takes their place in the project; what the DAW has "
                          "saved of the project is not touched until it saves again.";
        question.buttons.emplace_back ("Replace", runNow);
        question.buttons.emplace_back ("Cancel", [] {});
        // Replace discards the changes, so the default is Cancel here, while the standalone
        // question defaults to Save.
        question.defaultCaption = "Cancel";
    }
    showPrompt (std::move (question));
}

//==================================================================================================
void EditorComponent::setSettingsShown (bool shown)
{
    // Returning early keeps a repeated call from reloading the values or moving the focus.
    if (settings->isVisible() == shown)
        return;
    if (shown)
    {
        settings->setDeviceLatency (processor.outputLatencySeconds());
        settings->refreshValues();
        settings->setVisible (true);
        placeOverlays();
        settings->toFront (false);
    }
    else
    {
        settings->setVisible (false);
        placeOverlays();
        focusBackIfShowing();
    }
    // Sends no notification, so the button's listeners are not called in turn.
    settingsButton.setToggleState (shown, juce::dontSendNotification);
}

} // namespace vm_app
