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

#include <cmath>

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

// Left alone, the editor stops its timers; what moves afterwards must still reach the screen.
// Each case parks the pointer away from the window, waits past the second the editor keeps
// ticking after the last event, then looks at the X screen itself, as a person would: a
// snapshot of the component paints it afresh and would show the change anyway.
constexpr int leftAloneMs = 1500;

/** Where no window of the tests lies on the virtual screen of 1920 x 1080. */
const juce::Point<int> awayFromEveryWindow { 1900, 1060 };

/** The screen area of the timeline's columns from one song time to another. */
juce::Rectangle<int> timelineColumnsOnScreen (const PlayingEditor& e, double from, double to)
{
    auto& timeline = e.t.editor->timeline();
    const auto& model = e.t.processor->editorModel();
    const auto left = static_cast<int> (std::floor (model.x_of_time (from)));
    const auto right = static_cast<int> (std::ceil (model.x_of_time (to)));
    const auto song = timeline.rowLayout().song;
    return timeline.localAreaToGlobal (juce::Rectangle<int> (left, song.getY(), right - left, song.getHeight()));
}

TEST (EditorLeftAlone, PlaybackStartedLaterMovesThePlayheadOnTheScreen)
{
    WindowFixture::movePointerTo (awayFromEveryWindow);
    PlayingEditor e (true);
    auto& processor = *e.t.processor;
    processor.setAudioOutput (true, {});
    WindowFixture::pump (leftAloneMs);

    processor.setPlaying (true);
    // Past the second of ticks that starting playback gave: only playback keeps them going now.
    WindowFixture::pump (leftAloneMs);
    const auto before = WindowFixture::captureScreen();
    ASSERT_TRUE (before.isValid());
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int block = 0; block < 200; ++block) // two seconds at 48 kHz
        processor.processBlock (buffer, midi);
    WindowFixture::pump (200);
    const auto after = WindowFixture::captureScreen();
    ASSERT_TRUE (after.isValid());
    processor.setPlaying (false);
    velmora::test::keepSnapshot (after, "editor_left_alone_playing");

    EXPECT_NEAR (processor.editorModel().playhead, 2.0, 0.1) << "the model follows the player";
    // A few pixels either side of 2 s, where the playhead now stands and did not before.
    const auto& model = processor.editorModel();
    const double pixel = model.time_at_x (1.0) - model.time_at_x (0.0);
    EXPECT_GT (velmora::test::countDiffering (before, after, timelineColumnsOnScreen (e, 2.0 - 4 * pixel, 2.0 + 4 * pixel)), 0)
        << "the playhead is drawn where the player is";
}

TEST (EditorLeftAlone, ADragLaterShowsItsTimeSelection)
{
    WindowFixture::movePointerTo (awayFromEveryWindow);
    PlayingEditor e (false);
    WindowFixture::pump (leftAloneMs);
    // Inside the dragged span, clear of its edges and of the playhead the press puts at 4 s.
    const auto inside = timelineColumnsOnScreen (e, 4.5, 5.5);
    const auto before = WindowFixture::captureScreen();
    ASSERT_TRUE (before.isValid());

    auto& timeline = e.t.editor->timeline();
    const auto& model = e.t.processor->editorModel();
    const auto y = static_cast<float> (timeline.rowLayout().song.getCentreY());
    WindowDriver (timeline).drag ({ static_cast<float> (model.x_of_time (4.0)), y }, { static_cast<float> (model.x_of_time (6.0)), y },
                                  juce::ModifierKeys::shiftModifier);
    WindowFixture::pump (200);
    const auto after = WindowFixture::captureScreen();
    ASSERT_TRUE (after.isValid());
    velmora::test::keepSnapshot (after, "editor_left_alone_dragged");

    ASSERT_TRUE (model.timeSelection.has_value());
    EXPECT_NEAR (model.timeSelection->start, 4.0, 0.05);
    EXPECT_NEAR (model.timeSelection->end, 6.0, 0.05);
    // The selection's tint covers the whole span between its edges on the screen.
    EXPECT_GT (velmora::test::countDiffering (before, after, inside), inside.getWidth() * inside.getHeight() / 2)
        << "the selection is drawn";
}

} // namespace
