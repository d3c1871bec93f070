/*
 * Checks the arithmetic that divides the editor window, first through plain functions on ints and
 * then through the finished layout. The size tests run tables of named cases through one function
 * at a time. The region tests fill a RegionInputs, call layoutEditorRegions and compare the
 * returned rectangles with fixed numbers and with each other. No window is opened and the tests
 * share no state. Both groups rely on the same limits, such as the 8 pixel gap and the 280 pixels
 * kept beside a list, so a changed constant shows up in both.
 */
#include "app/editor/EditorRegions.h"
#include "app/editor/PaneSizes.h"

#include <gtest/gtest.h>

namespace
{

using vm_app::isCompactSize;

// A size is compact when the width is below 1180 or the height below 700. The edge itself is not
// compact: 1180 x 700 is false, while one pixel less on either side makes it true.
TEST (PaneSizes, CompactBelowTheEdgeOfEitherSide)
{
    struct Case { int w, h; bool compact; };
    const Case cases[] = { { 1179, 2000, true }, { 1179, 700, true }, { 1179, 400, true }, { 1180, 700, false },
                           { 1180, 699, true }, { 3840, 2160, false } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isCompactSize (c.w, c.h), c.compact) << c.w << " x " << c.h;
        // The layout has to reach the same verdict as the plain function, otherwise widths chosen
        // for one mode would meet regions placed for the other.
        vm_app::RegionInputs in;
        in.width = c.w;
        in.height = c.h;
        EXPECT_EQ (vm_app::layoutEditorRegions (in).compact, c.compact) << c.w << " x " << c.h;
    }
}

// A stored width of zero or less counts as not chosen yet and gives 300, or 264 when compact.
// Other values are held between 264 and M, and folding gives 24 whatever is stored. For a total of
// 1000, M is 1000 - 8 - 480 = 512, so a stored 600 comes out as 512.
TEST (PaneSizes, SideWidthFirstStoredFoldedAndClamped)
{
    // M = clamp (total - 8 - 480, 264, 640): 640 from a total of 1128, 264 up to 752.
    struct Case { const char* name; int stored; bool folded; bool compact; int total; int expected; };
    const Case cases[] = {
        { "first", 0, false, false, 1304, 300 },   { "first compact", 0, false, true, 1304, 264 },
        { "negative is first", -5, false, false, 1304, 300 },
        { "stored", 420, false, false, 1304, 420 }, { "too narrow", 100, false, false, 1304, 264 },
        { "too wide for M 640", 900, false, false, 1304, 640 }, { "M from the room", 600, false, false, 1000, 512 },
        { "no room: M 264", 500, false, false, 600, 264 }, { "folded", 420, true, false, 1304, 24 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::sideWidth (c.stored, c.folded, c.compact, c.total, 8), c.expected) << c.name;
}

// A positive distance narrows the panel, and the fold is decided on the raw width before it is
// clamped: 300 - 100 = 200 stays open and is raised to 264, 300 - 101 = 199 folds. A fold returns
// the clamped start as the width, so that it can be restored later. A folded panel starts from its
// 24 pixels: 24 + 175 = 199 stays folded, 24 + 176 = 200 opens.
TEST (PaneSizes, SideDragFoldsBelow200AndUnfoldsAtTheOldWidth)
{
    // total 1304 gives M 640.
    struct Case { const char* name; int start; bool folded; int distance; int width; bool nowFolded; };
    const Case cases[] = {
        { "200 stays open at 264", 300, false, 100, 264, false },
        { "199 folds keeping 300", 300, false, 101, 300, true },
        { "folding keeps a clamped start", 700, false, 600, 640, true },
        { "wider to M", 300, false, -1000, 640, false },
        { "exactly M", 300, false, -340, 640, false },
        { "one past M", 300, false, -341, 640, false },
        { "folded stays folded with width 0", 24, true, 10, 0, true },
        { "folded pulled to 199 stays folded", 24, true, -175, 0, true },
        { "folded pulled to 200 opens at 264", 24, true, -176, 264, false },
        { "folded pulled to 400 opens at 400", 24, true, -376, 400, false },
    };
    for (const auto& c : cases)
    {
        const auto r = vm_app::sideWidthFromDrag (c.start, c.folded, c.distance, 1304, 8);
        EXPECT_EQ (r.width, c.width) << c.name;
        EXPECT_EQ (r.folded, c.nowFolded) << c.name;
    }
}

// A positive delta makes the list higher. The upper limit is total - 8 - 280, and where that falls
// under the minimum, as with 400 - 288 = 112 against 160, the minimum is the result.
TEST (PaneSizes, ListHeightFromDragKeeps280ForTheTimeline)
{
    // total 600, reserved 8: at most 312; the minimum wins over a smaller room.
    struct Case { const char* name; int start, delta, minimum, total, expected; };
    const Case cases[] = {
        { "inside", 200, 40, 100, 600, 240 },    { "below the minimum", 200, -150, 100, 600, 100 },
        { "above the room", 200, 200, 100, 600, 312 }, { "room below the minimum", 200, 0, 160, 400, 160 },
        { "exactly the room", 300, 12, 100, 600, 312 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (vm_app::listHeightFromDrag (c.start, c.delta, c.minimum, c.total, 8), c.expected) << c.name;
        // Dragging must equal clamping start + delta, so a height reached by dragging is one that
        // the clamp leaves as it is.
        EXPECT_EQ (vm_app::clampListHeight (c.start + c.delta, c.minimum, c.total, 8), c.expected) << c.name;
    }
}

// The cases fit h - ideal - 128, raised to m and cut to u: 800 - 300 - 128 = 372, which a u of 260
// cuts to 260. After that the list may not exceed h - 288, so 500 gives 212, and m - 52 has the
// last word.
TEST (PaneSizes, AutomaticListHeightLeaves288AboveItAndNeverGoesBelowMMinus52)
{
    // m: 4 rows, u: the song's rows, h: the main column, ideal: the timeline's ideal height.
    struct Case { const char* name; int m, u, h, ideal, expected; };
    const Case cases[] = {
        { "fills what the timeline leaves", 156, 400, 800, 300, 372 },
        { "no more than the song's rows", 156, 260, 800, 300, 260 },
        { "at least m", 156, 400, 800, 700, 156 },
        { "leaves 288", 156, 600, 500, 0, 212 },
        { "m - 52 over 288", 156, 600, 300, 0, 104 },
    };
    for (const auto& c : cases)
    {
        const int a = vm_app::automaticListHeight (c.m, c.u, c.h, c.ideal);
        EXPECT_EQ (a, c.expected) << c.name;
        EXPECT_GE (a, c.m - 52) << c.name;
        // Both limits can hold only while they do not cross. In the last case m - 52 = 104 but h -
        // 288 = 12, so just the lower one is checked.
        if (c.m - 52 <= c.h - 288)
        {
            EXPECT_LE (a, c.h - 288) << c.name;
        }
    }
}

TEST (EditorRegions, DockedListTakesTheBottomOfTheMainColumn)
{
    vm_app::RegionInputs in;
    in.width = 1320;
    in.height = 760;
    in.listDocked = true;
    in.markerRows = 40;
    in.timeline.idealHeight = 300;
    const auto r = vm_app::layoutEditorRegions (in);
    // Main column 672 high from y 88; m = 156, u = 26 x 9 rows + 52; v = 244.
    EXPECT_EQ (r.mainColumn.getHeight(), 664);
    // The docked list may be squeezed to 104, which is the 156 of four rows less 52, the same
    // floor that automaticListHeight keeps.
    EXPECT_EQ (r.listMinimum, 104);
    EXPECT_EQ (r.list.getBottom(), r.mainColumn.getBottom());
    EXPECT_EQ (r.list.getHeight(), r.listAutomaticHeight);
    EXPECT_GE (r.mainColumn.getHeight() - r.list.getHeight(), 288);
    EXPECT_EQ (r.mainArea.getBottom() + 8, r.list.getY());

    // An absurd stored height shows that the layout clamps what it is given: 664 - 8 - 280 leaves
    // 376.
    in.layout.listHeight = 10000;
    const auto stored = vm_app::layoutEditorRegions (in);
    EXPECT_EQ (stored.list.getHeight(), 664 - 8 - 280);
}

TEST (EditorRegions, SideTabsShareTheRowInThirdsAndFoldingLeavesTheButton)
{
    vm_app::RegionInputs in;
    in.width = 1320;
    in.height = 760;
    in.notesHeight = [] (int) { return 90; };
    const auto r = vm_app::layoutEditorRegions (in);
    EXPECT_EQ (r.side, juce::Rectangle<int> (1312 - 300, 88, 300, 664));
    EXPECT_EQ (r.mainArea.getRight() + 8, r.side.getX());
    // 268 pixels do not divide evenly: a third is 89 with 1 left over. The last tab is therefore
    // checked by its right edge and not by its width, so that the rounding cannot leave a hole at
    // the end of the row.
    const int inner = 300 - 28 - 4;
    EXPECT_EQ (r.songTab.getWidth(), inner / 3);
    EXPECT_EQ (r.automaticTab.getX(), r.songTab.getRight() + 1);
    EXPECT_EQ (r.automaticTab.getWidth(), inner / 3 - 1);
    EXPECT_EQ (r.similarTab.getRight(), r.tabRow.getRight() - 2);
    EXPECT_EQ (r.notes.getHeight(), 90);
    EXPECT_EQ (r.notes.getBottom(), r.side.getBottom() - 10);
    EXPECT_EQ (r.factsBand.getBottom(), r.notes.getY());
    EXPECT_EQ (r.factsView.getBottom(), r.factsBand.getY());
    EXPECT_TRUE (r.showSidePanel.isEmpty());

    // Folded, the panel is 24 wide and still ends at 1312, so it starts at 1288 and the button at
    // 1290. The panel's contents become empty rectangles, just as the button's was while the panel
    // was open.
    in.layout.sideCollapsed = true;
    const auto folded = vm_app::layoutEditorRegions (in);
    EXPECT_EQ (folded.side.getWidth(), 24);
    EXPECT_EQ (folded.showSidePanel, juce::Rectangle<int> (folded.side.getX() + 2, 96, 20, 28));
    EXPECT_TRUE (folded.tabRow.isEmpty());
    EXPECT_TRUE (folded.factsView.isEmpty());
}

TEST (EditorRegions, StripTimelineStatusAndTheVersionStrip)
{
    vm_app::RegionInputs in;
    in.width = 1320;
    in.height = 760;
    in.versionStrip = true;
    const auto r = vm_app::layoutEditorRegions (in);
    EXPECT_EQ (r.versionStrip, juce::Rectangle<int> (8, 88, 1304, 40));
    EXPECT_EQ (r.showDifferences, juce::Rectangle<int> (1312 - 8 - 170, 94, 170, 28));
    EXPECT_EQ (r.loadFile.getRight() + 6, r.showDifferences.getX());
    EXPECT_EQ (r.keepProject.getWidth(), 150);
    // The version strip takes 40 pixels from y 88 and a gap of 8 follows, which pushes the columns
    // from 88 down to 136.
    EXPECT_EQ (r.side.getY(), 136);
    EXPECT_EQ (r.trackStrip, juce::Rectangle<int> (r.mainArea.getX() + 1, r.mainArea.getY() + 1, 138,
                                                   r.mainArea.getHeight() - 2));
    EXPECT_EQ (r.timeline.getX(), r.trackStrip.getRight());
    EXPECT_EQ (r.timeline.getWidth(), r.mainArea.getWidth() - 2 - 138);
    EXPECT_EQ (r.statusPanel.getWidth(), 520);
    EXPECT_EQ (r.statusPanel.getHeight(), 128);
    EXPECT_EQ (r.statusPanel.getCentre(), r.timeline.getCentre());
    // The offset of 64 is half the status panel's 128, so the button's top lies about 16 pixels
    // above the panel's lower edge.
    EXPECT_EQ (r.useTrackAudio.getY(), r.timeline.getY() + (r.timeline.getHeight() - 32) / 2 + 64);
}

} // namespace
