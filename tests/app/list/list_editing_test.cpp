/*
 * Drives in-place editing in the marker list through a real window and checks the result in the
 * editor model and the undo history. Most tests go through typeInto, which double-clicks a cell,
 * fills the field and presses Return; others call the panel directly. The count of undo steps is
 * the main measure: an accepted change adds one, and a refused, unchanged or cancelled edit adds
 * none. Rows count from 0 while marker ids start at 1, so row 3 is the marker with id 4.
 */
#include "tests/app/list/list_song.h"
#include "tests/support/undo_steps.h"

#include "core/editor/editor_model.h"
#include "core/markerlist/marker_list_model.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::ListWindow;
using velmora::test::undo_steps;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;
using Panel = vm_app::MarkerListPanel;

// Returns -1.0 when no marker has the id. The delete test relies on this, since real markers do
// not lie before 0.
double markerTime (vm_app::Processor& processor, std::int64_t id)
{
    for (const auto& m : processor.editorModel().markers)
        if (m.id == id)
            return m.t;
    return -1.0;
}

/** Double-clicks the cell, types text and presses Return (with Shift when asked). */
void typeInto (ListWindow& w, int row, Panel::Column column, const juce::String& text, bool shift = false)
{
    WindowDriver driver (w.panel);
    WindowFixture::pump (450); // clicks of an earlier edit do not count with these
    driver.doubleClick (w.cellCentre (row, column));
    WindowFixture::pump (30);
    // A failed ASSERT leaves only this helper; the calling test carries on with its own checks.
    ASSERT_TRUE (w.panel.isEditing());
    auto& field = w.panel.cellEditorField();
    // Empty text means "leave the field as it opened", which is how a test presses Return on an
    // unchanged cell.
    if (text.isNotEmpty())
        field.setText (text, true);
    // The key press goes to the component with the focus, so without it Return would not reach the
    // field.
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    driver.key (juce::KeyPress (juce::KeyPress::returnKey, shift ? juce::ModifierKeys::shiftModifier : 0, 0));
    WindowFixture::pump (30);
}

TEST (ListEditing, ATypedTimeMovesTheMarkerInOneStep)
{
    ListWindow w;
    typeInto (w, 3, Panel::time, "0:10.5");
    EXPECT_FALSE (w.panel.isEditing());
    EXPECT_DOUBLE_EQ (markerTime (*w.processor, 4), 10.5);
    EXPECT_EQ (undo_steps (*w.processor), 1);
}

TEST (ListEditing, AnUnreadableTimeIsRefusedInTheStatusLine)
{
    ListWindow w;
    typeInto (w, 3, Panel::time, "abc");
    // 12.25 s is where the song puts this marker, so the refused text has changed nothing.
    EXPECT_DOUBLE_EQ (markerTime (*w.processor, 4), 12.25);
    EXPECT_EQ (w.processor->statusLine(),
               "'abc' is not a time. Type seconds (83.5), minutes and seconds (1:23.5) or timecode (00:01:23:15).");
    EXPECT_EQ (undo_steps (*w.processor), 0);
}

TEST (ListEditing, ReturnWithTheTextUnchangedDoesNothingShiftReturnSnaps)
{
    ListWindow w;
    auto& editor = w.processor->editorModel();
    editor.snapMode = 1;         // beats
    editor.widthPixels = 100.0;  // a snap radius of a tenth of the window
    const auto snapped = editor.snap (12.25, false);
    // If nothing were in snapping range, the Shift+Return below would prove nothing.
    ASSERT_TRUE (snapped.found) << editor.visibleSeconds;
    // Stab at 12.25 s lies between the beats at 12.0 and 12.5.
    typeInto (w, 3, Panel::time, {});
    EXPECT_EQ (undo_steps (*w.processor), 0);
    typeInto (w, 3, Panel::time, {}, true);
    const double t = markerTime (*w.processor, 4);
    // 12.25 is exactly halfway between the two beats, so either neighbour is a correct result.
    EXPECT_TRUE (t == 12.0 || t == 12.5) << t;
    EXPECT_EQ (undo_steps (*w.processor), 1);
}

TEST (ListEditing, NamesAndNotesBecomeOneStepEachAndTheSameNameNone)
{
    ListWindow w;
    // The first marker already has this name, so committing it again must not add an undo step.
    typeInto (w, 0, Panel::name, "Intro");
    EXPECT_EQ (undo_steps (*w.processor), 0);
    typeInto (w, 0, Panel::name, "Opening");
    typeInto (w, 0, Panel::note, "lights up");
    EXPECT_EQ (undo_steps (*w.processor), 2);
    EXPECT_EQ (w.processor->editorModel().markers.front().name, "Opening");
}

TEST (ListEditing, DoubleClicksEditTheNameUnlessOnTimeTimecodeOrNote)
{
    ListWindow w;
    // Each pair is the column clicked and the column whose field should open. Cells that can't be
    // typed into lead to the name instead.
    const std::pair<Panel::Column, Panel::Column> cases[] = {
        { Panel::number, Panel::name }, { Panel::section, Panel::name }, { Panel::colour, Panel::name },
        { Panel::barBeat, Panel::name }, { Panel::time, Panel::time }, { Panel::timecode, Panel::timecode },
        { Panel::note, Panel::note },
    };
    for (const auto& [clicked, edited] : cases)
    {
        // The last argument is the click count, so this stands for a double-click without waiting
        // for real mouse timing.
        w.panel.clickAt (w.cellCentre (1, clicked).toInt(), {}, 2);
        ASSERT_TRUE (w.panel.isEditing()) << clicked;
        // The field's left edge tells which column it was opened over.
        EXPECT_EQ (w.panel.cellEditorField().getBounds().getX(), w.panel.cellBounds (1, edited).getX()) << clicked;
        w.panel.cancelEdit();
    }
    // Only a double-click falls back to the name; asking directly for a column that can't be
    // edited opens nothing.
    w.panel.beginEdit (1, Panel::section);
    EXPECT_FALSE (w.panel.isEditing());
}

TEST (ListEditing, DeleteRemovesTheTickedMarkersInOneStep)
{
    ListWindow w;
    // A single click ticks the row, and Delete acts on the ticked rows.
    w.panel.clickAt (w.cellCentre (3, Panel::name).toInt(), {}, 1);
    EXPECT_TRUE (w.panel.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_LT (markerTime (*w.processor, 4), 0.0);
    EXPECT_EQ (undo_steps (*w.processor), 1);
    EXPECT_EQ (w.processor->editorModel().markers.size(), 33u);
}

TEST (ListEditing, AnEditOpenWhenAnotherSongComesInIsCancelled)
{
    ListWindow w;
    w.panel.beginEdit (3, Panel::name);
    ASSERT_TRUE (w.panel.isEditing());
    // The text is changed but not committed, so there is a pending edit that could be lost or
    // wrongly applied.
    w.panel.cellEditorField().setText ("Renamed", false);
    // The same song again: a marker with the edited id is there, but it is another song's.
    w.processor->songLoaded (velmora::test::list_song(), false);
    w.panel.refresh();
    EXPECT_FALSE (w.panel.isEditing());
    // A late commit, after the edit was cancelled, must not write the old text into the new song.
    w.panel.commitEdit (false);
    EXPECT_EQ (undo_steps (*w.processor), 0);
    for (const auto& m : w.processor->editorModel().markers)
        EXPECT_NE (m.name, "Renamed");
}

} // namespace
