// The questions the processor's state calls for. A question waits while another is up, and
// its guard is set only when it is shown, so a question kept back shows once the box is free.

#include "app/editor/EditorComponent.h"

#include "app/editor/EditorMemory.h"
#include "app/editor/EditorTexts.h"
#include "app/editor/PromptBox.h"

namespace vm_app
{

// Turns states of the processor into questions in one shared prompt box, and sends the answer back
// through the button callbacks. Each refresh comes here first and to raiseDifferences later, so
// the saving question has first call on a free box, followed by replacing files, the Reaper
// question and the save conflict. The shown marks in Memory keep a standing state from asking
// again on the next run; those for replacing and for the conflict are cleared once their state
// ends, so a later occurrence asks anew. Dismissing a prompt does the same as its button that
// changes nothing.
void EditorComponent::raiseQuestions()
{
    raiseSavingQuestion();
    auto& m = *memory;

    const auto& run = processor.exportState();
    // The flag alone is not enough: with an empty list there would be no names to put in the text.
    const bool replace = run.replaceQuestion && ! run.toReplace.empty();
    if (! replace)
        m.replaceShown = false;
    else if (! m.replaceShown && ! isPromptShowing())
    {
        m.replaceShown = true;
        // One file reads "a.mid is in the folder already"; two give the title "2 of these files
        // are already there" and the text "a.mid, b.mid are in the folder already".
        const bool one = run.toReplace.size() == 1;
        juce::StringArray names;
        for (const auto& name : run.toReplace)
            names.add (utf8Text (name));
        Prompt q;
        q.id = "replace-files";
        q.title = one ? juce::String ("That file is already there")
                      : juce::String (static_cast<juce::int64> (run.toReplace.size())) + " of these files are already there";
        q.text = names.joinIntoString (", ") + (one ? " is" : " are") + " in the folder already. Replace writes the new "
                 + (one ? "file over it" : "files over them") + "; Cancel writes nothing at all.";
        q.buttons.emplace_back ("Replace", [this] { processor.startExport (true); });
        q.buttons.emplace_back ("Cancel", [this] { processor.dismissExportResult(); });
        q.onDismiss = [this] { processor.dismissExportResult(); };
        q.defaultCaption = "Replace";
        showPrompt (std::move (q));
    }

    const auto& reaper = processor.reaperQuestion();
    // The count tells one question from the next, so a new one is asked even if the state stayed
    // up in between. If the count moves on while the box is taken, just the latest question shows.
    if (reaper.up && reaper.count != m.reaperRevision && ! isPromptShowing())
    {
        m.reaperRevision = reaper.count;
        Prompt q;
        q.id = utf8Text (reaper.id);
        q.title = utf8Text (reaper.question);
        q.text = utf8Text (reaper.detail) + " Cancel applies nothing and leaves the project as it is.";
        q.buttons.emplace_back (utf8Text (reaper.button), [this] { processor.confirmReaper(); });
        q.buttons.emplace_back ("Cancel", [this] { processor.declineReaper(); });
        q.onDismiss = [this] { processor.declineReaper(); };
        showPrompt (std::move (q));
    }

    const bool conflict = processor.otherVersionAtTarget();
    if (! conflict)
        m.conflictShown = false;
    else if (! m.conflictShown && ! isPromptShowing())
    {
        m.conflictShown = true;
        // Both a known revision and a path are needed to call the file this map's own. Reload is
        // offered in that case alone, since otherwise what lies there is not this song's map.
        const bool ownFile = ! processor.mapFileRevision().empty() && ! processor.mapPath().empty();
        // A save under way may aim at another path than the map's present one, so its path is
        // named first.
        const auto path = processor.pathBeingSaved().empty() ? processor.mapPath() : processor.pathBeingSaved();
        const auto name = fileNameText (path);
        Prompt q;
        q.id = "conflict";
        if (ownFile)
        {
            q.title = "The file on disk is another version";
            q.text = name + " was written by another program since it was opened or saved here. Overwrite replaces what "
                            "it holds with this map. Reload opens what it holds instead: the changes made here since the "
                            "last save are given up, and cannot be undone.";
        }
        else
        {
            q.title = "A file of that name is already there";
            q.text = name + " lies beside the song, but it is not this song's beat map: it was made from other audio, or "
                            "cannot be read as a beat map. Overwrite replaces it with this map. Save as leaves it alone "
                            "and saves this map under another name.";
        }
        q.buttons.emplace_back ("Overwrite", [this] { processor.save (true); });
        // The problem is dismissed before the new save begins, so the old conflict is answered by
        // then.
        q.buttons.emplace_back ("Save as...", [this] {
            processor.dismissSaveProblem (true);
            saveMapAs (true);
        });
        if (ownFile)
            q.buttons.emplace_back ("Reload", [this] { processor.reopenSong(); });
        q.buttons.emplace_back ("Cancel", [this] { processor.dismissSaveProblem (false); });
        q.onDismiss = [this] { processor.dismissSaveProblem (false); };
        showPrompt (std::move (q));
    }
}

// Asks only when a leave has waited 300 ms for the save, so a quick save closes without a flash of
// the box. If the wait is first seen at 5000 ms, the question can show from 5300 ms on; a save
// done at 5200 ms shows nothing.
void EditorComponent::raiseSavingQuestion()
{
    auto& m = *memory;
    const bool waits = processor.isStandalone() && processor.isSaving() && processor.waitsForSave();
    if (! waits)
    {
        m.savingSince = 0.0;
        // The prompt may hold another question by now, and that one must stay up.
        if (promptText() == "saving")
            promptBox().setVisible (false);
        return;
    }
    const double now = juce::Time::getMillisecondCounterHiRes();
    if (m.savingSince == 0.0)
        m.savingSince = now;
    // The start time is kept while another prompt is up, so this one follows without a new delay.
    if (now - m.savingSince < 300.0 || isPromptShowing())
        return;
    const bool opening = waitingLeave() == Leaving::openAnother;
    Prompt q;
    q.id = "saving";
    q.title = "Saving...";
    q.text = fileNameText (processor.pathBeingSaved()) + " is being written. "
             + (opening ? "The other song opens as soon as it is saved." : "The window closes as soon as it is saved.")
             + " (On a network or slow drive this can take a while.)";
    q.buttons.emplace_back (opening ? "Stay with this song" : "Keep the window open", [this] { processor.runWhenSaved(); });
    q.onDismiss = [this] { processor.runWhenSaved(); };
    showPrompt (std::move (q));
}

// Shows the comparison once its lines have arrived. The guard is a member of the editor, not of
// Memory, and is not cleared here.
void EditorComponent::raiseDifferences()
{
    const auto& lines = processor.otherVersion().lines;
    if (lines.empty() || differencesAsked || isPromptShowing())
        return;
    differencesAsked = true;
    juce::StringArray text;
    for (const auto& line : lines)
        text.add (utf8Text (line));
    Prompt q;
    q.id = "differences";
    q.title = "The project's version and the file's";
    q.text = text.joinIntoString ("\n");
    q.buttons.emplace_back ("Keep the project's", [this] { processor.dismissOtherVersion(); });
    // Loading the file's version takes the place of the open map, so it goes through the same
    // check as opening another song.
    q.buttons.emplace_back ("Load the file's", [this] {
        whenSafeToLeave ([this] { processor.loadOtherVersion(); }, Leaving::openAnother);
    });
    q.buttons.emplace_back ("Close", [this] { processor.dismissComparison(); });
    q.onDismiss = [this] { processor.dismissComparison(); };
    q.defaultCaption = "Close";
    showPrompt (std::move (q));
}

} // namespace vm_app
