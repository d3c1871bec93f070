// The export box as the editor shows it, through the editor's window at 1320 x 760: opened by
// Ctrl+E over the dimmed editor, centred, following the folder chooser, writing six kinds with
// its progress and result, asking before it replaces, and the REAPER buttons only in REAPER.

#include "app/editor/EditorComponent.h"
#include "app/editor/PromptBox.h"
#include "app/export/ExportBox.h"
#include "app/list/MarkerListPanel.h"
#include "app/look/Palette.h"
#include "core/time/frame_rate.h"
#include "tests/app/export/other_readers.h"
#include "tests/app/panels/panels_support.h"
#include "tests/app/reaper/reaper_scene.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <filesystem>

namespace
{

using velmora::test::childNamed;
using velmora::test::exportSong;
using velmora::test::countNear;
using velmora::test::WindowFixture;

/** The editor in its window over the export song, with a folder to export into. */
struct ExportEditor : velmora::test::EditorInWindow
{
    ExportEditor() : EditorInWindow (exportSong()) {}

    vm_app::ExportBox& box() { return editor->exportBox(); }
    void clickInBox (const juce::String& name) { clickIn (box(), name); }
    [[nodiscard]] juce::Rectangle<int> inEditor (juce::Rectangle<int> boxArea) { return boxArea + box().getPosition(); }

    velmora::test::TempFolder exports { "velmora-editor-export" };
};

TEST (EditorExport, ctrlEOpensTheBoxCentredOverTheDimmedEditorAndEscapeClosesIt)
{
    ExportEditor w;
    auto& dimmer = childNamed<juce::Component> (*w.editor, "dimming layer");
    EXPECT_FALSE (w.box().isVisible());
    w.driver->key (juce::KeyPress ('e', juce::ModifierKeys::ctrlModifier, 0));
    WindowFixture::pump (30);
    ASSERT_TRUE (w.processor->exportShown());
    EXPECT_TRUE (w.box().isVisible());
    EXPECT_TRUE (dimmer.isVisible());
    EXPECT_EQ (w.box().getWidth(), 952);
    EXPECT_EQ (w.box().getBounds().getCentre(), juce::Point<int> (660, 380));
    EXPECT_GT (w.editor->getIndexOfChildComponent (&w.box()), w.editor->getIndexOfChildComponent (&dimmer));

    // The editor lays the box out again when it is resized.
    w.editor->setSize (1200, 700);
    WindowFixture::pump (30);
    EXPECT_EQ (w.box().getBounds().getCentre(), juce::Point<int> (600, 350));
    w.editor->setSize (1320, 760);
    WindowFixture::pump (30);

    EXPECT_TRUE (w.driver->key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.processor->exportShown());
    EXPECT_FALSE (w.box().isVisible());
    EXPECT_FALSE (dimmer.isVisible());
    EXPECT_TRUE (w.editor->hasKeyboardFocus (false));
}

TEST (EditorExport, theMarkerListsExportOpensTheBox)
{
    ExportEditor w;
    w.editor->markerListPanel().onExport();
    WindowFixture::pump (30);
    EXPECT_TRUE (w.processor->exportShown());
    EXPECT_TRUE (w.box().isVisible());
}

TEST (EditorExport, theFolderChoosersResultReachesTheBoxAndItsCloseButtonHidesIt)
{
    ExportEditor w;
    w.editor->showExport (true);
    WindowFixture::pump (30);
    auto& exportButton = childNamed<juce::Button> (w.box(), "Export");
    EXPECT_FALSE (exportButton.isEnabled()) << "a song without a folder, and none chosen";

    w.editor->exportFolderChosen (w.exports.path());
    EXPECT_EQ (w.processor->storedExportSettings().folder, w.exports.path());
    EXPECT_TRUE (exportButton.isEnabled());

    w.clickInBox ("Close");
    EXPECT_FALSE (w.processor->exportShown());
    EXPECT_FALSE (w.box().isVisible());
    EXPECT_TRUE (w.editor->hasKeyboardFocus (false));
}

TEST (EditorExport, sixKindsAreWrittenWithProgressThenAGreenResultAndAgainOnlyAfterAQuestion)
{
    ExportEditor w;
    w.editor->showExport (true);
    w.editor->exportFolderChosen (w.exports.path());
    WindowFixture::pump (30);

    auto& regions = childNamed<juce::Component> (w.box(), "with the sections as regions");
    auto& numbering = childNamed<juce::Component> (w.box(), "numbered 1, 2, 3 in time order");
    w.clickInBox ("Plain cue list CSV");
    auto& semicolons = childNamed<juce::Component> (w.box(), "semicolons and decimal commas");
    auto& bom = childNamed<juce::Component> (w.box(), "with a byte order mark, for a spreadsheet");
    EXPECT_TRUE (semicolons.isVisible());
    EXPECT_TRUE (bom.isVisible());
    EXPECT_FALSE (regions.isVisible());
    EXPECT_FALSE (numbering.isVisible());
    EXPECT_EQ (semicolons.getBounds(), regions.getBounds());
    EXPECT_EQ (bom.getBounds(), numbering.getBounds());
    w.clickInBox ("REAPER marker CSV");
    EXPECT_TRUE (regions.isVisible());

    for (const auto* kind : { "Bars and sections  (REAPER marker CSV)", "Hits as detected", "Tempo map  (MIDI file)",
                              "Timecode (LTC) WAV", "Click track WAV" })
        w.clickInBox (kind);

    // Held, the export shows the progress its job reports.
    w.holdJobs();
    w.clickInBox ("Export");
    ASSERT_TRUE (w.processor->exportState().running);
    w.processor->exportProgress (0.5, "Writing the click track");
    WindowFixture::pump (30);
    auto image = w.window->snapshot();
    velmora::test::keepSnapshot (image, "editor_export_running");
    const auto bar = w.inEditor (w.box().progressBar());
    ASSERT_FALSE (bar.isEmpty());
    EXPECT_GT (countNear (image, bar.withWidth (bar.getWidth() / 2 - 4), juce::Colour (0xff8c9effu), 2), 100) << "the done half in accent";
    EXPECT_EQ (countNear (image, bar.withTrimmedLeft (bar.getWidth() / 2 + 4), juce::Colour (0xff8c9effu), 2), 0);
    EXPECT_EQ (w.box().statusText(), "Writing the click track ... 50 %");

    w.open();
    ASSERT_TRUE (velmora::test::pump_until ([&w] { return ! w.processor->exportState().running; }));
    WindowFixture::pump (30);
    image = w.window->snapshot();
    velmora::test::keepSnapshot (image, "editor_export_done");
    ASSERT_FALSE (w.processor->exportState().problem) << w.processor->exportState().summary;
    EXPECT_EQ (w.processor->exportState().written.size(), 6u);
    EXPECT_GT (countNear (image, w.inEditor (w.box().statusBounds()), juce::Colour (0xff3fc39cu), 2), 20) << "the result in green";

    ASSERT_NO_FATAL_FAILURE (velmora::test::expectOtherReadersAccept (w.exports.path())) << w.box().fileListText();

    w.clickInBox ("Export");
    EXPECT_TRUE (velmora::test::pump_until ([&w] { return w.editor->promptText() == "replace-files"; }));
    EXPECT_LT (w.editor->getIndexOfChildComponent (&w.box()), w.editor->getIndexOfChildComponent (&w.editor->promptBox()))
        << "the question lies over the box";
    EXPECT_TRUE (w.editor->answerPrompt ("Cancel"));
}

/** How many pixels of the frame-rate box, as the window shows it, are near colour: its text
    and its arrow are the only things drawn there in the text colours (the arrow in a fainter
    one than palette::text). */
int frameRatePixelsNear (ExportEditor& w, juce::Colour colour)
{
    const auto& rate = childNamed<juce::Component> (w.box(), "frame rate");
    return countNear (w.window->snapshot(), w.inEditor (rate.getBounds()), colour, 24);
}

TEST (EditorExport, theFrameRateBoxIsDrawnAsEnabledOnceTheTimecodeWavIsTickedAndAfterReopening)
{
    ExportEditor w;
    w.editor->showExport (true);
    WindowFixture::pump (30);
    auto& rate = childNamed<juce::ComboBox> (w.box(), "frame rate");
    ASSERT_FALSE (rate.isEnabled()) << "REAPER markers alone use no timecode";
    EXPECT_EQ (frameRatePixelsNear (w, vm_app::palette::text), 0);

    w.clickInBox ("Timecode (LTC) WAV");
    ASSERT_TRUE (rate.isEnabled());
    for (const bool reopened : { false, true })
    {
        SCOPED_TRACE (reopened ? "reopened" : "just ticked");
        if (reopened)
        {
            w.clickInBox ("Close");
            w.editor->showExport (true);
            WindowFixture::pump (30);
        }
        velmora::test::keepSnapshot (w.window->snapshot(), reopened ? "export_rate_reopened" : "export_rate_ticked");
        EXPECT_GT (frameRatePixelsNear (w, vm_app::palette::text), 12) << "the rate's text in the text colour";
    }
}

/** A click of the X pointer at a screen point, through the XTest extension as a person's hand
    gives it: the pointer moves there, and the button goes down and up 100 ms apart. */
void xPointer (const juce::StringArray& words)
{
    juce::StringArray command (VELMORA_X_POINTER);
    command.addArray (words);
    juce::ChildProcess pointer;
    ASSERT_TRUE (pointer.start (command));
    while (pointer.isRunning())
        WindowFixture::pump (10);
    ASSERT_EQ (pointer.getExitCode(), 0u);
    WindowFixture::pump (100);
}

void xClick (juce::Point<int> at) { xPointer ({ "click", juce::String (at.x), juce::String (at.y) }); }

TEST (EditorExport, aQuickClickOnAFrameRateOfTheOpenBoxChoosesIt)
{
    ExportEditor w;
    w.editor->showExport (true);
    WindowFixture::pump (30);
    w.clickInBox ("Timecode (LTC) WAV");
    auto& rate = childNamed<juce::ComboBox> (w.box(), "frame rate");
    auto& desktop = juce::Desktop::getInstance();
    // The keyboard focus follows the pointer, as on a display where no window manager gave it
    // to the window; then every rate in turn, each chosen by one click of the X pointer.
    xPointer ({ "follow" });
    for (const int index : { 5, 1, 6, 0, 3, 4, 2, 5 })
    {
        SCOPED_TRACE (velmora::frame_rate_name (index));
        const int before = desktop.getNumComponents();
        xClick (rate.getScreenBounds().getCentre());
        ASSERT_TRUE (velmora::test::pump_until ([&] { return desktop.getNumComponents() > before; })) << "no list of rates";
        auto* menu = desktop.getComponent (desktop.getNumComponents() - 1);
        ASSERT_EQ (menu->getNumChildComponents(), 7);
        WindowFixture::pump (400); // a person reads the list before choosing
        xClick (menu->getChildComponent (index)->getScreenBounds().getCentre());
        EXPECT_TRUE (velmora::test::pump_until ([&] { return w.processor->exportSettings().timecode.rate == index; }, 300))
            << "the rate is " << w.processor->exportSettings().timecode.rate;
        EXPECT_EQ (rate.getText(), juce::String (velmora::frame_rate_name (index)));
        juce::PopupMenu::dismissAllActiveMenus();
        WindowFixture::pump (50);
    }
}

TEST (EditorExport, aRateChosenInTheListSurvivesTheEditorsRefreshBeforeItsChangeArrives)
{
    ExportEditor w;
    w.editor->showExport (true);
    WindowFixture::pump (30);
    w.clickInBox ("Timecode (LTC) WAV");
    auto& rate = childNamed<juce::ComboBox> (w.box(), "frame rate");
    // What the list does with a chosen item: it selects it and announces the change later. The
    // editor's timer can refresh the box in between.
    rate.setSelectedId (6, juce::sendNotificationAsync);
    w.editor->refresh();
    WindowFixture::pump (50);
    EXPECT_EQ (w.processor->exportSettings().timecode.rate, 5);
    EXPECT_EQ (rate.getText(), "50 fps");

    // The box still follows a rate changed elsewhere, as the marker list changes it.
    w.processor->setTimecodeRate (1);
    w.editor->refresh();
    EXPECT_EQ (rate.getText(), "25 fps");
}

TEST (EditorExport, theReaperButtonsShowOnlyWithTheBridgeConnected)
{
    vm_app::test::ReaperScene scene;
    scene.installSong();
    auto connected = std::make_unique<vm_app::EditorComponent> (*scene.processor);
    auto outside = velmora::test::make_plugin();
    outside->songLoaded (exportSong(), false);
    auto other = std::make_unique<vm_app::EditorComponent> (*outside);

    for (auto* editor : { connected.get(), other.get() })
    {
        const bool inReaper = editor == connected.get();
        SCOPED_TRACE (inReaper ? "in REAPER" : "another host");
        WindowFixture window (*editor, 1320, 760);
        editor->showExport (true);
        WindowFixture::pump (30);
        auto& box = editor->exportBox();
        EXPECT_EQ (childNamed<juce::Component> (box, "Apply to REAPER project").isVisible(), inReaper);
        EXPECT_EQ (childNamed<juce::Component> (box, "Check REAPER's grid").isVisible(), inReaper);
        if (inReaper)
            velmora::test::keepSnapshot (window.snapshot(), "editor_export_reaper");
    }
    connected = nullptr;
    other = nullptr;
}

} // namespace
