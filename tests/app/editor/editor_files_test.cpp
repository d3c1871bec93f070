// How a file reaches the processor (choosers, drops, the gate before an open), recolouring the
// selection, and the panels and show mode as the processor keeps them.

#include "tests/app/editor/leaving_support.h"

#include "core/beatmap/beat_map.h"

namespace
{

using velmora::test::LeavingEditor;
using Wrapper = juce::AudioProcessor::WrapperType;

TEST (EditorFiles, ADropOpensOnlyItsFirstFileAndAnEmptyDropNothing)
{
    LeavingEditor t;
    EXPECT_TRUE (t.editor->isInterestedInFileDrag ({ "a.wav" }));
    EXPECT_FALSE (t.editor->isInterestedInFileDrag ({}));
    // An empty list has no first file to take, so this has to return before looking at one.
    t.editor->filesDropped ({}, 10, 10);
    EXPECT_FALSE (t.processor->opening());

    const auto folder = juce::String (t.folder.path().string());
    t.editor->filesDropped ({ folder + "/first.wav", folder + "/second.wav", folder + "/third.wav" }, 10, 10);
    EXPECT_TRUE (t.processor->opening());
    // Several files were dropped, and the name in the progress tells which one was taken.
    EXPECT_EQ (t.processor->openProgress().fileName, "first.wav");
}

TEST (EditorFiles, AnOpenWaitsForTheAnswerAboutUnsavedChanges)
{
    LeavingEditor t;
    t.installEdited();
    t.editor->openFile (t.folder.path() / "next.wav");
    // The path has to be kept while the question shows: nothing opens yet, and the answer below
    // starts this same file without it being named again.
    EXPECT_FALSE (t.processor->opening());
    ASSERT_EQ (t.editor->promptText(), "unsaved");
    ASSERT_TRUE (t.editor->answerPrompt ("Don't save"));
    EXPECT_TRUE (t.processor->opening());
    EXPECT_EQ (t.processor->openProgress().fileName, "next.wav");
}

TEST (EditorFiles, NoChooserOpensWhileAQuestionShowsAndAClosedChooserChangesNothing)
{
    LeavingEditor t;
    vm_app::EditorComponent::Prompt asked;
    asked.id = "unsaved";
    // The button's action does nothing, so answering only takes the question away and leaves the
    // rest of the state alone.
    asked.buttons.emplace_back ("Cancel", [] {});
    t.editor->showPrompt (asked);
    t.editor->chooseFile (false);
    EXPECT_FALSE (t.editor->isChooserOpen());

    ASSERT_TRUE (t.editor->answerPrompt ("Cancel"));
    // An empty path is what a chooser closed without a choice hands over.
    t.editor->fileChosen ({}, false);
    EXPECT_FALSE (t.editor->isChooserOpen());
    EXPECT_FALSE (t.processor->opening());
}

TEST (EditorFiles, AChosenExportFolderIsStoredAndTheBoxRefreshed)
{
    LeavingEditor t;
    int refreshes = 0;
    t.editor->refreshExportBox = [&] { ++refreshes; };
    // The accented letter shows that the stored folder survives the way through the settings with
    // its encoding intact.
    const auto folder = t.folder.path() / u8"Exports \u00e9";
    // Without a folder nothing is stored and the box is not refreshed, so the later count of 1
    // belongs to the real choice alone.
    t.editor->exportFolderChosen ({});
    EXPECT_EQ (refreshes, 0);
    t.editor->exportFolderChosen (folder);
    EXPECT_EQ (t.processor->storedExportSettings().folder, folder);
    EXPECT_EQ (refreshes, 1);
}

TEST (EditorFiles, RecolouringTheSelectedMarkersIsOneUndoStep)
{
    LeavingEditor t;
    t.install();
    t.edit (1.0);
    t.edit (2.0);
    auto& model = t.processor->editorModel();
    std::vector<std::int64_t> ids;
    for (const auto& marker : model.markers)
        ids.push_back (marker.id);
    ASSERT_EQ (ids.size(), 2u);
    t.processor->selectMarkers (ids);
    // Kept from before both recolourings, to be compared with what two undos lead back to.
    const auto before = t.processor->editHistory().current();

    t.editor->recolourSelection (std::string ("#E69F00"));
    for (const auto& cue : t.processor->editHistory().current()->cues)
        EXPECT_EQ (cue.colour, std::optional<std::string> ("#E69F00"));
    // Without a value the markers lose their own colour.
    t.editor->recolourSelection (std::nullopt);
    for (const auto& cue : t.processor->editHistory().current()->cues)
        EXPECT_FALSE (cue.colour.has_value());
    // Two recolourings of two markers take two undos. With a step for each marker there would be
    // four, and two undos would only bring the first colour back.
    ASSERT_TRUE (t.processor->undo());
    ASSERT_TRUE (t.processor->undo());
    EXPECT_EQ (t.processor->editHistory().current(), before);
}

TEST (EditorPanels, LeavingShowModeLeavesFullScreenFirst)
{
    LeavingEditor t;
    t.install();
    std::vector<juce::String> calls;
    // Starts in full screen, so that leaving show mode has something to leave.
    bool full = true;
    vm_app::WindowControls controls;
    controls.isFullScreen = [&] { return full; };
    // Records the call and also changes the state, because the editor asks isFullScreen again
    // before its next decision.
    controls.setFullScreen = [&] (bool on) {
        calls.push_back (on ? "full" : "framed");
        full = on;
    };
    t.editor->setWindowControls (controls);

    t.editor->toggleFullScreen();
    EXPECT_TRUE (calls.empty()) << "full screen is offered only in show mode";
    t.editor->setShowMode (true);
    EXPECT_TRUE (t.processor->showMode());
    t.editor->setShowMode (false);
    // A single entry also shows that entering show mode did not touch the window.
    EXPECT_EQ (calls, std::vector<juce::String> { "framed" });
    EXPECT_FALSE (t.processor->showMode());

    t.editor->setShowMode (true);
    // Leaving show mode set full to false, so this toggle has to turn it on again.
    t.editor->toggleFullScreen();
    EXPECT_TRUE (full);
}

TEST (EditorPanels, TheBoxesFollowTheirStateOnce)
{
    LeavingEditor t;
    t.install();
    t.editor->showExport (true);
    EXPECT_TRUE (t.processor->exportShown());
    t.editor->showExport (false);
    EXPECT_FALSE (t.processor->exportShown());

    // Focus is given before the list is shown, so the check below proves that hiding the list
    // takes it away; keys must not go to a list out of sight.
    t.processor->setListFocus (true);
    t.editor->setListShown (true);
    EXPECT_TRUE (t.processor->markerListShown());
    t.editor->setListShown (false);
    EXPECT_FALSE (t.processor->markerListShown());
    EXPECT_FALSE (t.processor->listHasFocus());

    t.editor->showFeedback (true);
    EXPECT_TRUE (velmora::test::childNamed<juce::Component> (*t.editor, "feedback box").isVisible());
    t.editor->showFeedback (false);
    EXPECT_FALSE (velmora::test::childNamed<juce::Component> (*t.editor, "feedback box").isVisible());
}

} // namespace
