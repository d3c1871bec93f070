// Running commands through the processor: every run commits, merged runs make one undo step,
// a marker edit keeps the song view and clicks; the automatic-marker preview, the song volume
// and playing from near the end.

#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace
{

using velmora::test::BarSpec;
using velmora::test::make_song;
using velmora::test::sine_audio;

// Counts the change notices sent to listeners, so a test can tell how many runs were announced.
struct Counter : vm_app::Processor::Listener
{
    void processorChanged() override { ++calls; }
    int calls = 0;
};

// Starts each test with a song of four bars, three markers at 1, 2 and 3 s, a history without undo
// steps and no schedule left to take.
class Commands : public ::testing::Test
{
protected:
    Commands()
    {
        processor->prepareToPlay (48000.0, 512);
        processor->songLoaded (make_song ({ BarSpec {}, BarSpec {}, BarSpec {}, BarSpec {} }, 0.5, sine_audio (9.0)), false);
        // The last argument is false, so each marker is committed on its own and not merged with
        // the one before.
        for (const double t : { 1.0, 2.0, 3.0 })
            EXPECT_TRUE (processor->run (*processor->editorModel().add_marker_command (t, true), velmora::AddedAt::editor, false));
        // Installed again, the song with its three markers starts a fresh history.
        processor->songLoaded (processor->currentSong().first, false);
        (void) newSchedule();
        // Added last, so the commits made while setting up are not counted.
        processor->addListener (&counter);
    }
    // The counter is declared after the processor and is destroyed before it, so it must leave the
    // listener list first.
    ~Commands() override { processor->removeListener (&counter); }

    /** The schedule the audio thread would take now when it is a new one, else null. */
    const velmora::ClickSchedule* newSchedule()
    {
        const auto* schedule = processor->playback().handover.take();
        // exchange() stores the schedule just taken and returns the one from the call before.
        // Equal pointers mean nothing new was handed over, so the caller gets null.
        return std::exchange (lastSchedule, schedule) == schedule ? nullptr : schedule;
    }

    // Declared first, so JUCE is running before the processor is made and until after it is
    // destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
    Counter counter;
    const velmora::ClickSchedule* lastSchedule = nullptr;
};

TEST_F (Commands, MergedRunsWithOneLabelMakeOneUndoStepAndEachCommits)
{
    auto& editor = processor->editorModel();
    editor.set_selection ({ processor->currentSong().first->map->cues[1].id });
    const auto revisionBefore = processor->currentSong().second;
    // Only the first run passes false and opens a new step; the four after it merge into that
    // step.
    for (int i = 0; i < 5; ++i)
    {
        const auto nudge = editor.nudge_command (1, 0);
        ASSERT_TRUE (nudge.has_value());
        ASSERT_TRUE (processor->run (*nudge, velmora::AddedAt::editor, i > 0)) << processor->statusLine();
    }
    // The history counts the opened state as a step: one for the open and one for the five merged
    // nudges.
    EXPECT_EQ (processor->editHistory().steps.size(), 2u);
    EXPECT_EQ (processor->currentSong().second, revisionBefore + 5);
    EXPECT_EQ (counter.calls, 5);
    // Five nudges of 0.01 s move the marker from 2.0 to 2.05.
    EXPECT_NEAR (processor->currentSong().first->map->cues[1].t, 2.05, 1e-9);
    ASSERT_TRUE (processor->undo());
    EXPECT_EQ (processor->currentSong().first->map->cues[1].t, 2.0);
    // The single undo took back all five nudges, so only the opened state is left and there is
    // nothing more to undo.
    EXPECT_FALSE (processor->undo());
}

TEST_F (Commands, AMarkerOnlyEditKeepsTheViewAndTheClicks)
{
    const auto view = processor->currentSong().first->view;
    const auto add = processor->editorModel().add_marker_command (4.0, true);
    ASSERT_TRUE (add.has_value());
    ASSERT_TRUE (processor->run (*add, velmora::AddedAt::editor, false));
    // Compares pointers: the view must be the very same object, not a rebuilt one with equal
    // content.
    EXPECT_EQ (processor->currentSong().first->view, view);
    EXPECT_EQ (processor->currentSong().first->map->cues.size(), 4u);
    // Null means that no new schedule was handed over since the fixture last took one.
    EXPECT_EQ (newSchedule(), nullptr);

    // The schedule this may produce is taken at once, so the one checked below can only come from
    // the marker edit.
    processor->setClickMarkers (true);
    (void) newSchedule();
    ASSERT_TRUE (processor->run (*processor->editorModel().add_marker_command (5.0, true), velmora::AddedAt::editor, false));
    const auto* schedule = newSchedule();
    ASSERT_NE (schedule, nullptr) << "with the marker click on, the markers' clicks follow";
    // Three markers from the fixture and the two added here, at 4.0 and 5.0.
    EXPECT_EQ (schedule->marker_times.size(), 5u);
}

TEST_F (Commands, UndoRightAfterAnOpenReturnsFalseAndKeepsTheStatusLine)
{
    processor->setStatus ("Kept.");
    EXPECT_FALSE (processor->undo());
    EXPECT_FALSE (processor->redo());
    EXPECT_EQ (processor->statusLine(), "Kept.");
}

TEST_F (Commands, ARefusedCommandLeavesItsSentenceAndNoCommit)
{
    velmora::RenameMarker rename;
    rename.id = 99;
    rename.name = "Nobody";
    // A refusal must leave both the revision and the history untouched; the one step left is the
    // opened state.
    const auto revision = processor->currentSong().second;
    EXPECT_FALSE (processor->run (velmora::Command { rename }, velmora::AddedAt::editor, false));
    EXPECT_FALSE (processor->statusLine().isEmpty());
    EXPECT_EQ (processor->currentSong().second, revision);
    EXPECT_EQ (processor->editHistory().steps.size(), 1u);
}

TEST_F (Commands, ThePreviewIsComputedOnceUntilAnInputChanges)
{
    processor->autoMarkerForm().kind = 1;
    processor->showAutoMarkers (true);
    // Showing the preview computes it once. The two refreshes below find the same inputs and must
    // reuse the result.
    EXPECT_EQ (processor->autoPreviewComputations(), 1u);
    EXPECT_FALSE (processor->autoMarkerPreview().summary.empty());
    EXPECT_FALSE (processor->editorModel().markerPreview.empty());
    processor->refreshAutoMarkerPreview();
    processor->refreshAutoMarkerPreview();
    EXPECT_EQ (processor->autoPreviewComputations(), 1u);

    // Changing the form alone computes nothing; the next refresh notices the new value and raises
    // the count to 2.
    processor->autoMarkerForm().every = 2;
    processor->refreshAutoMarkerPreview();
    EXPECT_EQ (processor->autoPreviewComputations(), 2u);
    processor->showAutoMarkers (false);
    EXPECT_TRUE (processor->editorModel().markerPreview.empty());
}

TEST_F (Commands, SongVolumeIsClampedAndNotANumberIsTheDefault)
{
    struct Case
    {
        const char* name;
        float value;
        float stored;
    };
    // Finite values are clamped to 0 to 1, so 2.0 becomes 1.0. Infinity is not clamped to 1 but
    // treated like not a number, and both give the default 0.7.
    const Case cases[] = {
        { "above one", 2.0f, 1.0f },
        { "below zero", -0.5f, 0.0f },
        { "inside", 0.25f, 0.25f },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), 0.7f },
        { "infinite", std::numeric_limits<float>::infinity(), 0.7f },
    };
    for (const auto& c : cases)
    {
        processor->setSongVolume (c.value, false);
        EXPECT_EQ (processor->songVolume(), c.stored) << c.name;
    }
}

TEST_F (Commands, PlayFiveMillisecondsBeforeTheEndStartsAtZero)
{
    processor->setAudioOutput (true, "Speakers");
    auto& editor = processor->editorModel();
    const double end = processor->currentSong().first->view->durationSec;
    // So close to the end there is next to nothing left to play, so starting goes back to 0 and
    // moves the editor's playhead along with the player.
    editor.set_playhead (end - 0.005);
    processor->setPlaying (true);
    EXPECT_TRUE (processor->isPlaying());
    EXPECT_EQ (editor.playhead, 0.0);
    EXPECT_DOUBLE_EQ (processor->playback().rawPosition(), 0.0);

    processor->setPlaying (false);
    // Half a second before the end is far enough away: playback starts where the playhead stands.
    editor.set_playhead (end - 0.5);
    processor->setPlaying (true);
    EXPECT_EQ (editor.playhead, end - 0.5);
}

TEST_F (Commands, ShowModeStaysOffWithoutASong)
{
    // Takes away the song the fixture loaded.
    processor->songLoaded (nullptr, false);
    processor->setShowMode (true);
    EXPECT_FALSE (processor->showMode());
}

} // namespace
