// The export box: its number fields and texts, its segmented rows, the states of its buttons
// through an export, and files written through it that other readers accept.

#include "app/export/ExportBox.h"
#include "tests/app/export/other_readers.h"
#include "tests/app/panels/panels_support.h"
#include "tests/support/message_pump.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <filesystem>
#include <thread>

namespace
{

using velmora::test::childNamed;
using velmora::test::pump_until;

// About ten seconds of 10 ms rounds for an export to end.
constexpr int exportRounds = 1000;

// Each test starts with the export song loaded and a folder already set, because the Export button
// stays off for a song that has no folder.
class Export : public ::testing::Test
{
protected:
    Export()
    {
        processor->songLoaded (velmora::test::exportSong(), false);
        processor->editableExportSettings().folder = folder.path();
    }

    // Stands before processor, so the processor is destroyed first and the folder it may have been
    // writing into goes after it.
    velmora::test::TempFolder folder { "velmora-export-box" };
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

TEST (ExportBoxTexts, numberTextShowsOneDecimalWithoutATrailingZero)
{
    EXPECT_EQ (vm_app::ExportBox::numberText (-18.0), "-18");
    EXPECT_EQ (vm_app::ExportBox::numberText (2.5), "2.5");
    EXPECT_EQ (vm_app::ExportBox::numberText (600.0), "600");
    // 0.04 rounds to 0.0 at one decimal, and the trailing zero is then dropped with its point.
    EXPECT_EQ (vm_app::ExportBox::numberText (0.04), "0");
}

TEST_F (Export, aSegmentedRowKeepsTwoPixelsOfBackgroundRoundItsButtons)
{
    vm_app::ExportBox box (*processor);
    juce::Component a, b;
    // The box may already hold backgrounds of its own rows, so the new one is counted from here
    // and read from the back.
    const auto before = box.segmentBackgrounds().size();
    box.placeSegments (600, 292, { { &a, 76 }, { &b, 70 } });
    ASSERT_EQ (box.segmentBackgrounds().size(), before + 1);
    // The first button starts 2 pixels in, at 602, and the second 2 pixels after its end: 602 + 76
    // + 2 = 680. The background closes 2 pixels after that one, at 680 + 70 + 2 = 752, which makes
    // it 152 wide; its height is 22 + 2 + 2 = 26.
    EXPECT_EQ (box.segmentBackgrounds().back(), juce::Rectangle<int> (600, 292, 152, 26));
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (602, 294, 76, 22));
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (680, 294, 70, 22));
}

TEST_F (Export, numberFieldsTakeOneNumberWithinTheirRange)
{
    struct Case
    {
        bool level;
        const char* text;
        double stored;
        const char* shown;
    };
    // The pre-roll is held within 0 to 600 and the level within -60 to 0, and a comma counts as
    // the decimal point. Text that is not exactly one number, such as "1.2.3" or "+-5", is
    // refused: the stored 7 or -7 stays and the field shows it again.
    const Case cases[] = { { false, "2,5", 2.5, "2.5" }, { false, "-5", 0.0, "0" },     { false, "700", 600.0, "600" },
                           { false, "+-5", 7.0, "7" },   { false, "abc", 7.0, "7" },    { false, "1.2.3", 7.0, "7" },
                           { false, ".", 7.0, "7" },     { true, "-80", -60.0, "-60" }, { true, "3", 0.0, "0" },
                           { true, "+-5", -7.0, "-7" },  { true, "-12,5", -12.5, "-12.5" } };
    vm_app::ExportBox box (*processor);
    for (const auto& c : cases)
    {
        auto& s = processor->editableExportSettings();
        // Both values lie within their ranges and match no accepted case's result, so a refused
        // text can be told from one that was taken.
        s.ltcPreroll = 7.0;
        s.ltcLevel = -7.0;
        auto& field = c.level ? box.levelField() : box.preRollField();
        field.setText (c.text, juce::dontSendNotification);
        box.commitNumberField (field, c.level);
        EXPECT_DOUBLE_EQ (c.level ? s.ltcLevel : s.ltcPreroll, c.stored) << c.text;
        EXPECT_EQ (field.getText(), c.shown) << c.text;
    }
}

TEST_F (Export, theButtonsFollowTheExportFromIdleToDone)
{
    vm_app::ExportBox box (*processor);
    auto& exportButton = childNamed<juce::Button> (box, "Export");
    auto& cancel = childNamed<juce::Button> (box, "Cancel");
    auto& close = childNamed<juce::Button> (box, "Close");
    EXPECT_TRUE (exportButton.isEnabled());
    EXPECT_TRUE (close.isVisible());
    EXPECT_FALSE (cancel.isVisible());

    processor->editableExportSettings().markers = false;
    // The setting was changed directly in the processor, so the box is asked to read it again
    // before its controls are checked.
    box.refresh();
    EXPECT_FALSE (exportButton.isEnabled());
    EXPECT_EQ (box.fileListText(), "Nothing is chosen: tick at least one of them.");
    processor->editableExportSettings().markers = true;
    processor->editableExportSettings().click = true;

    processor->startExport (false);
    box.refresh();
    EXPECT_EQ (exportButton.getButtonText(), "Writing...");
    EXPECT_FALSE (exportButton.isEnabled());
    EXPECT_TRUE (cancel.isVisible());
    EXPECT_TRUE (cancel.isEnabled());
    EXPECT_FALSE (close.isVisible());
    EXPECT_FALSE (box.progressBar().isEmpty());

    // Cancelling is only a request: the export counts as running until its job ends. Until then
    // the box says so and turns Cancel off, so it cannot be pressed twice; Close returns after the
    // wait below.
    processor->cancelExport();
    box.refresh();
    EXPECT_EQ (box.statusText(), "Cancelling ...");
    EXPECT_FALSE (cancel.isEnabled());

    pump_until ([this] { return ! processor->exportState().running; }, exportRounds);
    box.refresh();
    EXPECT_EQ (exportButton.getButtonText(), "Export");
    EXPECT_TRUE (close.isVisible());
    EXPECT_FALSE (cancel.isVisible());
    // Compared with the processor's own summary and not with a fixed sentence, so the check does
    // not depend on how far the job came before the cancel reached it.
    EXPECT_EQ (box.statusText(), processor->exportState().summary);
    EXPECT_TRUE (box.progressBar().isEmpty());
}

TEST_F (Export, inTheEditorsPlaceTheBoxWritesFilesThatOtherReadersAccept)
{
    // Declared before box, and window after it. Destruction runs the other way round, so the
    // window goes first and the box leaves its parent while that still exists.
    juce::Component parent;
    vm_app::ExportBox box (*processor);
    const velmora::test::LookOn look (box);
    parent.addAndMakeVisible (box);
    velmora::test::WindowFixture window (parent, 1320, 760);
    box.layout(); // as the editor does when it is laid out
    EXPECT_EQ (box.getWidth(), 952);
    // The middle of the 1320 x 760 parent.
    EXPECT_EQ (box.getBounds().getCentre(), juce::Point<int> (660, 380));

    auto& regions = childNamed<juce::Component> (box, "with the sections as regions");
    // triggerClick only posts the click as a message, so the box changes during the pump that
    // follows and not on this line.
    childNamed<juce::Button> (box, "Plain cue list CSV").triggerClick();
    velmora::test::WindowFixture::pump (30);
    auto& semicolons = childNamed<juce::Component> (box, "semicolons and decimal commas");
    EXPECT_FALSE (regions.isVisible());
    EXPECT_TRUE (semicolons.isVisible());
    // The options of the two CSV kinds share one place in the box, so only those of the chosen
    // kind may be visible.
    EXPECT_EQ (semicolons.getBounds(), regions.getBounds());
    childNamed<juce::Button> (box, "REAPER marker CSV").triggerClick();

    // These five join the REAPER markers, which are ticked from the start, and so make up the six
    // files counted below.
    for (const auto* kind : { "Bars and sections  (REAPER marker CSV)", "Hits as detected", "Tempo map  (MIDI file)",
                              "Timecode (LTC) WAV", "Click track WAV" })
        childNamed<juce::Button> (box, kind).triggerClick();
    velmora::test::WindowFixture::pump (30);

    childNamed<juce::Button> (box, "Export").triggerClick();
    velmora::test::WindowFixture::pump (30);
    pump_until ([this] { return ! processor->exportState().running; }, exportRounds);
    box.refresh();
    auto image = window.snapshot();
    velmora::test::keepSnapshot (image, "export_box_done");
    // statusBounds() is relative to the box, while the snapshot shows the whole parent, so the
    // area is moved by the box's position.
    const auto status = box.statusBounds() + box.getPosition();
    EXPECT_GT (velmora::test::countNear (image, status, juce::Colour (0xff3fc39cu), 2), 20) << "the result in green";
    ASSERT_FALSE (processor->exportState().problem) << processor->exportState().summary;
    EXPECT_EQ (processor->exportState().written.size(), 6u) << juce::StringArray (box.fileListText()).joinIntoString ("");

    ASSERT_NO_FATAL_FAILURE (velmora::test::expectOtherReadersAccept (folder.path()));

    childNamed<juce::Button> (box, "Export").triggerClick();
    velmora::test::WindowFixture::pump (30);
    pump_until ([this] { return ! processor->exportState().running; }, exportRounds);
    EXPECT_TRUE (processor->exportState().replaceQuestion) << "the files are there already";

    // With 260 pixels less in height, the layout has to shorten the box's notes, here to a single
    // line.
    parent.setSize (1320, 500);
    box.layout();
    EXPECT_EQ (box.noteLinesShown(), 1);
}

TEST_F (Export, theReaperButtonsStayHiddenOutsideReaper)
{
    // The buttons are children of the box even outside REAPER and are merely hidden, so childNamed
    // can still find them.
    vm_app::ExportBox box (*processor);
    EXPECT_FALSE (childNamed<juce::Component> (box, "Apply to REAPER project").isVisible());
    EXPECT_FALSE (childNamed<juce::Component> (box, "Check REAPER's grid").isVisible());
}

} // namespace
