// The whole keyboard of the editor in one place: keys that act once per press, the show mode's
// few keys, Escape's order of what it clears, the Ctrl keys and the common keys, and the held
// keys that make a held arrow one undo step.

#include "app/editor/EditorComponent.h"

#include "app/editor/PromptBox.h"
#include "app/editor/ReadoutBox.h"
#include "app/editor/SettingsBox.h"
#include "app/list/MarkerListPanel.h"
#include "app/look/PopupMenus.h"
#include "app/look/TempoMenu.h"
#include "core/editor/timeline_ticks.h"
#include "core/playback/speed.h"

#include <algorithm>

namespace vm_app
{

namespace
{

/** The key code in upper case when it lies in 1..255; 0 for other keys. */
int letterOf (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Both cases of a letter come out the same, so 'a' (97) gives 65 and callers compare with
    // capitals only. Shift has to be read from the modifiers.
    if (code < 1 || code > 255)
        return 0;
    return static_cast<int> (juce::CharacterFunctions::toUpperCase (static_cast<juce::juce_wchar> (code)));
}

bool isBracketKey (const juce::KeyPress& key, int letter, juce::juce_wchar which)
{
    // The key code or the typed character is enough, so a keyboard layout that reports another
    // code for the key but still types the bracket matches too.
    return letter == static_cast<int> (which) || key.getTextCharacter() == which;
}

bool isSpeedKey (const juce::KeyPress& key, int letter)
{
    return isBracketKey (key, letter, '[') || isBracketKey (key, letter, ']') || isBracketKey (key, letter, '\\');
}

/** The keys that act once per press; 0 for the others, else the code kept while held. */
int oncePerPressCode (const juce::KeyPress& key, int letter)
{
    const auto m = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::F11Key)
        return juce::KeyPress::F11Key;
    if (letter == 0)
        return 0;
    // These letters count as once per press whatever modifiers are down, so plain L and Ctrl+L
    // share the entry 76 in heldKeys.
    if (juce::String ("AELMNSTYZ").containsChar (static_cast<juce::juce_wchar> (letter)))
        return letter;
    const bool ctrl = m.isCtrlDown();
    // These letters count only in the combinations that switch or change something. Without this,
    // holding Shift+F would enter and leave show mode again with every key repeat.
    if ((letter == 'B' && ctrl) || (letter == 'F' && m.isShiftDown() && ! ctrl)
        || ((letter == 'D' || letter == 'H') && ctrl && m.isShiftDown()))
        return letter;
    return 0;
}

} // namespace

bool EditorComponent::isKeyDown (int code) const
{
    // A keyStateQuery that has been set replaces the real keyboard, so the held-key logic can run
    // on given key states.
    return keyStateQuery ? keyStateQuery (code) : juce::KeyPress::isKeyCurrentlyDown (code);
}

bool EditorComponent::updateHeldKeys()
{
    // Walking from the end keeps the index valid, since an erase moves only entries that were
    // already checked. The test before the decrement also lets an empty list end at once with an
    // unsigned index.
    for (auto i = heldKeys.size(); i-- > 0;)
        if (! isKeyDown (heldKeys[i]))
            heldKeys.erase (heldKeys.begin() + static_cast<std::ptrdiff_t> (i));
    // Once the arrow is up, the next press of it counts as a first press again and its nudge is no
    // longer passed as a repeat.
    if (heldArrow != 0 && ! isKeyDown (heldArrow))
        heldArrow = 0;
    return heldArrow != 0;
}

bool EditorComponent::keyStateChanged (bool)
{
    updateHeldKeys();
    // Returning false lets the key state change travel on to parent components; this method only
    // tidies the held keys.
    return false;
}

void EditorComponent::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    auto& model = processor.editorModel();
    // Shift and Ctrl changes arrive here as well, and they must not count as a model change.
    if (modifiers.isAltDown() == model.altHeld)
        return;
    // The tool row reads altHeld for the snap button's caption, so the flag and the change count
    // are set before the refresh.
    model.altHeld = modifiers.isAltDown();
    ++model.changeCount;
    refresh();
}

void EditorComponent::mouseDown (const juce::MouseEvent& event)
{
    if (about->isVisible())
        setAboutShown (false);
    if (keys != nullptr && keys->isVisible())
        showKeys (false);
    // List focus is given up before the editor takes the keyboard, so the following keys reach
    // keyPressed here.
    processor.setListFocus (false);
    grabKeyboardFocus();
    // The show view covers the readout while it is up.
    if (hasSong() && ! processor.showMode() && readoutBox->isVisible()
        && readoutBox->getBounds().contains (event.getEventRelativeTo (this).getPosition()))
        showReadoutMenu();
}

void EditorComponent::showReadoutMenu()
{
    showMenu (*tempoMenu (processor), *this, juce::PopupMenu::Options().withTargetComponent (readoutBox.get()),
              [safe = juce::Component::SafePointer<EditorComponent> (this)] (int item) {
                  if (safe != nullptr && runTempoMenuItem (safe->processor, item))
                      safe->refresh();
              });
}

// True means the key is used up, false lets it travel on, for instance to a plugin host. The order
// decides who gets a key: an open prompt, the repeat filter, show mode, Escape, F1, Space, Ctrl+S,
// and last the plain or the Ctrl keys.
bool EditorComponent::keyPressed (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    const int code = key.getKeyCode();
    const int letter = letterOf (key);
    const bool ctrl = m.isCtrlDown();
    // Ctrl is excluded because Ctrl+F, with or without Shift, belongs to the similar search in
    // ctrlKey.
    const bool shiftF = letter == 'F' && m.isShiftDown() && ! ctrl && ! m.isAltDown();

    if (isPromptShowing())
    {
        // An open prompt swallows every key, even those it has no use for. Return answers only
        // when the question names a default caption. Nothing is added to heldKeys on this path.
        if (code == juce::KeyPress::escapeKey)
            dismissPrompt();
        else if (code == juce::KeyPress::returnKey)
            if (const auto caption = promptBox().question().defaultCaption; caption.isNotEmpty())
                answerPrompt (caption);
        return true;
    }
    // Released keys must be dropped before the lookup below, or a fresh press of a key still
    // listed would be taken for a repeat and swallowed.
    updateHeldKeys();
    if (const int once = oncePerPressCode (key, letter); once != 0)
    {
        // Holding Ctrl+Z stores 90 on the first press and undoes once; the repeats find 90 in the
        // list and end here as used.
        if (std::find (heldKeys.begin(), heldKeys.end(), once) != heldKeys.end())
            return true;
        heldKeys.push_back (once);
    }

    if (processor.showMode())
    {
        if (code == juce::KeyPress::spaceKey && m.isAltDown())
        {
            if (! windowControlsGiven || ! windowControls.showSystemMenu)
                return false;
            windowControls.showSystemMenu();
            return true;
        }
        // Alt combinations and the function keys other than F11 are left unused in show mode, so
        // F1 does not open the key list there.
        if (m.isAltDown() || (code >= juce::KeyPress::F1Key && code <= juce::KeyPress::F10Key)
            || code == juce::KeyPress::F12Key)
            return false;
        if (code == juce::KeyPress::escapeKey || shiftF)
        {
            setShowMode (false);
            refresh();
            return true;
        }
        if (code == juce::KeyPress::F11Key)
        {
            toggleFullScreen();
            return true;
        }
        // These few keys run on into the normal handling below. Mouse buttons are removed from the
        // modifiers first, so Space still works while one is pressed.
        const bool passes = (code == juce::KeyPress::spaceKey && m.withoutMouseButtons() == juce::ModifierKeys())
                            || code == juce::KeyPress::homeKey || isSpeedKey (key, letter);
        // Standalone, other keys are swallowed so they cannot edit behind the show view; in a
        // plugin they are handed back.
        if (! passes)
            return processor.isStandalone();
    }
    else if (shiftF)
    {
        processor.setShowMode (true);
        refresh();
        return true;
    }

    if (code == juce::KeyPress::escapeKey)
        return escapeKey();
    if (code == juce::KeyPress::F1Key)
    {
        // The key list may not exist yet, and a null pointer counts as hidden, so F1 then asks to
        // show it.
        showKeys (keys == nullptr || ! keys->isVisible());
        return true;
    }
    if (code == juce::KeyPress::spaceKey)
    {
        // Without a system menu function, Alt+Space goes on to the play toggle below. Ctrl+Space
        // skips that toggle and ends up in ctrlKey.
        if (m.isAltDown() && windowControlsGiven && windowControls.showSystemMenu)
        {
            windowControls.showSystemMenu();
            return true;
        }
        if (! ctrl)
        {
            // In a plugin Space is returned unused, which leaves starting and stopping to the
            // host.
            if (! processor.isStandalone())
                return false;
            processor.setPlaying (! processor.isPlaying());
            return true;
        }
    }
    if (ctrl && letter == 'S')
    {
        if (! processor.isStandalone())
            return false;
        if (m.isShiftDown())
            saveMapAs (false);
        else
            save();
        return true;
    }
    if (! ctrl)
    {
        auto& model = processor.editorModel();
        // The playhead becomes the start or the end of the time selection. With Alt down these
        // letters go on to commonKey.
        if ((letter == 'I' || letter == 'O') && ! m.isAltDown())
        {
            if (letter == 'I')
                model.set_time_selection_start (model.playhead);
            else
                model.set_time_selection_end (model.playhead);
            processor.tellListeners();
            return true;
        }
        if (isSpeedKey (key, letter))
        {
            if (! processor.isStandalone())
                return false;
            const int now = processor.playback().requestedSpeed();
            // After the two bracket tests only the backslash is left, and it returns the speed to
            // 100.
            if (isBracketKey (key, letter, '['))
                processor.setSpeed (velmora::speed_step_down (now));
            else if (isBracketKey (key, letter, ']'))
                processor.setSpeed (velmora::speed_step_up (now));
            else
                processor.setSpeed (100);
            return true;
        }
        return commonKey (key, letter);
    }
    return ctrlKey (key, letter);
}

bool EditorComponent::escapeKey()
{
    if (about->isVisible())
    {
        setAboutShown (false);
        return true;
    }
    const bool keysShown = keys != nullptr && keys->isVisible();
    // With no box open, each press clears one layer, in the order of the tests below. With markers
    // selected and a time selection set, the first Escape drops the markers and a later one the
    // time selection.
    if (! keysShown && ! settings->isVisible() && ! processor.exportShown() && ! feedbackBox->isVisible())
    {
        auto& model = processor.editorModel();
        if (markerList->isEditing())
        {
            markerList->cancelEdit();
            return true;
        }
        if (model.dragState != 0 || model.timePressing)
        {
            model.cancel_drag();
            return true;
        }
        if (! model.selectedIds.empty())
        {
            model.set_selection ({});
            return true;
        }
        if (model.selectedSection.has_value())
        {
            model.select_section (std::nullopt);
            processor.syncLoop();
            return true;
        }
        if (model.clickAddsMarkers)
        {
            model.set_click_adds_markers (false);
            return true;
        }
        if (processor.playingMatches())
        {
            processor.setPlaying (false);
            return true;
        }
        if (model.timeSelection.has_value())
        {
            model.clear_time_selection();
            return true;
        }
        // Nothing was left to clear, so Escape is returned unused.
        return false;
    }
    // With a box open, one press closes all of them together and leaves selection, drag and
    // playback alone. Focus is handed back last, when they are closed.
    if (keysShown)
        showKeys (false);
    if (settings->isVisible())
        setSettingsShown (false);
    showExport (false);
    showFeedback (false);
    focusBackIfShowing();
    return true;
}

bool EditorComponent::ctrlKey (const juce::KeyPress& key, int letter)
{
    const bool shift = key.getModifiers().isShiftDown();
    switch (letter)
    {
        case 'Z':
            shift ? processor.redo() : processor.undo();
            return true;
        case 'Y':
            processor.redo();
            return true;
        case 'B':
            if (shift)
                resetLayout();
            else
                setSideFolded (! processor.uiLayout().sideCollapsed);
            return true;
        case 'L':
            setListShown (! processor.markerListShown());
            return true;
        case 'D':
        case 'H':
            // Without Shift, Ctrl+D and Ctrl+H leave the switch and are offered to commonKey like
            // an unknown letter.
            if (! shift)
                break;
            processor.changeTempo (letter == 'D' ? 0 : 1);
            return true;
        case 'M':
            // With the side panel folded, Ctrl+M always asks for the auto markers to be shown,
            // even if they are already switched on, as switching them off behind a folded panel
            // would show nothing.
            if (shift)
                suggestCues();
            else
                setAutoMarkersShown (! processor.autoMarkersShown() || processor.uiLayout().sideCollapsed);
            return true;
        case 'E':
            showExport (! processor.exportShown());
            return true;
        case 'F':
            findSimilarFromKeys();
            return true;
        default:
            break;
    }
    return commonKey (key, letter);
}

bool EditorComponent::commonKey (const juce::KeyPress& key, int letter)
{
    const auto m = key.getModifiers();
    const int code = key.getKeyCode();
    const bool ctrl = m.isCtrlDown();
    auto& model = processor.editorModel();

    // The marker list has the first say. Any value it gives is final, false included; only an
    // empty optional lets the keys below run.
    if (const auto answer = listKey (key); answer.has_value())
        return *answer;

    if (! ctrl)
    {
        switch (letter)
        {
            case 'L':
                processor.setLoop (! model.loop);
                return true;
            case 'M':
                processor.addMarkerAtPlayhead (m.isAltDown());
                return true;
            case 'N':
                model.set_snap_mode (velmora::next_snap_mode (model.snapMode));
                processor.settingsChanged();
                return true;
            case 'S':
                runEdit (model.add_section_command (model.playhead, m.isAltDown()));
                return true;
            case 'T':
                model.set_click_adds_markers (! model.clickAddsMarkers);
                processor.tellListeners();
                return true;
            default:
                break;
        }
    }
    else if (letter == 'A')
    {
        model.select_all();
        processor.tellListeners();
        return true;
    }

    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
    {
        runEdit (model.delete_selected_command());
        return true;
    }
    if (code == juce::KeyPress::tabKey)
    {
        // Shift+Tab steps backwards. The player is moved only when a marker was reached, while
        // listeners are told either way.
        if (model.step_marker (m.isShiftDown() ? -1 : 1))
            processor.seekPlayer();
        processor.tellListeners();
        return true;
    }
    if (code == juce::KeyPress::homeKey)
    {
        processor.setPlayhead (0.0);
        return true;
    }
    if (code == juce::KeyPress::F2Key)
    {
        startRename();
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const int direction = code == juce::KeyPress::leftKey ? -1 : 1;
        // This must be read before heldArrow is overwritten. Holding Right gives false once and
        // then true; changing to Left starts with false again.
        const bool repeat = heldArrow == code;
        heldArrow = code;
        // With no marker selected the arrows step by bars. Otherwise they nudge with size 0, with
        // Shift 1 and with Ctrl 2, and Ctrl wins when both are down.
        if (model.selectedIds.empty())
            processor.stepBar (direction);
        else
            processor.nudge (direction, ctrl ? 2 : m.isShiftDown() ? 1 : 0, repeat);
        return true;
    }
    return false;
}

} // namespace vm_app
