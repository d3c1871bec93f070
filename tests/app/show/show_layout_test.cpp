/*
 * Sizes a show view over a test song and checks where its areas land, what a cramped Then row
 * leaves out and which points of the title band count as caption. No window is opened: setSize
 * lays the areas out, and one test paints the view into an image.
 */
#include "tests/app/show/show_song.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::ShowSong;

TEST (ShowLayout, MarginsAndStripKeepTheirFloorsAtAnySize)
{
    struct Case
    {
        const char* name;
        int width, height;
        int margin;
        int strip;
    };
    // 1920 / 1320 is about 1.45, which takes 16 to 23 and 64 to 93. In the small sizes the scale
    // stops at 0.5, giving a margin of 8, while the strip stops at 36 instead of 32.
    const Case cases[] = {
        { "design size", 1320, 760, 16, 64 },
        { "projector", 1920, 1080, 23, 93 },
        { "small window", 500, 300, 8, 36 },
        { "tiny window", 120, 90, 8, 36 },
    };
    for (const auto& c : cases)
    {
        ShowSong song;
        vm_app::ShowView view (*song.processor);
        view.setSize (c.width, c.height);
        const auto& a = view.areas();
        EXPECT_GE (a.scale, 0.5f) << c.name;
        EXPECT_EQ (a.strip.getX(), c.margin) << c.name;
        EXPECT_EQ (a.nowPanel.getX(), c.margin) << c.name;
        // The tiny window leaves 90 - 48 - 8 = 34 px, less than 36, so its strip's height and
        // bottom are not checked.
        if (c.height - 48 - c.margin >= c.strip)
        {
            EXPECT_EQ (a.strip.getHeight(), c.strip) << c.name;
            EXPECT_EQ (a.strip.getBottom(), c.height - c.margin) << c.name;
        }
        EXPECT_EQ (a.nextPanel.getRight(), c.width - c.margin) << c.name;
        EXPECT_GE (a.track.getWidth(), 0) << c.name;
    }
}

TEST (ShowLayout, ALowThenRowDrawsNoFollowingMarker)
{
    ShowSong song;
    vm_app::ShowView view (*song.processor);
    for (int height = 200; height <= 760; height += 20)
    {
        view.setSize (1320, height);
        // Each height gets a slightly different time, so the view is placed anew after every
        // resize.
        view.setPosition (5.05 + height * 1e-6);
        if (view.areas().thenRow.getHeight() > 12.0f)
            continue;
        const auto image = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);
        const auto row = view.areas().thenRow.getSmallestIntegerContainer();
        // A drawn Then row starts with its separator line across the panel.
        EXPECT_LT (velmora::test::countNear (image, row.withHeight (1), juce::Colour (0xff2a2e37u)), row.getWidth() / 2) << height;
        return;
    }
    // Skipped and not passed, since nothing was checked.
    GTEST_SKIP() << "no height gave a Then row of 12 px or less";
}

TEST (ShowLayout, TheTitleBandIsTheCaptionOutsideTheButtons)
{
    ShowSong song;
    vm_app::ShowView view (*song.processor);
    view.setSize (1320, 760);
    // The inset moves Back left, to around x = 1202, and keeps x = 1250 out of the caption.
    view.setRightInset (100);
    EXPECT_TRUE (view.isCaptionPoint ({ 400, 20 }));
    EXPECT_FALSE (view.isCaptionPoint ({ 400, 60 }));
    EXPECT_FALSE (view.isCaptionPoint ({ 1250, 20 })); // the window's own buttons
    EXPECT_FALSE (view.isCaptionPoint ({ 1320 - 100 - 8 - 10, 24 })); // Back
}

} // namespace
