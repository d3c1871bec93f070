// The timeline's companions as the editor places them: the track strip and hits header beside
// and over the timeline, the docked marker list under it and the show view over everything,
// driven through the editor's window peer at 1320 x 760.

#include "app/list/MarkerListPanel.h"
#include "app/show/ShowView.h"
#include "app/timeline/HitsHeader.h"
#include "app/timeline/TimelineView.h"
#include "app/timeline/TrackStrip.h"
#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/list/list_song.h"
#include "tests/app/show/show_song.h"
#include "tests/support/undo_steps.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::countNear;
using velmora::test::EditorUnderTest;
using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::undo_steps;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;
using Panel = vm_app::MarkerListPanel;
using Wrapper = juce::AudioProcessor::WrapperType;

/** The standalone editor in a window of 1320 x 760 with a song open over 0..16 s: the list
    song (the timeline song and 30 more markers), or the one whose hits fall in salience. */
struct EditorWindow
{
    // The song, the list and the visible span are all set before the window opens, so the first
    // paint already shows the state under test. Only then is the editor settled once.
    explicit EditorWindow (bool listShown, bool fallingHits = false)
    {
        // The controls handed over hold the address of this object's member, so an EditorWindow
        // must not be copied or moved while its editor lives.
        t.editor->setWindowControls (controls.controls());
        // Reports every key as up, so a key held on the real keyboard cannot change the outcome.
        t.editor->keyStateQuery = [] (int) { return false; };
        t.processor->prepareToPlay (48000.0, 512); // the player keeps a playhead only at a rate
        t.processor->songLoaded (fallingHits ? velmora::test::strip_song (false) : velmora::test::list_song(), false);
        t.processor->setListShown (listShown);
        velmora::test::show_first_half (*t.processor);
        fixture = std::make_unique<WindowFixture> (*t.editor, 1320, 760);
        settle();
    }

    // Brings the editor up to date without waiting for its timer: refresh() takes over the
    // processor's state, repaint() marks the whole editor and the pump lets the window paint.
    // Paint counts and pixels are only current after that.
    void settle()
    {
        t.editor->refresh();
        t.editor->repaint();
        WindowFixture::pump (80);
    }

    // Keeps a copy of the snapshot under the name, for looking at after a failure, and returns the
    // image for the pixel checks.
    [[nodiscard]] juce::Image shot (const juce::String& name) const
    {
        const auto image = fixture->snapshot();
        velmora::test::keepSnapshot (image, name);
        return image;
    }

    vm_app::EditorComponent& editor() { return *t.editor; }
    // Declared before the editor's owner and so destroyed after it; the editor's window controls
    // point into it until the end.
    velmora::test::FrameControls controls;
    EditorUnderTest t { Wrapper::wrapperType_Standalone };
    std::unique_ptr<WindowFixture> fixture;
};

TEST (EditorViews, TheStripAndHeaderLieBesideAndOverTheTimeline)
{
    EditorWindow w (false);
    auto& e = w.editor();
    const auto& r = e.regions();
    EXPECT_EQ (e.trackStrip().getBounds(), r.trackStrip);
    const auto band = e.timeline().rowLayout().hitsHeader;
    ASSERT_FALSE (band.isEmpty());
    EXPECT_TRUE (e.hitsHeader().isVisible());
    // rowLayout() counts from the timeline's own corner and regions() from the editor's. Adding
    // the timeline's position turns one into the other, here and in the cases below.
    EXPECT_EQ (e.hitsHeader().getBounds(), band + r.timeline.getPosition());
    EXPECT_EQ (r.hitsHeader, e.hitsHeader().getBounds());
    EXPECT_EQ (r.lanesBlock, e.timeline().rowLayout().gap + r.timeline.getPosition());
    EXPECT_TRUE (e.laneDivider().isVisible());
    // The picture is only kept, not examined; the cast drops a result that is marked nodiscard.
    static_cast<void> (w.shot ("editor views"));
}

TEST (EditorViews, ClickingTheSnareRowInTheStripHidesItsLane)
{
    EditorWindow w (false);
    auto& e = w.editor();
    const auto timeline = e.regions().timeline;
    const auto strip = e.regions().trackStrip;
    const auto layout = e.timeline().rowLayout();
    // The lanes are the kick at index 0 and the snare at index 1. The check also guards the access
    // to lanes[1].
    ASSERT_EQ (layout.lanes.size(), 2u);
    const auto snare = layout.lanes[1].area + timeline.getPosition();
    // The x lies in the strip but the y comes from the timeline's lane, so the click lands on the
    // snare only if the strip's rows line up with the lanes beside them.
    WindowDriver (e).click ({ static_cast<float> (strip.getX() + 60), static_cast<float> (snare.getCentreY()) });
    WindowFixture::pump (120); // the editor's own refresh repaints what changed
    EXPECT_FALSE (w.t.processor->editorModel().lane_shown (1));

    const auto image = w.shot ("editor strip snare hidden");
    EXPECT_EQ (hexOf (pixelAt (image, strip.getX() + 40, snare.getBottom() - 2)), hexOf (juce::Colour (0xff15171cu)))
        << "the strip's lane row";
    // The eye's place counts from the strip's corner, so the strip's position is added before
    // looking into the editor's picture.
    const auto eye = e.trackStrip().laneRows()[1].eye + strip.getPosition();
    EXPECT_GT (countNear (image, eye, juce::Colour (0xff5d6370u), 12), 4) << "the struck-through eye";
    EXPECT_GT (countNear (image, snare.withLeft (timeline.getX() + 2), juce::Colour (0xff3a404bu), 12), 0)
        << "the snare's hits greyed";
    EXPECT_EQ (e.timeline().paintCounts().hits, 4) << "the kick's hits alone";
    EXPECT_TRUE (e.hitsHeader().summaryText().endsWith (" of 4 found")) << e.hitsHeader().summaryText();
}

TEST (EditorViews, TheHeaderSliderDraggedToItsEndShowsMoreHits)
{
    // This song's hits fall in salience, so a higher sensitivity lets more of them through and the
    // number of painted hits can show it.
    EditorWindow w (false, true);
    auto& e = w.editor();
    w.t.processor->setSensitivity (0.6);
    // The count taken next is that of the last paint, so the new sensitivity has to be painted
    // first.
    w.settle();
    const int before = e.timeline().paintCounts().hits;
    const auto slider = e.hitsHeader().sensitivitySlider().getBounds() + e.hitsHeader().getPosition();
    // The drag ends 30 pixels past the slider's right edge, so the value must stop at 100 however
    // the thumb is placed inside the slider.
    WindowDriver (e).drag (slider.getCentre().toFloat(),
                           { static_cast<float> (slider.getRight() + 30), static_cast<float> (slider.getCentreY()) });
    WindowFixture::pump (120);
    EXPECT_EQ (e.hitsHeader().valueText(), "100");
    EXPECT_GT (e.timeline().paintCounts().hits, before);
}


TEST (EditorViews, TheLanesDividerTurnsADragIntoTheTimelinesLaneHeight)
{
    EditorWindow w (false);
    auto& e = w.editor();
    const auto space = e.timeline().laneSpace();
    ASSERT_GT (space.rows, 0);
    const auto divider = e.laneDivider().getBounds().getCentre().toFloat();
    WindowDriver (e).drag (divider, divider - juce::Point<float> (0.0f, 40.0f));
    WindowFixture::pump (60);
    // Dragging the divider up by 40 pixels adds them to the space the lanes use, and the sum is
    // shared out in whole pixels. With 2 rows using 60, for example, each would become 50 high.
    const int expected = (space.used + 40) / space.rows;
    EXPECT_EQ (w.t.processor->uiLayout().laneHeight, expected);
    EXPECT_EQ (e.timeline().rowLayout().lanes.front().area.getHeight(), expected);
    // The divider starts 4 pixels above the block of lanes, so it has to move up with the block
    // once the lanes have grown.
    EXPECT_EQ (e.laneDivider().getY(), e.regions().lanesBlock.getY() - 4) << "the divider follows the lanes";
}

TEST (EditorViews, F2RenamesTheSelectedMarkerOnTheTimeline)
{
    EditorWindow w (false);
    auto& e = w.editor();
    w.t.processor->selectMarkers ({ 2 }, std::nullopt);
    // The key goes in through the window, so the editor needs the keyboard focus before F2 can
    // reach it.
    e.grabKeyboardFocus();
    EXPECT_TRUE (WindowDriver (e).key (juce::KeyPress (juce::KeyPress::F2Key)));
    EXPECT_TRUE (e.timeline().renameEditor().isVisible());
    EXPECT_EQ (e.timeline().renameEditor().getText(), "Verse");
}

//==================================================================================================
TEST (EditorViews, ShowModeCoversTheEditorAndF11AndEscapeReachTheWindow)
{
    EditorWindow w (false);
    auto& e = w.editor();
    auto& processor = *w.t.processor;
    processor.setPlayhead (5.05);
    e.grabKeyboardFocus();
    WindowDriver driver (e);
    EXPECT_TRUE (driver.key (juce::KeyPress ('f', juce::ModifierKeys::shiftModifier, 'F')));
    WindowFixture::pump (120);
    // What follows reads the show view, so the case stops here if show mode did not open.
    ASSERT_TRUE (e.isShowMode());
    auto& show = e.showView();
    EXPECT_EQ (show.getBounds(), e.getLocalBounds());
    EXPECT_EQ (show.counterText(), "3.3");

    const auto image = w.shot ("editor show mode");
    const auto centres = velmora::test::dotCentres (show);
    ASSERT_EQ (centres.size(), 4u);
    // The counter reads 3.3, the third beat of bar 3, so the lit dot is the one at index 2 of the
    // bar's four. The other three only have to be brighter than the given dark colour.
    EXPECT_EQ (hexOf (pixelAt (image, centres[2].x, centres[2].y)), hexOf (juce::Colour (0xff8c9effu))) << "the current beat";
    for (const std::size_t i : { 0u, 1u, 3u })
        EXPECT_GT (pixelAt (image, centres[i].x, centres[i].y).getBrightness(), juce::Colour (0xff2e333du).getBrightness())
            << "dot " << i;
    const auto [knob, diameter] = velmora::test::knobOf (show, 5.05, 32.0);
    EXPECT_EQ (hexOf (pixelAt (image, knob.x, knob.y)), hexOf (juce::Colour (0xffeef0f4u)));
    const auto countdown = show.areas().countdownRow.getSmallestIntegerContainer();
    EXPECT_GT (countNear (image, countdown, juce::Colour (0xffe3e6ecu), 8), 50) << "the countdown's digits";

    // The title band is the window's caption, beside the view's own buttons and the window's.
    EXPECT_EQ (e.hitTestCaption ({ 400.0f, 20.0f }), 1);
    // 20 pixels from the right edge lies on the close button, which answers 4, while the free part
    // of the band answers 1. An answer of 0 means that the point belongs to neither, as it does
    // for both points in full screen.
    EXPECT_EQ (e.hitTestCaption ({ static_cast<float> (e.getWidth() - 20), 20.0f }), 4) << "the window's close button";

    EXPECT_TRUE (driver.key (juce::KeyPress (juce::KeyPress::F11Key)));
    WindowFixture::pump (60);
    EXPECT_EQ (w.controls.fullScreenCalls, 1);
    EXPECT_TRUE (w.controls.fullScreen);
    EXPECT_EQ (e.hitTestCaption ({ 400.0f, 20.0f }), 0) << "no caption while full screen";
    EXPECT_EQ (e.hitTestCaption ({ static_cast<float> (e.getWidth() - 20), 20.0f }), 0) << "the window's buttons hidden";

    EXPECT_TRUE (driver.key (juce::KeyPress (juce::KeyPress::escapeKey)));
    WindowFixture::pump (60);
    EXPECT_FALSE (processor.showMode());
    EXPECT_FALSE (e.isShowMode());
    EXPECT_FALSE (w.controls.fullScreen) << "full screen is left first";
    // With full screen left, the same point is the close button again.
    EXPECT_EQ (e.hitTestCaption ({ static_cast<float> (e.getWidth() - 20), 20.0f }), 4);
}

//==================================================================================================
TEST (EditorViews, TheDockedListSelectsOnTheTimelineAndTakesDown)
{
    EditorWindow w (true);
    auto& e = w.editor();
    auto& list = e.markerListPanel();
    ASSERT_TRUE (list.isVisible());
    EXPECT_EQ (list.getBounds(), e.regions().list);
    EXPECT_TRUE (e.markerListDivider().isVisible());

    const auto& model = w.t.processor->editorModel();
    const auto timeline = e.regions().timeline;
    const auto markers = e.timeline().rowLayout().markers + timeline.getPosition();
    // The marker's time is turned into an x of the timeline and then of the editor. The strip
    // tested from there is one pixel high and 40 wide, just inside the top of the flag.
    const int flagX = timeline.getX() + juce::roundToInt (model.x_of_time (12.25));
    const juce::Rectangle<int> outlineTop (flagX + 2, markers.getY() + 2, 40, 1);
    const juce::Colour outline (0xffd0d3d9u); // the text colour at 0.9 over the band
    // Some pixels may be near the outline's colour before anything is selected. Counting them
    // first lets the later check ask for more than 30 new ones out of 40, which only a line along
    // the strip can give.
    const int before = countNear (w.shot ("editor list before"), outlineTop, outline, 24);

    // Rows count from 0, so row 2 is the third marker, Chorus. The cell's place counts from the
    // list's corner, and the click goes to the editor, so the list's position is added.
    const auto cell = list.cellBounds (2, Panel::name).getCentre() + list.getPosition();
    WindowDriver (e).click (cell.toFloat());
    WindowFixture::pump (120);
    ASSERT_EQ (model.selectedIds, std::vector<std::int64_t> { 3 }) << "Chorus";
    // Selecting in the list also moves the playhead to the marker's time.
    EXPECT_DOUBLE_EQ (model.playhead, 12.25);
    const auto image = w.shot ("editor list chorus");
    EXPECT_GT (countNear (image, outlineTop, outline, 24), before + 30) << "the flag's outline on the timeline";
    const int y = list.getY() + list.cellBounds (2, Panel::number).getCentreY();
    for (const int x : { 1, 2 })
        EXPECT_EQ (hexOf (pixelAt (image, list.getX() + x, y)), hexOf (juce::Colour (0xff8c9effu))) << "the bar at x " << x;
    // The row's own background is read at x 600 and 8 pixels above its middle, to stay off the
    // text. One step of tolerance allows for blending.
    EXPECT_TRUE (velmora::test::isNear (pixelAt (image, list.getX() + 600, y - 8), juce::Colour (0xff252a38u), 1))
        << hexOf (pixelAt (image, list.getX() + 600, y - 8));

    // The key goes to the editor and not to the list. It still moves the row because the click
    // before it gave the list the keys.
    EXPECT_TRUE (WindowDriver (e).key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (model.selectedIds, std::vector<std::int64_t> { 4 }) << "Down ticks the next row, Stab";
    EXPECT_TRUE (w.t.processor->listHasFocus());
}


// A plug-in's editor sits in the host's window, so show mode may offer neither full screen nor a
// caption to drag by. The keys are passed straight to keyPressed() here, as no window is opened.
TEST (EditorViews, ThePlugInsShowViewOffersNoFullScreenAndNoCaption)
{
    EditorUnderTest t (Wrapper::wrapperType_VST3);
    t.processor->songLoaded (velmora::test::timeline_song(), false);
    t.editor->refresh();
    EXPECT_TRUE (t.editor->keyPressed (juce::KeyPress ('f', juce::ModifierKeys::shiftModifier, 'F')));
    ASSERT_TRUE (t.editor->isShowMode());
    auto& show = t.editor->showView();
    EXPECT_FALSE (velmora::test::childNamed<juce::Component> (show, "Full screen").isVisible());
    EXPECT_TRUE (show.isCaptionPoint ({ show.getWidth() - 320, 20 })) << "no room kept for window buttons";
    EXPECT_EQ (t.editor->hitTestCaption ({ 400.0f, 20.0f }), 0);
    // An unused key must come back as not handled, so that it can go on to the host; Escape after
    // it is handled and leaves show mode.
    EXPECT_FALSE (t.editor->keyPressed (juce::KeyPress (juce::KeyPress::F12Key)));
    EXPECT_TRUE (t.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (t.editor->isShowMode());
}


TEST (EditorViews, TheFloatingListTakesDownThroughItsWindow)
{
    EditorWindow w (true);
    auto& e = w.editor();
    w.t.processor->setListFloating (true);
    // Moves the list into its window at once instead of leaving it to a later refresh; the pump
    // then lets that window appear before it is clicked.
    e.syncListWindow();
    WindowFixture::pump (120);
    ASSERT_NE (e.floatingListWindow(), nullptr);
    auto& list = e.markerListPanel();
    // The list now lies in a window of its own, so the driver works on the list and cell places
    // are used as they are, without adding the list's position in the editor.
    WindowDriver driver (list);
    driver.click (list.cellBounds (2, Panel::name).getCentre().toFloat());
    WindowFixture::pump (60);
    const auto& model = w.t.processor->editorModel();
    ASSERT_EQ (model.selectedIds, std::vector<std::int64_t> { 3 });
    EXPECT_TRUE (driver.key (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (model.selectedIds, std::vector<std::int64_t> { 4 }) << "the window hands Down to the editor, which gives it the list";
}

/** Opens row 3's time cell by a double click through the editor's peer; when text is given,
    types it into the cell and presses Return. False when no cell editor opened. */
bool editRowThreeTime (vm_app::EditorComponent& e, const juce::String& text)
{
    auto& list = e.markerListPanel();
    WindowDriver driver (e);
    driver.doubleClick ((list.cellBounds (3, Panel::time).getCentre() + list.getPosition()).toFloat());
    WindowFixture::pump (60);
    // Leaves before any key is sent, since without an open cell the typed characters would reach
    // the editor as its own shortcuts.
    if (! list.isEditing())
        return false;
    // Empty text means that the cell is to stay open; the caller then ends the edit in its own
    // way.
    if (text.isEmpty())
        return true;
    // The field opens with the old time in it, so everything is selected and the first character
    // typed replaces it.
    list.cellEditorField().selectAll();
    for (const auto c : text)
        driver.key (juce::KeyPress (static_cast<int> (c), {}, c));
    driver.key (juce::KeyPress (juce::KeyPress::returnKey));
    WindowFixture::pump (120);
    return true;
}

// One edit is accepted and three more change nothing: a text that is no time, an Escape, and
// hiding the list with the cell still open. The count of undo steps rises by one for the first and
// must stay there through the rest.
TEST (EditorViews, ATimeTypedInTheDockedListMovesItsMarkerOrIsRefusedOnTheNoticeLine)
{
    EditorWindow w (true);
    auto& e = w.editor();
    auto& list = e.markerListPanel();
    const int steps = undo_steps (*w.t.processor);

    ASSERT_TRUE (editRowThreeTime (e, "0:10.5"));
    EXPECT_FALSE (list.isEditing());
    EXPECT_EQ (undo_steps (*w.t.processor), steps + 1) << "one MoveMarker";
    const auto& cues = w.t.processor->currentSong().first->map->cues;
    // The marker is looked up by its id, because its new time changes its place in the list.
    const auto stab = std::find_if (cues.begin(), cues.end(), [] (const auto& c) { return c.id == 4; });
    ASSERT_NE (stab, cues.end());
    EXPECT_DOUBLE_EQ (stab->t, 10.5);

    // Stab now sorts before Chorus: row 3 is Chorus's.
    ASSERT_TRUE (editRowThreeTime (e, "abc"));
    EXPECT_TRUE (e.noticeText().startsWith ("'abc' is not a time.")) << e.noticeText();
    EXPECT_TRUE (e.noticeIsError());

    ASSERT_TRUE (editRowThreeTime (e, {}));
    EXPECT_TRUE (WindowDriver (e).key (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (list.isEditing()) << "Escape closes the cell without a change";
    EXPECT_EQ (undo_steps (*w.t.processor), steps + 1);

    ASSERT_TRUE (editRowThreeTime (e, {}));
    // The time is a valid one, so hiding the list would move the marker if it took the edit over
    // instead of dropping it.
    list.cellEditorField().setText ("0:11", false);
    EXPECT_TRUE (WindowDriver (e).key (juce::KeyPress ('l', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (list.isVisible());
    EXPECT_FALSE (list.isEditing());
    EXPECT_EQ (undo_steps (*w.t.processor), steps + 1) << "hiding the list cancels its edit";
    EXPECT_FALSE (e.markerListDivider().isVisible());
}

TEST (EditorViews, ARightPressTicksTheRowAloneAndDeleteGoesToTheList)
{
    EditorWindow w (true);
    auto& e = w.editor();
    auto& list = e.markerListPanel();
    WindowDriver driver (e);
    const int steps = undo_steps (*w.t.processor);
    // Ticks the first row, so that the right press on row 4 has a tick to replace; otherwise a
    // press that merely added its row would pass as well.
    driver.click ((list.cellBounds (0, Panel::name).getCentre() + list.getPosition()).toFloat());
    driver.press ((list.cellBounds (4, Panel::name).getCentre() + list.getPosition()).toFloat(), {}, true);
    driver.release ((list.cellBounds (4, Panel::name).getCentre() + list.getPosition()).toFloat());
    WindowFixture::pump (120);
    EXPECT_EQ (w.t.processor->markerListModel().ticked_count(), 1u);
    EXPECT_EQ (w.t.processor->editorModel().selectedIds, std::vector<std::int64_t> { 101 }) << "Hit 1 alone";
    // The right press opened a menu, which would take the keys that follow. It is closed and the
    // message loop run before Delete is sent.
    juce::PopupMenu::dismissAllActiveMenus();
    WindowFixture::pump (60);

    // The editor itself takes the keyboard focus, while the processor still notes that the list
    // was clicked last. That note decides where Delete goes.
    e.grabKeyboardFocus();
    EXPECT_TRUE (w.t.processor->listHasFocus()) << "a click in the list gives it the keys";
    EXPECT_TRUE (driver.key (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_EQ (undo_steps (*w.t.processor), steps + 1) << "one DeleteMarkers";
    // Hit 1 alone is gone. Had the tick of the first click survived, two markers would have been
    // deleted and 32 be left.
    EXPECT_EQ (w.t.processor->currentSong().first->map->cues.size(), 33u);
}

} // namespace
