// Leaving the song: closing the window or opening another file waits for a running save, asks
// about unsaved changes, and merges or refuses a second leave; Save as never replaces another
// song's map unasked.

#include "tests/app/editor/leaving_support.h"

#include "app/editor/PromptBox.h"
#include "core/saving/map_file.h"

#include <fstream>
#include <iterator>

namespace
{

using velmora::test::LeavingEditor;
using velmora::test::pump_until;
using Leaving = vm_app::EditorComponent::Leaving;

// Reads in binary so that two reads compare byte for byte, with no newline translation. A file
// that cannot be opened gives an empty string, so a caller has to know that the file exists before
// it trusts a comparison.
std::string bytesOf (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

//==================================================================================================
TEST (Leaving, WithoutChangesRunsAtOnceInBothDeliverables)
{
    for (const auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        LeavingEditor t (type);
        t.install();
        int runs = 0;
        // The count is checked straight after the call, with no messages pumped between, so the
        // action has to run inside whenSafeToLeave itself.
        t.editor->whenSafeToLeave ([&] { ++runs; }, Leaving::closeWindow);
        EXPECT_EQ (runs, 1);
        EXPECT_FALSE (t.editor->isPromptShowing());
    }
}

TEST (Leaving, UnsavedChangesAskAndSaveClosesOnlyAfterTheSaveSucceeded)
{
    LeavingEditor t;
    t.installEdited();
    // The jobs are held before the answer starts the save. Without that the save could end before
    // the checks in between, and the waiting state would never be seen.
    t.holdJobs();
    int closes = 0;
    t.editor->whenSafeToLeave ([&] { ++closes; }, Leaving::closeWindow);
    ASSERT_EQ (t.editor->promptText(), "unsaved");
    const auto& asked = t.editor->promptBox().question();
    EXPECT_EQ (asked.title, "Save the changes?");
    EXPECT_EQ (asked.text, "The markers and sections of song.wav have changes that are not saved.");
    EXPECT_EQ (asked.defaultCaption, "Save");

    ASSERT_TRUE (t.editor->answerPrompt ("Save"));
    EXPECT_FALSE (t.editor->isPromptShowing());
    EXPECT_TRUE (t.processor->isSaving());
    EXPECT_EQ (closes, 0) << "the window waits for the save";
    // Opens the gate and pumps messages until the save's end has been handed on; only then may the
    // waiting close run, and exactly once.
    t.finishSaves();
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (std::filesystem::exists (t.processor->mapPath()));
    EXPECT_FALSE (t.processor->editHistory().is_modified());
}

// The action given to whenSafeToLeave is dropped when its save fails: nothing waits any more, the
// edit still counts as unsaved, and the problem is there to be shown.
TEST (Leaving, AFailedSaveKeepsTheWindowOpenWithTheSong)
{
    LeavingEditor t;
    t.installEdited (true, "gone"); // a folder that is not there, so the map cannot be written
    int closes = 0;
    t.editor->whenSafeToLeave ([&] { ++closes; }, Leaving::closeWindow);
    ASSERT_TRUE (t.editor->answerPrompt ("Save"));
    t.finishSaves();
    EXPECT_EQ (closes, 0);
    EXPECT_FALSE (t.processor->waitsForSave());
    EXPECT_TRUE (t.processor->saveProblem().isNotEmpty());
    EXPECT_TRUE (t.processor->editHistory().is_modified());
}

TEST (Leaving, DontSaveRunsNowAndCancelDoesNothing)
{
    LeavingEditor t;
    t.installEdited();
    int runs = 0;
    t.editor->whenSafeToLeave ([&] { ++runs; }, Leaving::openAnother);
    ASSERT_TRUE (t.editor->answerPrompt ("Cancel"));
    EXPECT_EQ (runs, 0);
    EXPECT_FALSE (t.editor->isPromptShowing());
    EXPECT_FALSE (t.processor->isSaving());

    // Cancel left the edit unsaved, so the same leave asks again. An unknown caption returns false
    // and keeps the question open, which is why "Don't save" can still be answered after it.
    t.editor->whenSafeToLeave ([&] { ++runs; }, Leaving::openAnother);
    EXPECT_FALSE (t.editor->answerPrompt ("Keep")) << "no button has that caption";
    ASSERT_TRUE (t.editor->answerPrompt ("Don't save"));
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (t.processor->isSaving());
}

TEST (Leaving, SaveAsCancelledWhileLeavingDropsTheLeave)
{
    LeavingEditor t;
    // Without a place the map has no path to save to, so answering "Save" opens the chooser, and
    // the leave waits for the choice.
    t.installEdited (false);
    ASSERT_TRUE (t.processor->mapPath().empty());
    int closes = 0;
    t.editor->whenSafeToLeave ([&] { ++closes; }, Leaving::closeWindow);
    ASSERT_TRUE (t.editor->answerPrompt ("Save"));
    EXPECT_TRUE (t.editor->isChooserOpen());
    EXPECT_TRUE (t.processor->waitsForSave());
    // An empty path is a cancelled chooser, and true says that a leave was waiting on it. The
    // leave has to go with the cancel, or a later save could close the window unexpectedly.
    t.editor->saveAsChosen ({}, true);
    EXPECT_FALSE (t.editor->isChooserOpen());
    EXPECT_FALSE (t.processor->waitsForSave());
    EXPECT_EQ (closes, 0);

    // From the Export map button nothing waits, so a cancel leaves nothing behind either.
    t.editor->saveAsChosen ({}, false);
    EXPECT_FALSE (t.processor->waitsForSave());
}

// One leave waits at a time, and a close outranks an open. The second call asks nothing new,
// because the save already under way serves it too; when that save ends only the close runs, so
// opens stays 0 and closes becomes 1.
TEST (Leaving, ACloseTakesThePlaceOfAWaitingOpen)
{
    LeavingEditor t;
    t.installEdited();
    t.holdJobs();
    int opens = 0;
    int closes = 0;
    t.editor->whenSafeToLeave ([&] { ++opens; }, Leaving::openAnother);
    ASSERT_TRUE (t.editor->answerPrompt ("Save"));
    EXPECT_EQ (t.editor->waitingLeave(), Leaving::openAnother);
    t.editor->whenSafeToLeave ([&] { ++closes; }, Leaving::closeWindow);
    EXPECT_EQ (t.editor->waitingLeave(), Leaving::closeWindow);
    t.finishSaves();
    EXPECT_EQ (opens, 0);
    EXPECT_EQ (closes, 1);
}

// The reverse order of the test above: the later, weaker leave is turned away, and the waiting
// close keeps its place and still runs after the save.
TEST (Leaving, AnOpenOverAWaitingCloseIsRefusedOnTheStatusLine)
{
    LeavingEditor t;
    t.installEdited();
    t.holdJobs();
    int opens = 0;
    int closes = 0;
    t.editor->whenSafeToLeave ([&] { ++closes; }, Leaving::closeWindow);
    ASSERT_TRUE (t.editor->answerPrompt ("Save"));
    t.editor->whenSafeToLeave ([&] { ++opens; }, Leaving::openAnother);
    EXPECT_EQ (t.processor->statusLine(), "The window closes as soon as the map is saved, so the other file was not "
                                          "opened. To open it, keep the window open (Escape) and open it again.");
    EXPECT_EQ (t.editor->waitingLeave(), Leaving::closeWindow);
    t.finishSaves();
    EXPECT_EQ (opens, 0);
    EXPECT_EQ (closes, 1);
}

// In the plug-in the question is about replacing the map, not saving it, so neither answer starts
// a save. The default caption is Cancel, and answering with it leaves the action unrun.
TEST (Leaving, ThePlugInAsksToReplaceAndReturnCancels)
{
    LeavingEditor t (juce::AudioProcessor::wrapperType_VST3);
    t.installEdited();
    int runs = 0;
    t.editor->whenSafeToLeave ([&] { ++runs; }, Leaving::openAnother);
    ASSERT_EQ (t.editor->promptText(), "replace");
    const auto& asked = t.editor->promptBox().question();
    EXPECT_EQ (asked.title, "Replace the beat map of this project?");
    EXPECT_EQ (asked.defaultCaption, "Cancel");
    ASSERT_EQ (asked.buttons.size(), 2u);
    EXPECT_EQ (asked.buttons[0].first, "Replace");
    ASSERT_TRUE (t.editor->answerPrompt (asked.defaultCaption));
    EXPECT_EQ (runs, 0);

    t.editor->whenSafeToLeave ([&] { ++runs; }, Leaving::openAnother);
    ASSERT_TRUE (t.editor->answerPrompt ("Replace"));
    EXPECT_EQ (runs, 1);
    EXPECT_FALSE (t.processor->isSaving()) << "the DAW keeps the map in its project";
}

// A question already on screen is neither replaced nor queued behind: the leave's action does not
// run, and the first prompt stays with its own id.
TEST (Leaving, ALeaveWhileAnotherQuestionShowsDoesNothing)
{
    LeavingEditor t;
    t.installEdited();
    vm_app::EditorComponent::Prompt other;
    other.id = "replace-files";
    other.buttons.emplace_back ("Cancel", [] {});
    t.editor->showPrompt (other);
    int runs = 0;
    t.editor->whenSafeToLeave ([&] { ++runs; }, Leaving::closeWindow);
    EXPECT_EQ (runs, 0);
    EXPECT_EQ (t.editor->promptText(), "replace-files");
}

// The chosen name ends in .wav, but the map goes to take.velmora, a name the user never confirmed.
// As another song's map lies there, the save has to stop, leave its bytes alone and keep the edit
// marked as unsaved.
TEST (SaveAs, ANameGivenTheExtensionLeavesAnotherSongsMapAndAsks)
{
    LeavingEditor t;
    t.installEdited();
    const auto other = t.folder.path() / "take.velmora";
    auto theirs = velmora::test::state_map();
    // A document id of its own makes the map on disk belong to another song than the one in the
    // editor.
    theirs.doc.docId = "11111111-2222-4333-8444-555555555555";
    theirs.source.path = (t.folder.path() / "take.wav").string();
    // Asserted because bytesOf gives an empty string for a missing file, and two empty strings
    // would compare equal below.
    ASSERT_TRUE (velmora::save_map_file (theirs, other, "", true).written);
    const auto before = bytesOf (other);

    t.editor->saveAsChosen (t.folder.path() / "take.wav", false);
    ASSERT_TRUE (pump_until ([&] { return ! t.processor->isSaving(); }));
    EXPECT_EQ (bytesOf (other), before);
    EXPECT_TRUE (t.processor->otherVersionAtTarget());
    EXPECT_TRUE (t.processor->editHistory().is_modified());
}

// The counterpart of the test above: here the chosen path is the very file that is written, so it
// is replaced without a further question.
TEST (SaveAs, TheNameTheChooserConfirmedIsReplaced)
{
    LeavingEditor t;
    t.installEdited();
    const auto other = t.folder.path() / "take.velmora";
    auto theirs = velmora::test::state_map();
    theirs.doc.docId = "11111111-2222-4333-8444-555555555555";
    ASSERT_TRUE (velmora::save_map_file (theirs, other, "", true).written);

    t.editor->saveAsChosen (other, false);
    ASSERT_TRUE (pump_until ([&] { return ! t.processor->isSaving(); }));
    EXPECT_FALSE (t.processor->otherVersionAtTarget());
    // The header is read back from disk, and its revision id matches the editor's current one, so
    // the file now holds this song's map and not the one written first.
    const auto header = velmora::read_map_header (other);
    ASSERT_TRUE (header.has_value());
    EXPECT_EQ (header->revisionId, t.processor->editHistory().current()->doc.revisionId);
}

} // namespace
