/*
 * Shows the view in a real window and reads pixels from its snapshots. The tests move the
 * processor's playhead and let messages run, and the vertical blank carries the time to the view,
 * so a snapshot taken before pumping would show the old state. Where to look is worked out from
 * the view's own areas.
 */
#include "tests/app/show/show_song.h"

#include "core/editor/editor_model.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::hexOf;
using velmora::test::pixelAt;
using velmora::test::ShowSong;
using velmora::test::WindowFixture;

/** The show view at 1320 x 760 in a window, the playhead at 5.05 s, paused. */
struct ShowWindow : ShowSong
{
    // The playhead is set before the window opens, so the first blank already finds 5.05 s.
    ShowWindow()
    {
        processor->setPlayhead (5.05);
        view.setSize (1320, 760);
        fixture = std::make_unique<WindowFixture> (view, 1320, 760);
        WindowFixture::pump (80); // the vertical blank places the view at the playhead
    }

    // The processor belongs to the base, so it exists before the view that refers to it. The
    // window comes last and is therefore destroyed before the view it shows.
    vm_app::ShowView view { *processor };
    std::unique_ptr<WindowFixture> fixture;
};

TEST (ShowWindow, TheVerticalBlankPlacesTheViewAtThePlayhead)
{
    ShowWindow w;
    EXPECT_EQ (w.view.counterText(), "3.3");
    EXPECT_EQ (w.view.nextText(), "Verse");
}

TEST (ShowWindow, LightsTheThirdBeatDotAndPlacesTheKnob)
{
    ShowWindow w;
    const auto image = w.fixture->snapshot();
    velmora::test::keepSnapshot (image, "show_5_05");
    // Stops the test here if the bar has no four dots, as the centres are indexed up to 3 below.
    ASSERT_EQ (w.view.showReadout().pattern.size(), 4u);
    const auto centres = velmora::test::dotCentres (w.view);
    EXPECT_EQ (hexOf (pixelAt (image, centres[2].x, centres[2].y)), hexOf (juce::Colour (0xff8c9effu))) << "the current beat";
    const juce::Colour unlit (0xff2e333du);
    for (const std::size_t i : { 0u, 1u, 3u })
    {
        const auto c = pixelAt (image, centres[i].x, centres[i].y);
        EXPECT_GT (c.getBrightness(), unlit.getBrightness()) << "dot " << i << " " << hexOf (c);
    }

    // 32 s is the song's length, 16 bars of 2 s. The second point lies a whole diameter from the
    // centre, twice the radius, so it is clear of the knob.
    const auto [knob, e] = velmora::test::knobOf (w.view, 5.05, 32.0);
    EXPECT_EQ (hexOf (pixelAt (image, knob.x, knob.y)), hexOf (juce::Colour (0xffeef0f4u)));
    EXPECT_NE (hexOf (pixelAt (image, knob.x + juce::roundToInt (e), knob.y)), hexOf (juce::Colour (0xffeef0f4u)));
}

TEST (ShowWindow, DrawsTheCountdownInBrightText)
{
    ShowWindow w;
    const auto image = w.fixture->snapshot();
    const auto row = w.view.areas().countdownRow.getSmallestIntegerContainer();
    const int lit = velmora::test::countNear (image, row, juce::Colour (0xffe3e6ecu), 8);
    EXPECT_GT (lit, 50) << "the countdown \"2\" in large digits";

    // The row's rectangle from before still holds, since moving the playhead does not resize the
    // view.
    w.processor->setPlayhead (6.3);
    WindowFixture::pump (80);
    const auto now = w.fixture->snapshot();
    EXPECT_EQ (w.view.countdownText(), "now");
    EXPECT_GT (velmora::test::countNear (now, row, juce::Colour (0xff8c9effu), 8), 50) << "\"now\" in the accent";
}

} // namespace

namespace
{

TEST (ShowWindow, KeepsUpWithANewTitleAndANewMarker)
{
    ShowWindow w;
    // Both images are taken with the playhead at 5.05 s. It goes to 10 s just to add the marker
    // and is back before the messages run, so the knob cannot cause the difference at the tick.
    const auto before = w.fixture->snapshot();
    const auto titleArea = w.view.areas().title;
    const juce::Colour dim (0xffaab1bdu);
    const int titleBefore = velmora::test::countNear (before, titleArea, dim, 24);

    w.view.setTitle ("A much longer title for the evening's show, in the small text of the title band");
    // A marker at 10 s, where the progress track had no tick: the knob is at 5.05 s.
    w.processor->setPlayhead (10.0);
    ASSERT_TRUE (w.processor->addMarkerAtPlayhead (true));
    w.processor->setPlayhead (5.05);
    WindowFixture::pump (80);
    const auto after = w.fixture->snapshot();
    EXPECT_GT (velmora::test::countNear (after, titleArea, dim, 24), titleBefore + 50) << "the new title is drawn";

    const auto track = w.view.areas().track;
    const float sp = w.view.areas().scale;
    const float B = std::max (10.0f * sp, 6.0f);
    // 10 s of 32 is 0.3125 of the track's width; y lies a little above the top edge of the centred
    // bar, whose height is B.
    const int x = juce::roundToInt (track.getX() + 10.0 / 32.0 * track.getWidth());
    const int y = juce::roundToInt (track.getY() + track.getHeight() / 2.0f - B / 2.0f - 3.0f * sp);
    EXPECT_NE (hexOf (pixelAt (after, x, y)), hexOf (pixelAt (before, x, y))) << "the new marker's tick above the track";
}

} // namespace
