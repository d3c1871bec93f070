/*
 * Sends key presses, mouse presses and wheel moves straight to the editor and its speed field,
 * then reads the outcome from the processor, the editor model or the field's callbacks.
 * KeyedEditor holds the state behind most cases: its set of held codes answers the editor's
 * key-state query, so a test can tell a fresh press from an auto-repeat without a real keyboard. A
 * song is loaded and the editor refreshed before a test acts. The returned bool matters as much as
 * the effect, since false leaves the key to whoever comes next, such as a plug-in host.
 */
#include "app/look/IconButton.h"
#include "tests/app/editor/editor_support.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using velmora::test::EditorUnderTest;
using velmora::test::WindowFixture;
using Wrapper = juce::AudioProcessor::WrapperType;

/** An editor over the test song whose key-state query is the set of keys the test holds. */
struct KeyedEditor
{
    explicit KeyedEditor (Wrapper type = Wrapper::wrapperType_Standalone) : t (type)
    {
        t.processor->songLoaded (velmora::test::timeline_song(), false);
        // The lambda keeps a pointer to this object, so a KeyedEditor must stay where it was built
        // and not be copied or moved.
        t.editor->keyStateQuery = [this] (int code) { return held.count (code) != 0; };
        t.editor->refresh();
    }

    /** Holds the key down and presses it, as the first press or an auto-repeat does. */
    bool press (const juce::KeyPress& key, int heldCode)
    {
        // The code goes in before the key is sent, so a query made during keyPressed finds it
        // down. Inserting it again on a repeat changes nothing.
        held.insert (heldCode);
        return t.editor->keyPressed (key);
    }
    void release (int code)
    {
        // Erased before the editor is told, so that when it asks the query the key is already up;
        // in the other order it would still look held.
        held.erase (code);
        t.editor->keyStateChanged (false);
    }
    // Dereferences the current song, so it may be called only while one is loaded.
    [[nodiscard]] std::size_t markers() const { return t.processor->currentSong().first->map->cues.size(); }

    EditorUnderTest t;
    std::set<int> held;
};

const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
const juce::ModifierKeys ctrlShift { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier };

//==================================================================================================
TEST (EditorKeys, AHeldMAddsOneMarkerAndTheNextPressAnother)
{
    KeyedEditor k;
    const auto before = k.markers();
    // Four presses with no release between them stand for one held key: each is used, yet the
    // marker count rises by one.
    for (int repeat = 0; repeat < 4; ++repeat)
        EXPECT_TRUE (k.press (juce::KeyPress ('m'), 'M'));
    EXPECT_EQ (k.markers(), before + 1);
    k.release ('M');
    // Moves the playhead so the second marker is asked for at a time of its own.
    k.t.processor->setPlayhead (3.0);
    EXPECT_TRUE (k.press (juce::KeyPress ('m'), 'M'));
    EXPECT_EQ (k.markers(), before + 2);
}

TEST (EditorKeys, AHeldRightIsOneUndoStepAndLeftAfterItAnother)
{
    KeyedEditor k;
    k.t.processor->editorModel().set_selection ({ 2 });
    const auto right = juce::KeyPress (juce::KeyPress::rightKey);
    const auto left = juce::KeyPress (juce::KeyPress::leftKey);
    for (int repeat = 0; repeat < 5; ++repeat)
        EXPECT_TRUE (k.press (right, juce::KeyPress::rightKey));
    k.release (juce::KeyPress::rightKey);
    EXPECT_TRUE (k.press (left, juce::KeyPress::leftKey));
    auto& processor = *k.t.processor;
    // Five nudges right and one left make six presses but two undo steps, because the release in
    // between ends the first run.
    ASSERT_TRUE (processor.undo());
    ASSERT_TRUE (processor.undo());
    // Two undo steps took every nudge back: the marker is where it was.
    const auto& cues = processor.currentSong().first->map->cues;
    const auto cue = std::find_if (cues.begin(), cues.end(), [] (const auto& c) { return c.id == 2; });
    ASSERT_NE (cue, cues.end());
    EXPECT_DOUBLE_EQ (cue->t, 6.25);
    // An empty label shows that nothing is left to undo, so there were exactly two steps and not
    // more.
    EXPECT_TRUE (processor.editHistory().undo_label().empty());
}

TEST (EditorKeys, ThePlugInLeavesSpaceSaveAndTheSpeedKeysToTheHost)
{
    KeyedEditor k (Wrapper::wrapperType_VST3);
    auto& e = *k.t.editor;
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('s', ctrl, 0)));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('[', {}, '[')));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (']', {}, ']')));

    // The same bracket key is used here, which shows that the refusals above come from the wrapper
    // type and not from an unknown key.
    KeyedEditor standalone;
    EXPECT_TRUE (standalone.t.editor->keyPressed (juce::KeyPress ('[', {}, '[')));
    EXPECT_EQ (standalone.t.processor->playback().requestedSpeed(), 90);
}

TEST (EditorKeys, CtrlBFoldsTheSidePanelAndCtrlShiftBStoresTheFirstSizes)
{
    KeyedEditor k;
    auto& processor = *k.t.processor;
    auto layout = processor.uiLayout();
    // Sizes set by hand give the later reset something to undo.
    layout.sideWidth = 420;
    layout.laneHeight = 30;
    processor.setLayout (layout, false);
    EXPECT_TRUE (k.press (juce::KeyPress ('b', ctrl, 0), 'B'));
    EXPECT_TRUE (processor.uiLayout().sideCollapsed);
    // Both shortcuts share the code B, so it is let go first; otherwise the second would arrive
    // with its key already held, like a repeat.
    k.release ('B');
    EXPECT_TRUE (k.press (juce::KeyPress ('b', ctrlShift, 0), 'B'));
    EXPECT_TRUE (processor.uiLayout() == vm_app::UiLayout {});
}

TEST (EditorKeys, EscapeWithNothingToClearIsNotUsedAndClearsASelectionFirst)
{
    KeyedEditor k;
    auto& e = *k.t.editor;
    auto& model = k.t.processor->editorModel();
    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    EXPECT_FALSE (e.keyPressed (escape));
    // With both a selection and the marker mode set, each Escape undoes one: first the selection,
    // then the mode, and the third press is returned unused.
    model.set_selection ({ 1 });
    model.set_click_adds_markers (true);
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_TRUE (model.selectedIds.empty());
    EXPECT_TRUE (model.clickAddsMarkers);
    EXPECT_TRUE (e.keyPressed (escape));
    EXPECT_FALSE (model.clickAddsMarkers);
    EXPECT_FALSE (e.keyPressed (escape));
}

TEST (EditorKeys, F1ShowsAndHidesTheKeysBoxAndEscapeClosesIt)
{
    KeyedEditor k;
    auto& e = *k.t.editor;
    const auto f1 = juce::KeyPress (juce::KeyPress::F1Key);
    EXPECT_TRUE (e.keyPressed (f1));
    ASSERT_NE (e.keysBoxIfAny(), nullptr);
    EXPECT_TRUE (e.keysBoxIfAny()->isVisible());
    EXPECT_TRUE (e.keyPressed (f1));
    // The box is hidden, not destroyed, so the pointer is still good after closing.
    EXPECT_FALSE (e.keysBoxIfAny()->isVisible());
    EXPECT_TRUE (e.keyPressed (f1));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.keysBoxIfAny()->isVisible());
}

TEST (EditorKeys, ShiftFTurnsShowModeOnAndInItTheStandaloneSwallowsLetters)
{
    KeyedEditor k;
    auto& e = *k.t.editor;
    auto& processor = *k.t.processor;
    const auto before = k.markers();
    EXPECT_TRUE (k.press (juce::KeyPress ('f', juce::ModifierKeys::shiftModifier, 'F'), 'F'));
    EXPECT_TRUE (processor.showMode());
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('x')));
    // Empties the held set so that M does not arrive while F still counts as down.
    k.held.clear();
    // The key is reported as used but adds no marker: show mode swallows it. Home and Escape,
    // below, still act.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('m')));
    EXPECT_EQ (k.markers(), before);
    processor.setPlayhead (5.0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_DOUBLE_EQ (processor.editorModel().playhead, 0.0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (processor.showMode());
}

TEST (SpeedFieldKeys, UpDownAndTheWheelStepAndSpaceGoesOn)
{
    vm_app::SpeedField field;
    int last = 0;
    int spaces = 0;
    field.onSpeed = [&last] (int percent) { last = percent; };
    field.onSpace = [&spaces] { ++spaces; };
    // The values run on from each other: Up gives 101, Shift with Down takes ten off for 91, and
    // the small downward wheel move takes one more for 90.
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (last, 101);
    EXPECT_TRUE (field.keyPressed (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (last, 91);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = -0.2f;
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &field, &field, juce::Time(), {}, juce::Time(), 1, false);
    field.mouseWheelMove (event, wheel);
    EXPECT_EQ (last, 90);
    field.setText ("120");
    // Space reports the typed 120 and calls onSpace, yet returns false.
    EXPECT_FALSE (field.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (last, 120);
    EXPECT_EQ (spaces, 1);
    field.setEnabled (false);
    // The return value is left open; what counts is that neither the key nor the wheel moves a
    // disabled field from 120.
    juce::ignoreUnused (field.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    field.mouseWheelMove (event, wheel);
    EXPECT_EQ (field.percent(), 120);
}

} // namespace

TEST (EditorMouse, APressOnTheReadoutOpensTheTempoMenuOnlyWithASong)
{
    KeyedEditor k;
    WindowFixture window (*k.t.editor, 1320, 760);
    const auto centre = k.t.editor->readout().getBounds().getCentre().toFloat();
    // Calls mouseDown directly, then runs the message loop for a while so that a menu opened
    // asynchronously can appear. dismissAllActiveMenus returns whether one was open and also
    // closes it, so the next press starts with none.
    const auto pressAt = [&] (juce::Point<float> where) {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent press (source, where, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f,
                                      0.0f, k.t.editor.get(), k.t.editor.get(), juce::Time::getCurrentTime(), where,
                                      juce::Time::getCurrentTime(), 1, false);
        k.t.editor->mouseDown (press);
        WindowFixture::pump (100);
        return juce::PopupMenu::dismissAllActiveMenus();
    };
    EXPECT_TRUE (pressAt (centre));
    EXPECT_FALSE (pressAt ({ 2.0f, 2.0f })) << "outside the readout";
    // A null song unloads the current one, and the refresh lets the editor take that in before the
    // same spot is pressed again.
    k.t.processor->songLoaded (nullptr, false);
    k.t.editor->refresh();
    EXPECT_FALSE (pressAt (centre)) << "without a song";
}
