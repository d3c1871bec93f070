#pragma once

// Test support: a mouse and a keyboard for a component in a real window. Events go in through
// the window's peer (handleMouseEvent, handleKeyPress), the way the X event loop hands them on,
// so JUCE's own click counting, drag tracking and focus handling take part.

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmora::test
{

class WindowDriver
{
public:
    /** Drives the peer of the window that holds component, in component's coordinates. */
    explicit WindowDriver (juce::Component& component);

    /** Press, 8 even moves to the end point, release; mods are the keyboard modifiers held. */
    void drag (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {});
    /** The pointer moved to a point with no button held, as when it comes over the window. */
    void move (juce::Point<float> to);
    /** A press and release at one point with the left button, or the right one when asked. */
    void click (juce::Point<float> at, juce::ModifierKeys mods = {}, bool right = false);
    /** A press that stays down, and its release. */
    void press (juce::Point<float> at, juce::ModifierKeys mods = {}, bool right = false);
    void release (juce::Point<float> at, juce::ModifierKeys mods = {});
    /** Two clicks 100 ms apart, which JUCE counts as a double click. */
    void doubleClick (juce::Point<float> at, juce::ModifierKeys mods = {});
    /** A key as the focused component receives it. */
    bool key (const juce::KeyPress& key);
    /** A key pressed and let go as the X event loop hands it on: the key going down, the key
        itself, the key coming up. Whether the key was used comes back. */
    bool type (const juce::KeyPress& key);

private:
    void post (juce::Point<float> at, juce::ModifierKeys mods);
    void activate();

    juce::Component& target;
    juce::int64 time = 0;
};

} // namespace velmora::test
