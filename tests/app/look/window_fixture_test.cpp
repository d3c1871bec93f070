/*
 * Shows a component of two known colours in a window and reads it back in two ways: as a snapshot
 * of the content alone and as a capture of the whole screen. The snapshot proves size and colours;
 * the capture proves that the content's top left corner is the screen's. The second part needs a
 * real display 1920 pixels wide.
 */
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::WindowFixture;

/** Two colours side by side, to find the content's place on the screen. */
struct Halves : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff204060u));
        g.setColour (juce::Colour (0xffc08020u));
        // At a width of 200 the right half covers columns 100 to 199.
        g.fillRect (getLocalBounds().removeFromRight (getWidth() / 2));
    }
};

TEST (WindowFixture, SnapshotsTheContentAndCapturesItOnTheScreenAtTheOrigin)
{
    Halves content;
    const WindowFixture fixture (content, 200, 100);
    const auto snapshot = fixture.snapshot();
    ASSERT_EQ (snapshot.getWidth(), 200);
    EXPECT_EQ (velmora::test::pixelAt (snapshot, 10, 10).getARGB(), 0xff204060u);
    EXPECT_EQ (velmora::test::pixelAt (snapshot, 150, 10).getARGB(), 0xffc08020u);
    EXPECT_EQ (velmora::test::countNear (snapshot, snapshot.getBounds(), juce::Colour (0xffc08020u)), 100 * 100);

    const auto screen = WindowFixture::captureScreen();
    ASSERT_TRUE (screen.isValid());
    EXPECT_EQ (screen.getWidth(), 1920);
    EXPECT_EQ (velmora::test::pixelAt (screen, 0, 0).getARGB(), 0xff204060u);
    // (199, 99) is the content's last pixel and (200, 100) the first diagonally past it, so
    // together they fix the lower right corner.
    EXPECT_EQ (velmora::test::pixelAt (screen, 199, 99).getARGB(), 0xffc08020u);
    EXPECT_NE (velmora::test::pixelAt (screen, 200, 100).getARGB(), 0xffc08020u);
}

} // namespace
