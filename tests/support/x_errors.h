#pragma once

// Test support for programs that open windows on the virtual display outside a JUCEApplication,
// which alone installs JUCE's forgiving X error handler. The display has no window manager, so
// some atoms JUCE sets on a new window do not exist there, and Xlib's own handler would end the
// program on the first such error. Include it after JUCE's headers: Xlib's macros would
// change theirs.

#include <X11/Xlib.h>

namespace velmora::test
{

/** Makes every X error of this process one that is ignored. */
inline void ignore_x_errors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}

} // namespace velmora::test
