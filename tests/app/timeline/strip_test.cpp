/*
 * Checks the strip of lane names beside the timeline and the header above its hit lanes: their
 * counts, summary, slider, tooltips and repainting. A bench component places the strip, timeline
 * and header around one processor and does the editor's part of refreshing them. Plain tests
 * change the processor and read back texts. Window tests put the bench on the screen, use the
 * pointer and compare pixels. After a change, place() has to run before the texts are read, as the
 * strip and header take up new state in refresh().
 */
#include "tests/app/timeline/timeline_song.h"

#include "app/timeline/HitsHeader.h"
#include "app/timeline/TrackStrip.h"
#include "core/editor/editor_model.h"
#include "tests/support/window_driver.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::countDiffering;
using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;

/** The strip at the left of a timeline and the header over its hit-detection band. */
struct StripBench : juce::Component
{
    // The song is loaded before the size is set, so the first layout already has lanes. With open
    // false the bench stays without a song.
    explicit StripBench (int stripWidth, bool withFullMix = false, bool open = true) : width (stripWidth)
    {
        if (open)
            processor->songLoaded (velmora::test::strip_song (withFullMix), false);
        addAndMakeVisible (timeline);
        addAndMakeVisible (strip);
        addAndMakeVisible (header);
        setSize (1320, 560);
        // Comes last, since showing half the song depends on the width the timeline has just been
        // given.
        velmora::test::show_first_half (*processor);
    }

    void resized() override
    {
        // The strip and the timeline share their top edge and height, so a row's y in one is its y
        // in the other.
        strip.setBounds (0, 0, width, getHeight());
        timeline.setBounds (width, 0, getWidth() - width, getHeight());
        place();
    }

    // Puts the header over its band and refreshes both parts. Call it after each change that moves
    // rows or alters counts.
    void place()
    {
        const auto band = timeline.rowLayout().hitsHeader;
        // The band is given in the timeline's coordinates, so it moves right by the strip's width.
        // With no band the header gets no area and disappears.
        header.setBounds (band.isEmpty() ? juce::Rectangle<int>() : band.translated (width, 0));
        strip.refresh();
        header.refresh();
    }

    // Declaration order matters: the strip refers to the timeline and all three refer to the
    // processor, so the processor is made before them and destroyed after them.
    int width;
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
    vm_app::TimelineView timeline { *processor };
    vm_app::TrackStrip strip { *processor, timeline };
    vm_app::HitsHeader header { *processor };
};

std::vector<juce::String> countTexts (const vm_app::TrackStrip& strip)
{
    std::vector<juce::String> texts;
    for (const auto& row : strip.laneRows())
        texts.push_back (row.countText);
    return texts;
}

TEST (TrackStrip, EveryRowWritesItsCountInOneShapeOrNone)
{
    struct Case
    {
        const char* name;
        int stripWidth;
        bool compact;
        std::vector<juce::String> counts;
    };
    // The form is chosen for all rows together. At 92 px one row cannot fit "of", and both change
    // to the slash; at 58 px, or in a compact timeline, neither shows a count.
    const Case cases[] = {
        { "room for \"of\"", 150, false, { "2 of 4", "2 of 3" } },
        { "one row too narrow for \"of\"", 92, false, { "2/4", "2/3" } },
        { "no room for a bare count", 58, false, { "", "" } },
        { "compact", 150, true, { "", "" } },
    };
    for (const auto& c : cases)
    {
        StripBench bench (c.stripWidth);
        bench.processor->setSensitivity (0.6); // 2 kicks and 2 snares stand out
        bench.timeline.setCompact (c.compact);
        bench.place();
        EXPECT_EQ (countTexts (bench.strip), c.counts) << c.name;
    }
}

TEST (TrackStrip, CountFormsInOrder)
{
    const auto forms = vm_app::TrackStrip::countForms (12, 340);
    ASSERT_EQ (forms.size(), 5u);
    // From the roomiest form to the tightest. The first three have the same text and level, and
    // only the third condenses the lane's title to make room; then the slash form and the bare
    // count follow.
    const std::pair<int, const char*> want[] = { { 0, "12 of 340" }, { 0, "12 of 340" }, { 0, "12 of 340" }, { 1, "12/340" }, { 2, "12" } };
    for (std::size_t i = 0; i < forms.size(); ++i)
    {
        EXPECT_EQ (forms[i].level, want[i].first) << i;
        EXPECT_EQ (forms[i].text, want[i].second) << i;
        EXPECT_EQ (forms[i].condensedTitle, i == 2) << i;
    }
}

TEST (HitsHeader, SummaryCountsTheShownLanesThatHaveRows)
{
    struct Case
    {
        const char* name;
        bool fullMix;
        std::vector<bool> shown;
        int withoutRow; ///< a lane the layout gives no row; -1 none
        const char* summary;
    };
    // Lane 2 is the full mix. While it is shown and has a row, it speaks alone: 2 of 5. Otherwise
    // the other lanes are added up, 2 of 4 and 2 of 3 giving 4 of 7. A lane without a row is left
    // out even if it is switched on, so the kick alone gives 2 of 4.
    const Case cases[] = {
        { "full mix alone", true, { true, true, true }, -1, "Full mix: 2 shown of 5 found" },
        { "full mix hidden: the others added", true, { true, true, false }, -1, "Lanes shown: 4 shown of 7 found" },
        { "full mix without a row", true, { true, true, true }, 2, "Lanes shown: 4 shown of 7 found" },
        { "a rowless lane left out", false, { true, true }, 1, "Lanes shown: 2 shown of 4 found" },
        { "none shown", false, { false, false }, -1, "No lane shown" },
    };
    for (const auto& c : cases)
    {
        StripBench bench (150, c.fullMix);
        bench.processor->setSensitivity (0.6);
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            bench.processor->setLaneShown (i, c.shown[i]);
        const int rowless = c.withoutRow;
        // Replaces the layout's answer, so a lane can lose its row without making the window low.
        // The refresh afterwards is needed for the summary to ask again.
        bench.header.hasRow = [rowless] (std::size_t lane) { return static_cast<int> (lane) != rowless; };
        bench.header.refresh();
        EXPECT_EQ (bench.header.summaryText(), c.summary) << c.name;
    }
}

TEST (HitsHeader, SliderEnds)
{
    StripBench bench (150);
    auto& slider = bench.header.sensitivitySlider();
    // The slider runs against the sensitivity: 1 - value / 100, so 0 gives 1.0 and 100 gives 0.0.
    const std::pair<double, double> cases[] = { { 0.0, 1.0 }, { 100.0, 0.0 }, { 50.0, 0.5 } };
    for (const auto& [value, sensitivity] : cases)
    {
        // Synchronous notification, so the processor has the new value before the next line reads
        // it.
        slider.setValue (value, juce::sendNotificationSync);
        bench.header.refresh();
        EXPECT_DOUBLE_EQ (bench.processor->editorModel().hitSensitivity, sensitivity) << value;
        EXPECT_EQ (bench.header.valueText(), juce::String (static_cast<int> (value))) << value;
    }
    // Without a song the controls are off and the texts and rows are empty.
    StripBench closed (150, false, false);
    EXPECT_FALSE (closed.header.sensitivitySlider().isEnabled());
    EXPECT_EQ (closed.header.summaryText(), "");
    EXPECT_TRUE (closed.strip.laneRows().empty());
    EXPECT_FALSE (closed.strip.zoomInButton().isEnabled());
}

struct StripWindow
{
    // The bench is declared before the fixture that takes it, so it exists when the window is
    // made. The wait lets the first paint finish.
    StripWindow() : fixture (bench, 1320, 560) { WindowFixture::pump (60); }

    StripBench bench { 150 };
    WindowFixture fixture;
};

TEST (TrackStripWindow, ClickingTheSnareRowHidesItsLane)
{
    StripWindow w;
    auto& bench = w.bench;
    const auto layout = bench.timeline.rowLayout();
    // The snare is taken by index, so the layout must have given both lanes a row.
    ASSERT_EQ (layout.lanes.size(), 2u);
    const auto snare = layout.lanes[1].area;
    // The centre of the row is measured along the timeline and would miss the strip, which is 150
    // px wide; x is set to 60 and only the height is kept.
    WindowDriver (bench.strip).click (snare.getCentre().toFloat().withX (60.0f));
    bench.place();
    bench.timeline.repaint();
    WindowFixture::pump (80);
    EXPECT_FALSE (bench.processor->editorModel().lane_shown (1));
    const auto image = w.fixture.snapshot();
    velmora::test::keepSnapshot (image, "strip_snare_hidden");
    const int y = snare.getCentreY();
    EXPECT_EQ (hexOf (pixelAt (image, 40, snare.getBottom() - 2)), hexOf (juce::Colour (0xff15171cu))) << "the strip's lane row";
    const auto strip = bench.strip.laneRows()[1];
    // The strip sits at the origin of the bench, so its eye rectangle can be used on the whole
    // image unchanged.
    EXPECT_GT (velmora::test::countNear (image, strip.eye, juce::Colour (0xff5d6370u), 12), 4) << "the struck-through eye";
    // The search covers the timeline's share of the row, from 150 to 1320, since the hits are
    // greyed there and not in the strip.
    EXPECT_GT (velmora::test::countNear (image, juce::Rectangle<int> (150, snare.getY(), 1170, snare.getHeight()),
                                         juce::Colour (0xff3a404bu), 12), 0)
        << "the snare's hits greyed at " << y;
    EXPECT_TRUE (bench.header.summaryText().startsWith ("Lanes shown: ")) << bench.header.summaryText();
    // The snare's 3 hits have left the total. The shown number is not checked, as this test sets
    // no sensitivity.
    EXPECT_TRUE (bench.header.summaryText().endsWith (" of 4 found")) << "the kick alone";
}

TEST (TrackStripWindow, TheRowsUnderThePointerNameThemselvesInPlainWords)
{
    StripWindow w;
    auto& strip = w.bench.strip;
    const auto layout = w.bench.timeline.rowLayout();
    const std::pair<juce::Rectangle<int>, const char*> rows[] {
        { layout.hitsHeader, "Hit detection: the hits found in each lane of the song. Show or hide the lanes (every lane, also those a "
                             "low window has no row for)" },
        { layout.energy, "Energy: how intense the song is from moment to moment (its loudness, how busy its hits are, how bright it "
                         "sounds), from its quietest to its loudest. Show or hide this lane." },
        { layout.vocals, "Vocals: where someone sings (or raps), from a small model that runs on this computer; the shaded passages "
                         "are the sung ones. Show or hide this lane." },
    };
    for (const auto& [row, tip] : rows)
    {
        // An empty row would send the pointer to some other row, whose tooltip would be compared
        // instead.
        ASSERT_FALSE (row.isEmpty()) << tip;
        // The tooltip depends on what lies under the real pointer, so the pointer is moved and the
        // event given time to arrive.
        juce::Desktop::setMousePosition (strip.localPointToGlobal (juce::Point<int> (60, row.getCentreY())));
        WindowFixture::pump (20);
        EXPECT_EQ (strip.getTooltip(), juce::String (tip));
    }
}

TEST (TrackStripWindow, TheSliderDraggedToItsEndShowsEveryHit)
{
    StripWindow w;
    auto& bench = w.bench;
    bench.processor->setSensitivity (0.6);
    bench.place();
    bench.timeline.repaint();
    WindowFixture::pump (60);
    // The count comes from the last paint, so the repaint and the wait above are needed to have it
    // taken at 0.6.
    const int before = bench.timeline.paintCounts().hits;
    const auto slider = bench.header.sensitivitySlider().getBounds();
    // The drag ends 30 px beyond the slider, which has to stop at 100 rather than pass it. That is
    // sensitivity 0, where more hits are drawn than at 0.6.
    WindowDriver (bench.header).drag (slider.getCentre().toFloat(), { static_cast<float> (slider.getRight() + 30), static_cast<float> (slider.getCentreY()) });
    bench.place();
    bench.timeline.repaint();
    WindowFixture::pump (80);
    EXPECT_EQ (bench.header.valueText(), "100");
    EXPECT_GT (bench.timeline.paintCounts().hits, before);
}

TEST (TrackStripWindow, ANewSongWithEqualShownCountsRepaintsItsTotals)
{
    StripWindow w;
    auto& bench = w.bench;
    bench.processor->setSensitivity (0.6);
    bench.place();
    WindowFixture::pump (60);
    // The box of the first row's count is kept, and the same screen area is compared before and
    // after.
    const auto box = bench.strip.laneRows()[0].count;
    ASSERT_EQ (bench.strip.laneRows()[0].countText, "2 of 4");
    const auto before = WindowFixture::captureScreen().getClippedImage (box);

    auto map = std::make_shared<velmora::BeatMap> (*velmora::test::strip_song (false)->map);
    // The lanes are shared and constant, so a copy is changed and put in their place.
    auto lanes = *map->lanes;
    for (auto& lane : lanes.hits)
    {
        // The three lists run in parallel, one entry for each hit, so all of them must grow
        // together.
        lane.t.push_back (14.0);
        lane.strength.push_back (0.8);
        lane.salience.push_back (0.1); // never stands out: the shown counts stay
    }
    map->lanes = std::make_shared<const velmora::Lanes> (std::move (lanes));
    bench.processor->songLoaded (velmora::test::song_of (*map), false);
    // Set again so that the new song is counted at the same sensitivity: 2 are shown as before,
    // and only the total goes from 4 to 5.
    bench.processor->setSensitivity (0.6);
    bench.strip.refresh(); // the editor's refresh; only the strip's own repaint redraws it
    WindowFixture::pump (80);
    // The text is right as soon as refresh has run, which says nothing about the screen; the
    // pixels below show whether the strip asked for a repaint.
    ASSERT_EQ (bench.strip.laneRows()[0].countText, "2 of 5");
    const auto after = WindowFixture::captureScreen().getClippedImage (box);
    EXPECT_GT (countDiffering (before, after, box.withZeroOrigin()), 0)
        << "the strip repainted \"2 of 5\" on the screen";
}

} // namespace
