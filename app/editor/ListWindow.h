#pragma once

// The window the marker list floats in: it shows the editor's list panel without owning it,
// hands its keys to the editor, wakes the windows at its input and docks the list again when it is closed.

#include "app/editor/EditorComponent.h"

namespace vm_app
{

class EditorComponent::ListWindow : public juce::DocumentWindow
{
public:
    /** Shows panel (not owned) in a window of 1040 x 440 centred on editor. */
    ListWindow (EditorComponent& editor, juce::Component& panel);
    ~ListWindow() override;

    /** @internal */
    void closeButtonPressed() override;
    /** @internal */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    EditorComponent& editor;
    // A window of its own: what is done in it changes the editor's picture too.
    InputWakeups inputWakeups { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListWindow)
};

} // namespace vm_app
