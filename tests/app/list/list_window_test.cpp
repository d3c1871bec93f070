/*
 * Drives the marker list panel and checks what comes back through the processor's models, the
 * first visible row or the drawn pixels. Clicks, keys and wheel moves go into the panel, which
 * changes the selection and ticks the processor holds, so a test acts on one side and reads the
 * other. Selections made directly on the processor are followed by a refresh before the panel is
 * read. Drawing is checked only after the window's messages have been pumped.
 */
#include "tests/app/list/list_song.h"

#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::hexOf;
using velmora::test::ListWindow;
using velmora::test::pixelAt;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;
using Panel = vm_app::MarkerListPanel;

TEST (ListWindow, ClickingANameSelectsItsMarkerAndMovesThePlayhead)
{
    ListWindow w;
    WindowDriver driver (w.panel);
    driver.click (w.cellCentre (2, Panel::name));
    WindowFixture::pump (40);
    // Held by reference through the whole test, so the check after the Down key reads the new
    // selection from the same object.
    const auto& editor = w.processor->editorModel();
    ASSERT_EQ (editor.selectedIds, std::vector<std::int64_t> { 3 }) << "Chorus";
    EXPECT_DOUBLE_EQ (editor.playhead, 12.25);

    w.panel.repaint();
    WindowFixture::pump (40);
    const auto image = w.fixture->snapshot();
    velmora::test::keepSnapshot (image, "list_ticked");
    const int y = w.panel.cellBounds (2, Panel::number).getCentreY();
    EXPECT_EQ (hexOf (pixelAt (image, 1, y)), hexOf (juce::Colour (0xff8c9effu)));
    EXPECT_EQ (hexOf (pixelAt (image, 2, y)), hexOf (juce::Colour (0xff8c9effu)));
    // The accent at alpha 0x17 over the panel; blending rounds the last bit either way.
    EXPECT_TRUE (velmora::test::isNear (pixelAt (image, 600, y - 8), juce::Colour (0xff252a38u), 1))
        << "the ticked row's fill " << hexOf (pixelAt (image, 600, y - 8));
    // 18 pixels below the row's centre is already the next row, which shows that the fill stops at
    // the ticked row.
    EXPECT_FALSE (velmora::test::isNear (pixelAt (image, 600, y + 18), juce::Colour (0xff252a38u), 1)) << "the row below";

    // The editor hands Down to the list while it is shown.
    EXPECT_TRUE (w.panel.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (editor.selectedIds, std::vector<std::int64_t> { 4 }) << "Down ticks the next row, Stab";
    const auto& model = w.processor->markerListModel();
    EXPECT_EQ (model.tickedIds, std::vector<std::int64_t> { 4 });
}

TEST (ListWindow, ARightPressOnAnUntickedRowTicksItAlone)
{
    ListWindow w;
    // The plain click ticks row 0 alone and the ctrl click adds row 1. Asking for the menu of a
    // ticked row keeps both ticks, hence the plural text. Asking for row 3, which is unticked,
    // first makes it the only selected marker (id 4), so the order of these calls matters.
    w.panel.clickAt (w.cellCentre (0, Panel::name).toInt(), {}, 1);
    w.panel.clickAt (w.cellCentre (1, Panel::name).toInt(), juce::ModifierKeys::ctrlModifier, 1);
    ASSERT_EQ (w.processor->markerListModel().ticked_count(), 2u);
    EXPECT_EQ (w.panel.rowMenuItems (1), std::vector<juce::String> { "Delete 2 markers" });
    EXPECT_EQ (w.panel.rowMenuItems (3), std::vector<juce::String> { "Delete" });
    EXPECT_EQ (w.processor->editorModel().selectedIds, std::vector<std::int64_t> { 4 });
    EXPECT_TRUE (w.panel.rowMenuItems (400).empty());
}

TEST (ListWindow, TheWheelAndSelectionKeepTheFirstRowInRange)
{
    ListWindow w;
    const int rows = static_cast<int> (w.processor->markerListModel().visible.size());
    const int v = w.panel.visibleRowCount();
    // Four markers of the timeline song and the 30 added ones.
    ASSERT_EQ (rows, 34);
    w.panel.scrollToRow (rows - 1);
    EXPECT_EQ (w.panel.firstVisibleRow(), rows - v);
    // Marker 2 sits near the top, so centring it would ask for a row before the first, and the
    // result is held at 0.
    w.processor->selectMarkers ({ 2 });
    w.panel.refresh();
    EXPECT_EQ (w.panel.firstVisibleRow(), 0) << "a marker selected elsewhere comes to the middle";
    w.processor->selectMarkers ({ 120 });
    w.panel.refresh();
    // Marker 120 is "Hit 20", far enough from both ends that the centred position needs no
    // clamping: its row less half a page, in whole rows.
    const auto row = *w.processor->markerListModel().row_of (120);
    EXPECT_EQ (w.panel.firstVisibleRow(), static_cast<int> (row) - v / 2);
}

TEST (ListWindow, TheSmallestWheelMoveScrollsOneRowWithinRange)
{
    ListWindow w;
    // Sends one wheel event straight to the panel and returns the row it ends on. The scroll
    // position carries over from call to call, so the expectations below depend on their order.
    const auto wheel = [&w] (float deltaY) {
        juce::MouseWheelDetails details {};
        details.deltaY = deltaY;
        const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 150.0f }, {}, 0.0f, 0.0f, 0.0f,
                                         0.0f, 0.0f, &w.panel, &w.panel, juce::Time::getCurrentTime(), { 100.0f, 150.0f },
                                         juce::Time::getCurrentTime(), 1, false);
        w.panel.mouseWheelMove (e, details);
        return w.panel.firstVisibleRow();
    };
    EXPECT_EQ (wheel (-0.01f), 1) << "towards the user: later rows";
    EXPECT_EQ (wheel (0.01f), 0);
    EXPECT_EQ (wheel (0.01f), 0) << "never above the first row";
    EXPECT_EQ (wheel (-100.0f), 34 - w.panel.visibleRowCount()) << "never past the last page";
    EXPECT_EQ (wheel (0.0f), 34 - w.panel.visibleRowCount());
}

TEST (ListWindow, EmptyTexts)
{
    // No song is opened here, so the panel has no rows and draws its hint where they would start.
    auto processor = velmora::test::make_standalone();
    Panel panel (*processor);
    panel.setSize (1320, 254);
    WindowFixture fixture (panel, 1320, 254);
    const auto image = fixture.snapshot();
    const auto rows = juce::Rectangle<int> (14, panel.rowsTop(), 600, 52);
    EXPECT_GT (velmora::test::countNear (image, rows, juce::Colour (0xff8b92a0u), 40), 20) << "the hint is drawn";
}

} // namespace
