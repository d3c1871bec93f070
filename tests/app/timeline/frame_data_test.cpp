/*
 * Builds the timeline's drawing data without painting it and checks the lines, labels, flags and
 * shaded stretches it holds. A small fixture loads the test song into a processor, sizes the view,
 * and runs the two build steps in order on one frame. The tests then pick lines out by their exact
 * colour and compare columns with times worked out by hand. The last group checks the view's row
 * positions and the space it reports for lanes.
 */
#include "tests/app/timeline/timeline_song.h"

#include "app/timeline/TimelineDrawing.h"
#include "core/editor/editor_model.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using vm_app::TimelineView;

// A processor with the test song and a view of a chosen width. The view holds on to the processor,
// so the processor is declared first and destroyed last.
struct Frame
{
    explicit Frame (int width)
    {
        processor->songLoaded (velmora::test::timeline_song(), false);
        view.setSize (width, 560);
    }

    // Bars and beats come first because that step makes the frame; markers and sections are then
    // added to it. The scale of 1 keeps columns equal to view pixels.
    TimelineView::FrameData build()
    {
        auto& model = processor->editorModel();
        auto frame = view.buildBarsAndBeats (view.rowLayout(), *processor->currentSong().first, model.grid_density(), 1.0f);
        view.buildMarkersAndSections (view.rowLayout(), frame, 1.0f);
        return frame;
    }

    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
    TimelineView view { *processor };
};

// Picks lines by their full colour, alpha included, which is what tells a thinned bar line from a
// beat line. Two lines in one column count once.
std::set<int> columnsOf (const std::vector<TimelineView::Line>& lines, juce::uint32 argb)
{
    std::set<int> columns;
    for (const auto& line : lines)
        if (line.colour.getARGB() == argb)
            columns.insert (line.x);
    return columns;
}

TEST (TimelineFrameData, ThinnedBarLinesFallOnTheNumberedBars)
{
    // 16 bars of 2 s across 48 px: 3 px a bar, so every 4th bar from the first keeps its line.
    Frame f (48);
    auto& model = f.processor->editorModel();
    model.zoom_around (32.0, 0.0);
    model.set_view_start (0.0);
    const auto density = model.grid_density();
    // The expected set below steps by 4, so a different label step has to stop the test here.
    ASSERT_EQ (density.barLabelStep, 4u);
    const auto frame = f.build();
    std::set<int> expected;
    // Bars 0, 4, 8 and 12 give columns 0, 12, 24 and 36 at 3 px a bar. The same rounding as the
    // view's keeps the comparison exact.
    for (std::size_t k = 0; k < model.view->bars.size(); k += 4)
        expected.insert (vm_app::roundEven (model.x_of_time (model.view->bars[k].start)));
    // Plain bar lines at the thinned alpha: 0x3d x 0.8.
    EXPECT_EQ (columnsOf (frame.lines, 0x31e3e6ecu), expected);
}

TEST (TimelineFrameData, BeatLinesAndNumbersFollowTheBeatSpacing)
{
    struct Case
    {
        const char* name;
        int width; // the whole song of 64 beats across it
        bool lines;
        juce::uint32 colour;
        bool numbers;
    };
    // 384 / 64 = 6 px is too tight for lines, 10 px gets faint ones without numbers, and 20 px
    // gets stronger ones with numbers. The colours differ in alpha alone, 0x0e against 0x13.
    const Case cases[] = { { "6 px a beat", 384, false, 0, false },
                           { "10 px a beat", 640, true, 0x0ee3e6ecu, false },
                           { "20 px a beat", 1280, true, 0x13e3e6ecu, true } };
    for (const auto& c : cases)
    {
        Frame f (c.width);
        auto& model = f.processor->editorModel();
        model.zoom_around (32.0, 0.0);
        model.set_view_start (0.0);
        const auto frame = f.build();
        const auto beatColumns = columnsOf (frame.lines, c.colour);
        EXPECT_EQ (! beatColumns.empty(), c.lines) << c.name;
        // Equal counts also show that no two beat lines fell into one column, since the set would
        // have merged them.
        if (c.lines)
            EXPECT_EQ (static_cast<int> (beatColumns.size()), f.view.paintCounts().beatLines) << c.name;
        else
            EXPECT_EQ (f.view.paintCounts().beatLines, 0) << c.name;
        EXPECT_EQ (! frame.beatNumbers.empty(), c.numbers) << c.name;
    }
}

TEST (TimelineFrameData, TheLeastSureBarIsNumberedInAmberAndShaded)
{
    Frame f (1320);
    velmora::test::show_first_half (*f.processor);
    const auto frame = f.build();
    bool found = false;
    for (const auto& label : frame.barLabels)
        if (label.text == "5 ?")
        {
            found = true;
            EXPECT_EQ (label.colour.getARGB(), 0xffe8a54bu);
        }
    EXPECT_TRUE (found);
    ASSERT_EQ (frame.leastSure.size(), 1u);
    // 16 s across 1320 px is 82.5 px a second, so the fifth bar, 8 s to 10 s, runs from 660 to
    // 825.
    EXPECT_FLOAT_EQ (frame.leastSure[0].from, 660.0f);
    EXPECT_FLOAT_EQ (frame.leastSure[0].to, 825.0f);
    EXPECT_EQ (f.view.paintCounts().flaggedBars, 1);
}

TEST (TimelineFrameData, MarkerFlagsStacksAndLines)
{
    Frame f (1320);
    velmora::test::show_first_half (*f.processor);
    const auto frame = f.build();
    const auto& counts = f.view.paintCounts();
    EXPECT_EQ (counts.markers, 3);      // Intro, Verse, and the stack of Chorus and Stab
    EXPECT_EQ (counts.markerStacks, 1);
    bool verse = false;
    for (const auto& flag : frame.flags)
        if (flag.name == "Verse")
        {
            verse = true;
            EXPECT_EQ (flag.fill.getARGB(), 0xff43474fu);
            // The marker at 6.25 s lies at 6.25 x 82.5 = 515.625, which rounds to 516.
            EXPECT_EQ (flag.line.x, 516);
        }
    EXPECT_TRUE (verse);
    // The Verse marker's line, centred on nothing, with its dark outline a column either side.
    EXPECT_EQ (columnsOf (frame.lines, 0x99b8bfcbu).count (516), 1u);
    // The outline has its own dark colour, so it is looked up separately, one column left of the
    // line.
    EXPECT_EQ (columnsOf (frame.lines, 0x9915171cu).count (515), 1u);
    // Of the song's three sections, the half in view reaches two.
    EXPECT_EQ (frame.sections.size(), 2u);
}

} // namespace

namespace
{

TEST (TimelineGeometry, CentresIdealHeightAndLaneSpaceOfTheSong)
{
    // 560 high with two lanes of 30: song 102..390, energy and vocals 30 each, lanes 500..560.
    Frame f (1320);
    // Row 4 is the song band, (102 + 390) / 2 = 246, and row 8 the lanes as a whole, (500 + 560) /
    // 2 = 530. An index past the last row gives 0.
    EXPECT_EQ (f.view.rowCentreY (4), 246);
    EXPECT_EQ (f.view.rowCentreY (8), 530);
    EXPECT_EQ (f.view.rowCentreY (9), 0);
    // The sum is 272 and has no term for the song band, which takes whatever height is left.
    EXPECT_EQ (f.view.idealHeight(), 34 + 22 + 22 + 24 + 16 + 30 + 30 + 26 + 8 + 2 * 30);
    const auto space = f.view.laneSpace();
    // Here the song band's least height of 120 is set aside with the fixed bands, leaving 288 for
    // rows. The four rows are energy, vocals and two lanes.
    EXPECT_EQ (space.available, 560 - 8 - 120 - 26 - 16 - 24 - 22 - 22 - 34);
    EXPECT_EQ (space.rows, 4);
    EXPECT_EQ (space.reserved, 0);
    EXPECT_EQ (space.used, 4 * 30);
    f.processor->editorModel().set_show_energy (false);
    // A hidden energy row still takes a folded strip of 12 px. It moves from the shared rows to
    // the reserved height, so the rows drop to 3.
    EXPECT_EQ (f.view.laneSpace().reserved, 12);
    EXPECT_EQ (f.view.laneSpace().rows, 3);
}

} // namespace
