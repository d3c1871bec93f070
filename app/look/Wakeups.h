#pragma once

// The windows' refreshes stop while nothing moves and start again at the processor's word. What
// changes a picture without that word (a menu's choice, input in a window of its own, a panel's
// form) reaches the screen through the one call here.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

/** Something whose refresh stops while nothing moves: it registers itself while it lives, and
    every wakeWindows() calls its wakeUp(), as does every change of the keyboard focus or of the
    active window (a field that commits as it loses the focus changes the picture so, with no
    input over any window of ours). Message thread only. */
class WakeTarget : private juce::FocusChangeListener
{
public:
    WakeTarget();
    ~WakeTarget() override;

    /** Starts the refresh again, if it stopped; cheap when it runs. */
    virtual void wakeUp() = 0;

private:
    // JUCE tells it after the focus has moved, so after what the losing field committed.
    void globalFocusChanged (juce::Component*) override { wakeUp(); }

    JUCE_DECLARE_NON_COPYABLE (WakeTarget)
};

/** Wakes every living WakeTarget. Call it after whatever may change a window's picture without
    a call of the processor's that tells its listeners. */
void wakeWindows();

/** Wakes the windows at every mouse event over a component or any of its children and at every
    key that reaches it (a key taken by a child still reaches it when it is let go). */
class InputWakeups final : private juce::MouseListener, private juce::KeyListener
{
public:
    explicit InputWakeups (juce::Component& watched);
    ~InputWakeups() override;

private:
    void mouseMove (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseEnter (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseExit (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseDown (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseDrag (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseUp (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseDoubleClick (const juce::MouseEvent&) override { wakeWindows(); }
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { wakeWindows(); }
    void mouseMagnify (const juce::MouseEvent&, float) override { wakeWindows(); }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    bool keyStateChanged (bool, juce::Component*) override;

    juce::Component::SafePointer<juce::Component> component;

    JUCE_DECLARE_NON_COPYABLE (InputWakeups)
};

} // namespace vm_app
