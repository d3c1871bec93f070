/*
 * Checks the parts of the controls that can be computed without showing a window: icon outlines,
 * button widths and names, and the heights of lane rows. Button widths are compared with texts
 * measured in the look's own fonts, so they follow the fonts instead of fixed numbers. The two
 * lane height functions share their limits, one starting from a preset and the other from a drag.
 */
#include "app/look/IconButton.h"
#include "app/look/Icons.h"
#include "app/look/LaneHeights.h"
#include "app/look/Look.h"
#include "app/look/WindowButton.h"

#include <gtest/gtest.h>

namespace
{

TEST (Icons, EveryIconParsesInsideItsBox)
{
    for (int i = 0; i < vm_app::iconCount; ++i)
    {
        const auto& path = vm_app::iconPath (i);
        ASSERT_FALSE (path.isEmpty()) << i;
        const auto bounds = path.getBounds();
        EXPECT_GE (bounds.getX(), 0.0f) << i;
        EXPECT_GE (bounds.getY(), 0.0f) << i;
        EXPECT_LE (bounds.getRight(), 24.0f) << i;
        EXPECT_LE (bounds.getBottom(), 24.0f) << i;
        // Thin but present in both directions, except the straight chevrons, which still span.
        EXPECT_GT (bounds.getWidth(), 4.0f) << i;
        EXPECT_GT (bounds.getHeight(), 4.0f) << i;
        // Compares addresses, not shapes: a second call must hand back the same stored path.
        EXPECT_EQ (&path, &vm_app::iconPath (i)) << "parsed once: " << i;
    }
    EXPECT_TRUE (vm_app::iconIsFilled (3));
    EXPECT_TRUE (vm_app::iconIsFilled (4));
    EXPECT_FALSE (vm_app::iconIsFilled (5));
}

// Rounds one text's width to whole pixels. The expected sums below add these rounded widths, which
// can differ by a pixel from rounding the total once.
int width (const juce::String& text, float height, int weight)
{
    return juce::roundToInt (vm_app::Look::uiFont (height, weight).getStringWidthFloat (text));
}

TEST (IconButton, IdealWidthCountsOnlyShownTexts)
{
    struct Case { const char* name; const char* caption; const char* shortcut; bool captionShown; bool shortcutShown; int expected; };
    // With no text shown the button is 28 wide. Otherwise it is 30, the shown texts and 9, with 5
    // more between a caption and a shortcut: texts of 50 and 8 pixels would give 30 + 50 + 5 + 8 +
    // 9 = 102. An empty text counts as hidden even when its flag is on.
    const Case cases[] = {
        { "icon only", "", "", true, true, 28 },
        { "caption flag on, caption empty", "", "", true, false, 28 },
        { "both hidden", "Snap: Off", "N", false, false, 28 },
        { "caption and shortcut", "Snap: Off", "N", true, true, 30 + width ("Snap: Off", 12.0f, 1) + 5 + width ("N", 11.0f, 0) + 9 },
        { "caption only", "Snap: Off", "N", true, false, 30 + width ("Snap: Off", 12.0f, 1) + 9 },
        { "shortcut only", "Snap: Off", "N", false, true, 30 + width ("N", 11.0f, 0) + 9 },
        { "empty caption with shortcut", "", "F11", true, true, 30 + width ("F11", 11.0f, 0) + 9 },
    };
    for (const auto& c : cases)
    {
        vm_app::IconButton button ("Snap", 14, c.caption, c.shortcut);
        button.setCaptionShown (c.captionShown);
        button.setShortcutShown (c.shortcutShown);
        EXPECT_EQ (button.idealWidth(), c.expected) << c.name;
    }
}

TEST (IconButton, TakesNoKeyboardFocusAndStartsPlain)
{
    vm_app::IconButton button ("Open", 0, "Open", "Ctrl+O");
    EXPECT_EQ (button.getName(), "Open");
    // JUCE buttons want the keyboard focus unless told otherwise, and one that does takes it when
    // clicked.
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_FALSE (button.isActive());
    EXPECT_TRUE (button.isCaptionShown());
    EXPECT_TRUE (button.isShortcutShown());
    EXPECT_FALSE (button.isDotShown());
}

TEST (WindowButton, NamesFollowTheKindAndTheMaximisedState)
{
    EXPECT_EQ (vm_app::WindowButton (0).getName(), "Minimise");
    EXPECT_EQ (vm_app::WindowButton (2).getName(), "Close");
    vm_app::WindowButton maximise (1);
    EXPECT_EQ (maximise.getName(), "Maximise");
    maximise.setMaximised (true);
    EXPECT_EQ (maximise.getName(), "Restore");
    maximise.setMaximised (false);
    EXPECT_EQ (maximise.getName(), "Maximise");
    vm_app::WindowButton close (2);
    // Only kind 1 changes its name with the maximised state; the close button ignores it.
    close.setMaximised (true);
    EXPECT_EQ (close.getName(), "Close");
    EXPECT_FALSE (close.getWantsKeyboardFocus());
}

TEST (LaneHeights, RowsShrinkWithTheSpaceButNeverGrowPastThePreset)
{
    struct Case { const char* name; int preset; bool compact; int available; int rows; int reserved; int expected; };
    // A row gets (available - reserved) / rows in whole pixels, but no more than the preset, or 30
    // (22 compact) when the preset is 0. The result then stays between 16 (14 compact) and 120.
    // With 100 reserved of 300 and ten rows, that is 200 / 10 = 20. Without rows nothing is
    // divided and the preset comes back.
    const Case cases[] = {
        { "ten rows", 50, false, 300, 10, 0, 30 },
        { "two rows keep the preset", 50, false, 300, 2, 0, 50 },
        { "a hundred rows", 50, false, 300, 100, 0, 16 },
        { "a hundred rows, compact", 50, true, 300, 100, 0, 14 },
        { "no rows", 50, false, 300, 0, 0, 50 },
        { "no preset", 0, false, 1000, 2, 0, 30 },
        { "no preset, compact", 0, true, 1000, 2, 0, 22 },
        { "preset below the minimum", 5, false, 1000, 2, 0, 16 },
        { "reserved space counts", 50, false, 300, 10, 100, 20 },
        { "more reserved than there is", 50, false, 100, 2, 300, 16 },
        { "whole pixels", 50, false, 100, 3, 0, 33 },
        { "never above 120", 500, false, 10000, 2, 0, 120 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::laneRowHeight (c.preset, c.compact, c.available, c.rows, c.reserved), c.expected) << c.name;
}

TEST (LaneHeights, ADragAsksForItsShareBetweenTheMinimumAndTheSpace)
{
    struct Case { const char* name; int startTotal; int drag; int rows; bool compact; int available; int reserved; int expected; };
    // The wanted height is (startTotal + drag) / rows, so (100 + 20) / 4 = 30. The space caps it:
    // a drag of 500 asks for 150, but 200 / 4 allows 50. The minimum wins over the space, so 40 /
    // 4 = 10 still gives 16. Without rows the result is 0, not a preset.
    const Case cases[] = {
        { "no rows", 100, 20, 0, false, 1000, 0, 0 },
        { "a plain drag", 100, 20, 4, false, 1000, 0, 30 },
        { "dragged far up", 100, -500, 4, false, 1000, 0, 16 },
        { "dragged far up, compact", 100, -500, 4, true, 1000, 0, 14 },
        { "beyond the space", 100, 500, 4, false, 200, 0, 50 },
        { "beyond 120", 100, 5000, 4, false, 100000, 0, 120 },
        { "no space left keeps the minimum", 100, 500, 4, false, 40, 0, 16 },
        { "reserved space counts", 100, 500, 4, false, 300, 100, 50 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::laneHeightFromDrag (c.startTotal, c.drag, c.rows, c.compact, c.available, c.reserved), c.expected)
            << c.name;
}

} // namespace
