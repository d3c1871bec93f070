// The main of every user-interface test program: JUCE's GUI set up on the main thread around
// the tests, which run under xvfb-run.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/support/x_errors.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    velmora::test::ignore_x_errors();
    const juce::ScopedJuceInitialiser_GUI gui;
    return RUN_ALL_TESTS();
}
