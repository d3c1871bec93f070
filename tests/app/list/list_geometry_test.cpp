/*
 * Pins the pixel layout of the marker list: column positions and widths, where the rows begin, and
 * the height the list asks for. The column and height functions are called without a panel; only
 * the test of the filter row builds one, on a standalone processor. Cases sit on both sides of
 * each width at which the layout changes.
 */
#include "app/list/MarkerListPanel.h"
#include "tests/support/processor_maker.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace
{

using Panel = vm_app::MarkerListPanel;

TEST (ListGeometry, ColumnWidthsFollowThePanelWidth)
{
    struct Case
    {
        const char* name;
        int panelWidth;
        int colour;
        int source;
    };
    // W is the panel's width less 28: the Source column needs W 860, a named Colour column 780.
    const Case cases[] = {
        { "W 779", 807, 56, 0 },
        { "W 780", 808, 92, 0 },
        { "W 859", 887, 92, 0 },
        { "W 860", 888, 92, 96 },
    };
    for (const auto& c : cases)
    {
        const auto spans = Panel::columnsFor (c.panelWidth);
        EXPECT_EQ (spans[Panel::colour].width, c.colour) << c.name;
        EXPECT_EQ (spans[Panel::source].width, c.source) << c.name;
        EXPECT_EQ (spans[Panel::number].x, 8) << c.name;
        // Columns must join without gaps or overlaps, each starting where the one before it ends.
        for (std::size_t i = 1; i < spans.size(); ++i)
            EXPECT_EQ (spans[i].x, spans[i - 1].x + spans[i - 1].width) << c.name << " column " << i;
        // Works out the widths independently of the panel. For 808 pixels W is 780, S is 780 / 7 =
        // 111, and E is 780 - 111 - 92 - 0 - 336 = 241, of which the name gets 241 * 3 / 5 = 144
        // and the note the other 97.
        const int W = c.panelWidth - 28;
        const int S = std::clamp (W / 7, 84, 170);
        const int E = std::max (120, W - S - c.colour - c.source - 336);
        EXPECT_EQ (spans[Panel::name].width + spans[Panel::note].width, E) << c.name;
        EXPECT_EQ (spans[Panel::name].width, W < 700 ? E : E * 3 / 5) << c.name;
    }
}

TEST (ListGeometry, TheWidePanelPutsTheFiltersBesideTheTitle)
{
    // From 960 pixels on the rows start 32 pixels higher. At a height of 300 that leaves (300 - 66
    // - 2) / 26 = 8 whole rows instead of 7.
    const std::pair<int, int> cases[] = { { 959, 98 }, { 960, 66 }, { 1320, 66 }, { 700, 98 } };
    for (const auto& [width, top] : cases)
    {
        auto processor = velmora::test::make_standalone();
        Panel panel (*processor);
        panel.setSize (width, 300);
        EXPECT_EQ (panel.rowsTop(), top) << width;
        EXPECT_EQ (panel.visibleRowCount(), (300 - top - 2) / 26) << width;
    }
}

TEST (ListGeometry, MarkerListHeight)
{
    struct Case
    {
        int rows, width, maxRows, height;
    };
    // Rows are 26 pixels high and the rest adds 72 from a width of 960 on, or 104 below it. The
    // row count is capped at maxRows but never goes under 4, and the minimum wins: 9 rows with a
    // cap of 2 still give 4.
    const Case cases[] = {
        { 4, 959, 7, 4 * 26 + 104 }, { 4, 960, 7, 4 * 26 + 72 }, { 2, 1320, 7, 4 * 26 + 72 },
        { 9, 1320, 7, 7 * 26 + 72 }, { 9, 800, 2, 4 * 26 + 104 }, { 6, 800, 12, 6 * 26 + 104 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::markerListHeight (c.rows, c.width, c.maxRows), c.height) << c.rows << " rows at " << c.width;
}

} // namespace
