/*
 * Places a show view at chosen song times and compares the texts it offers for drawing with those
 * in its readout. A song, a speed or a timecode setting goes into the processor first, and
 * setPosition then works the readout out, so a changed setting is checked after another
 * setPosition. The view is not put in a window, and no pixels are read.
 */
#include "tests/app/show/show_song.h"

#include "core/time/frame_rate.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::ShowSong;

struct Texts
{
    const char* counter;
    const char* next;
    const char* countdown;
    const char* detail;
    const char* following;
    const char* last;
};

// Checks each text in the readout and, where the view has a getter for it, there too. The
// counter's two sources agree inside a bar but not everywhere: without a song counterText gives a
// status while the readout's counter is empty, so this suits positions with a beat.
void expectTexts (const vm_app::ShowView& view, const Texts& want, const char* name)
{
    const auto& r = view.readout();
    EXPECT_EQ (view.counterText(), want.counter) << name;
    EXPECT_EQ (r.counter, want.counter) << name;
    EXPECT_EQ (view.nextText(), want.next) << name;
    EXPECT_EQ (r.countdown, want.countdown) << name;
    EXPECT_EQ (view.countdownText(), want.countdown) << name;
    EXPECT_EQ (r.countdownDetail, want.detail) << name;
    EXPECT_EQ (r.following, want.following) << name;
    EXPECT_EQ (view.followingText(), want.following) << name;
    EXPECT_EQ (r.last, want.last) << name;
}

TEST (ShowTexts, FollowThePositionTheSpeedAndTheMarkers)
{
    struct Case
    {
        const char* name;
        double t;
        int speedPercent;
        Texts want;
    };
    // A beat lasts 0.5 s and a bar 2 s, so 5.05 s is ten beats in: bar 3, beat 3. Verse at 6.25 s
    // is 1.2 s or 2.4 beats away, shown as 2. Half speed doubles the seconds to 2.4 but leaves the
    // beats alone. At 6.3 s Verse has just passed, yet it still stands as next with "now", and
    // Intro as last. Chorus and Stab share 12.25 s, hence the "+1".
    const Case cases[] = {
        { "third beat of bar 3", 5.05, 100, { "3.3", "Verse", "2", "Bar 4 beat 1   1.2 s", "Chorus +1", "Intro" } },
        { "just past Verse", 6.3, 100, { "4.1", "Verse", "now", "Bar 4 beat 1   0.0 s", "Chorus +1", "Intro" } },
        { "half speed doubles the seconds", 5.05, 50, { "3.3", "Verse", "2", "Bar 4 beat 1   2.4 s", "Chorus +1", "Intro" } },
        { "after the last marker", 20.0, 100, { "11.1", "No more markers", "", "", "", "Chorus +1" } },
    };
    for (const auto& c : cases)
    {
        // A new song for each case, so the half speed does not carry over.
        ShowSong song;
        song.processor->setSpeed (c.speedPercent);
        vm_app::ShowView view (*song.processor);
        view.setSize (1320, 760);
        view.setPosition (c.t);
        expectTexts (view, c.want, c.name);
    }
}

TEST (ShowTexts, FactsOfTheMoment)
{
    ShowSong song;
    vm_app::ShowView view (*song.processor);
    view.setSize (1320, 760);
    view.setPosition (5.05);
    const auto& r = view.readout();
    EXPECT_EQ (r.signature, "4/4");
    EXPECT_EQ (r.tempo, "120.0");
    EXPECT_EQ (r.songTime, "0:05.05");
    EXPECT_EQ (r.sectionName, "Intro");
    EXPECT_TRUE (r.counterPresent);
    EXPECT_TRUE (r.insideBar);
    // Counted from 0, so 2 is the beat that the counter shows as 3.
    EXPECT_EQ (r.beatInBar, 2);
    EXPECT_TRUE (r.nextPresent);
    EXPECT_TRUE (r.timecode.endsWith (" " + juce::String (velmora::frame_rate_name (song.processor->markerListModel().timecode.rate))))
        << r.timecode;
}

TEST (ShowTexts, StatusTexts)
{
    using P = velmora::ReadoutPlace;
    const std::pair<P, const char*> cases[] = {
        { P::NoBeats, "No beats in this map" },
        { P::BeforeFirstBeat, "Before the first beat" },
        { P::InBar, "" },
        { P::BetweenBars, "Between two bars" }, // a gap in the grid, not between sections
        { P::AfterLastBar, "After the last bar" },
    };
    for (const auto& [place, text] : cases)
        EXPECT_EQ (vm_app::ShowView::statusText (place), text) << static_cast<int> (place);
}

// With no map there is no length to place a time in, so 3.0 s leaves the playhead at the left end
// of the track.
TEST (ShowTexts, WithoutASongOnlyThePlayheadIsPlaced)
{
    auto processor = velmora::test::make_standalone();
    vm_app::ShowView view (*processor);
    view.setSize (1320, 760);
    view.setPosition (3.0);
    EXPECT_EQ (view.counterText(), "No beats in this map");
    EXPECT_EQ (view.nextText(), "No more markers");
    EXPECT_EQ (view.countdownText(), "");
    EXPECT_EQ (view.readout().playheadX, view.areas().track.getX());
    EXPECT_EQ (view.readout().counter, "");
}

TEST (ShowTexts, ANewFrameRateShowsWhilePaused)
{
    ShowSong song;
    vm_app::ShowView view (*song.processor);
    view.setSize (1320, 760);
    view.setPosition (5.05);
    const auto before = view.readout().timecode;
    const int rate = song.processor->markerListModel().timecode.rate;
    // Picks whichever of 0 and 3 is not in use, so the rate changes whatever the default is.
    song.processor->setTimecodeRate (rate == 0 ? 3 : 0);
    view.setPosition (5.05); // the same time: only the settings changed
    EXPECT_NE (view.readout().timecode, before);
    EXPECT_TRUE (view.readout().timecode.endsWith (juce::String (velmora::frame_rate_name (rate == 0 ? 3 : 0))));
    // With the start at one hour, 5.05 s reads as 01:00:05 and some frames.
    ASSERT_TRUE (song.processor->setTimecodeStart ("01:00:00:00"));
    view.setPosition (5.05);
    EXPECT_TRUE (view.readout().timecode.startsWith ("01:00:05")) << view.readout().timecode;
}

// The number counts the other markers, so 0 adds nothing. A marker without a name still gets a
// text.
TEST (ShowTexts, MarkerTextsNameTheOthersAtTheSamePlace)
{
    velmora::EditorMarker marker;
    marker.name = "Chorus";
    EXPECT_EQ (vm_app::ShowView::markerText (marker, 0), "Chorus");
    EXPECT_EQ (vm_app::ShowView::markerText (marker, 2), "Chorus +2");
    marker.name.clear();
    EXPECT_EQ (vm_app::ShowView::markerText (marker, 0), "Marker");
}

} // namespace
