// The main of every user-interface test program: JUCE's GUI set up on the main thread around
// the tests, which run under xvfb-run.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{

// JUCE installs its forgiving X error handler only in a JUCEApplication. The test display has
// no window manager, so some atoms JUCE sets on a new window do not exist there, and Xlib's
// own handler would end the program on the first such error.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    XSetErrorHandler (ignoreXError);
    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
