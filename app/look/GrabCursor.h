#pragma once

// The closed hand shown over a marker flag that can be dragged. JUCE's own dragging hand on
// Linux is decoded from a GIF by a reader that runs past its buffer, so the hand is drawn here.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

/** A 16 x 16 closed hand, white with a dark outline, its hot spot at (8, 7). Makes a cursor
    of the windowing system: message thread only, and only while JUCE's GUI is set up. */
[[nodiscard]] juce::MouseCursor makeGrabCursor();

} // namespace vm_app
