// The standalone editor's timeline and the player under it, driven by clicks in a real window:
// the loop follows what the mouse selects, and the playhead stays where it is put while no
// audio device runs.

#include "tests/app/editor/editor_support.h"
#include "tests/app/timeline/timeline_song.h"
#include "tests/support/window_driver.h"
#include "tests/support/window_fixture.h"

#include "app/timeline/TimelineView.h"
#include "core/editor/editor_model.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::EditorUnderTest;
using velmora::test::WindowDriver;
using velmora::test::WindowFixture;
using Wrapper = juce::AudioProcessor::WrapperType;

/** The standalone editor over the timeline song (sections Intro 0 s, Build 8 s, Drop 16 s),
    showing 0..16 s in a window. */
struct PlayingEditor
{
    explicit PlayingEditor (bool deviceRuns)
    {
        if (deviceRuns)
        {
            // As the program prepares the processor for the device it opened.
            t.processor->setPlayConfigDetails (0, 2, 48000.0, 512);
            t.processor->prepareToPlay (48000.0, 512);
        }
        t.processor->songLoaded (velmora::test::timeline_song(), false);
        velmora::test::show_first_half (*t.processor);
        fixture = std::make_unique<WindowFixture> (*t.editor, 1320, 760);
        WindowFixture::pump (100);
    }

    /** A left click at the song time in the given row of the timeline, then time for the
        editor's 30-per-second timer. */
    void clickAt (double seconds, juce::Rectangle<int> row)
    {
        auto& timeline = t.editor->timeline();
        const auto x = static_cast<float> (t.processor->editorModel().x_of_time (seconds));
        WindowDriver (timeline).click ({ x, static_cast<float> (row.getCentreY()) });
        WindowFixture::pump (200);
    }

    /** Plays blocks from the time until a second has passed; where the player then stands. */
    double playOneSecondFrom (double seconds)
    {
        auto& player = t.processor->playback();
        player.seek (seconds);
        player.playing = true;
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        for (int block = 0; block < 100; ++block)
            t.processor->processBlock (buffer, midi);
        player.playing = false;
        return player.rawPosition();
    }

    EditorUnderTest t { Wrapper::wrapperType_Standalone };
    std::unique_ptr<WindowFixture> fixture;
};

TEST (EditorPlayback, TheLoopFollowsTheSectionTheMouseSelects)
{
    PlayingEditor e (true);
    auto& model = e.t.processor->editorModel();
    model.select_section (1);
    e.t.processor->setLoop (true);
    ASSERT_NEAR (e.playOneSecondFrom (7.5), 0.5, 1e-9) << "the Intro loops";

    e.clickAt (12.0, e.t.editor->timeline().rowLayout().sections);
    ASSERT_EQ (model.loop_range(), (std::optional<std::pair<double, double>> { { 8.0, 16.0 } })) << "the Build is selected";
    EXPECT_NEAR (e.playOneSecondFrom (15.5), 8.5, 1e-9) << "the loop plays the section the click selected";
}

TEST (EditorPlayback, AClickPlacesThePlayheadWhileNoDeviceRuns)
{
    PlayingEditor e (false);
    const auto& model = e.t.processor->editorModel();
    e.clickAt (12.0, e.t.editor->timeline().rowLayout().song);
    EXPECT_NEAR (model.playhead, 12.0, 0.02);
    // Playing is not possible, but the playhead stays put across many timer ticks.
    WindowFixture::pump (300);
    EXPECT_NEAR (model.playhead, 12.0, 0.02);
}

} // namespace
