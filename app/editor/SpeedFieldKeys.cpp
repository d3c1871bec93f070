// The speed field's own keys and wheel; every other key edits the text.

#include "app/editor/SpeedField.h"

namespace vm_app
{

bool SpeedField::keyPressed (const juce::KeyPress& key)
{
    const auto m = key.getModifiers();
    const int code = key.getKeyCode();
    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && isEnabled())
    {
        const int size = m.isShiftDown() ? 10 : 1;
        step (code == juce::KeyPress::upKey ? size : -size);
        return true;
    }
    if (code == juce::KeyPress::spaceKey && ! m.isAnyModifierKeyDown())
    {
        commitText();
        if (onSpace)
            onSpace();
        // Not used, so that the editor also sees Space: the field must not type it.
        return false;
    }
    return juce::TextEditor::keyPressed (key);
}

void SpeedField::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || wheel.deltaY == 0.0f)
    {
        juce::TextEditor::mouseWheelMove (event, wheel);
        return;
    }
    const int size = event.mods.isShiftDown() ? 10 : 1;
    step (wheel.deltaY > 0.0f ? size : -size);
}

} // namespace vm_app
