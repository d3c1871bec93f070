// Find similar as a background job of the processor, and comparing the open map with its other
// version: which searches and comparisons deliver, and what they deliver.

#include "tests/app/processor/test_song.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/temp_folder.h"

#include "core/song/loaded_song.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using velmora::test::BarSpec;
using velmora::test::make_song;
using velmora::test::pump_for;
using velmora::test::pump_until;

// Members are initialised before the constructor body runs, so the processor already exists when
// the song is loaded: 16 bars of four half-second beats, from 0.5 to 32.5 seconds. On destruction
// the order reverses, and the processor goes before JUCE does.
class FindSimilar : public ::testing::Test
{
protected:
    FindSimilar() { processor->songLoaded (make_song (std::vector<BarSpec> (16), 0.5), false); }

    void search (double t0, double t1)
    {
        processor->editorModel().set_time_selection (t0, t1);
        processor->findSimilar();
    }

    /** Pumps until no search runs, then a little more for a superseded job's continuation. */
    bool settle()
    {
        // A cancelled job no longer counts as the running search, so this wait can end while that
        // job's continuation is still on its way.
        const bool ended = pump_until ([this] { return processor->runningSearch() == nullptr; });
        pump_for (100);
        return ended;
    }

    [[nodiscard]] const std::optional<velmora::SimilarResult>& result() { return processor->similarSession().result; }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

TEST_F (FindSimilar, OfTwoQuickSearchesOnlyTheSecondDelivers)
{
    search (1.0, 3.0);
    // Read after the first search has started, so only later changes count: the second call's
    // cancel gives before + 1 and its delivery before + 2. A delivery from the first search as
    // well would break the sum.
    const auto before = processor->similarGeneration();
    search (5.0, 7.0);
    ASSERT_TRUE (settle());
    ASSERT_TRUE (result().has_value());
    EXPECT_EQ (result()->t0, 5.0);
    EXPECT_EQ (result()->t1, 7.0);
    EXPECT_EQ (processor->similarGeneration(), before + 2) << "raised once by the cancel and once by the end";
    // This map has no envelopes to compare: the search's refusal is the result's message.
    EXPECT_EQ (result()->message.rfind ("This beat map has no transient envelopes", 0), 0u) << result()->message;
}

TEST_F (FindSimilar, ANewSongCancelsTheSearch)
{
    search (1.0, 3.0);
    processor->songLoaded (make_song (std::vector<BarSpec> (8), 0.5), false);
    // Checked before any messages are pumped, so songLoaded() itself has to cancel the search. The
    // pumping that follows gives a late result the chance to show up.
    EXPECT_EQ (processor->runningSearch(), nullptr);
    ASSERT_TRUE (settle());
    EXPECT_FALSE (result().has_value());
}

TEST_F (FindSimilar, EditsKeepTheResult)
{
    search (1.0, 3.0);
    // The edit follows the start with no messages pumped between, and unlike a new song it must
    // neither cancel the search nor clear its result.
    ASSERT_TRUE (processor->run (velmora::AddMarker { 4.0, "Edit", std::nullopt, "", 0 }, velmora::AddedAt::editor, false));
    ASSERT_TRUE (settle());
    ASSERT_TRUE (result().has_value());
    EXPECT_EQ (result()->t0, 1.0);
}

TEST_F (FindSimilar, ASearchRunningAtDestructionEndsWithTheProcessor)
{
    processor->similarSession().mode = velmora::SimilarMode::sound;
    search (1.0, 3.0);
    // The job is held here beyond the life of the processor, because its flag is read after the
    // reset. A search that had already ended would give null and leave nothing to test.
    const auto job = processor->runningSearch();
    ASSERT_NE (job, nullptr);
    processor.reset();
    EXPECT_TRUE (job->cancelled.load()) << "the destructor cancels the search first";
}

TEST_F (FindSimilar, TheSelectionAndTheCurrentMatchPlayOneAfterTheOther)
{
    processor->prepareToPlay (48000.0, 512);
    processor->songLoaded (make_song (std::vector<BarSpec> (16), 0.5, velmora::test::sine_audio (34.0)), false);
    auto& session = processor->similarSession();
    velmora::SimilarResult found;
    found.t0 = 2.5;
    found.t1 = 4.5;
    // The match starts at 10.5 and lasts 2.0 seconds, hence the stop time of 12.5 at the end. The
    // result is set by hand, so no search has to run.
    found.matches = { { 10.5, 2.0, 1.0, false, 0 } };
    session.set_result (found);
    session.alternate = true;
    EXPECT_FALSE (processor->playMatches()) << "no current match, nothing to play";

    session.select (0);
    EXPECT_FALSE (processor->playMatches()) << "no audio output";
    processor->setAudioOutput (true, "Test output");
    ASSERT_TRUE (processor->playMatches());
    auto& player = processor->playback();
    EXPECT_TRUE (player.playing);
    EXPECT_EQ (player.stopTime(), 4.5);
    EXPECT_EQ (processor->editorModel().playhead, 2.5);

    // While the player runs, this call changes nothing. It moves on to the match only once playing
    // is false, which the test sets by hand below.
    processor->playNextMatch();
    EXPECT_EQ (player.stopTime(), 4.5) << "the selection still plays";
    player.playing = false; // the stop time was reached
    processor->playNextMatch();
    EXPECT_TRUE (player.playing);
    EXPECT_EQ (player.stopTime(), 12.5);
    EXPECT_EQ (processor->editorModel().playhead, 10.5);
}

// No song is loaded at the start, so each test calls installWithOther() first. The folder is
// declared before the processor and so outlives it, which keeps the file in place until the
// processor is gone.
class Comparison : public ::testing::Test
{
protected:
    /** Installs a song whose other version is the file at path. */
    void installWithOther (const std::filesystem::path& path)
    {
        auto song = std::make_shared<velmora::LoadedSong> (*make_song (std::vector<BarSpec> (4), 0.5));
        song->otherVersion = velmora::MapHeader { "1b4e28ba-2fa1-41d2-883f-0016d3cca427", "6fa459ea-ee8a-4ca4-894e-db77e160355e", "" };
        song->otherVersionPath = path;
        processor->songLoaded (song, false);
    }

    [[nodiscard]] std::filesystem::path notAMap() const
    {
        const auto path = folder.path() / "song.wav.velmora";
        std::ofstream (path) << "these are not the droids";
        return path;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    velmora::test::TempFolder folder;
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

TEST_F (Comparison, AFileThatIsNotAMapGivesOneLine)
{
    installWithOther (notAMap());
    processor->compareVersions();
    EXPECT_TRUE (processor->otherVersion().comparing);
    ASSERT_TRUE (pump_until ([this] { return ! processor->otherVersion().comparing; }));
    const auto& lines = processor->otherVersion().lines;
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].rfind ("The file could not be read. ", 0), 0u) << lines[0];

    processor->dismissComparison();
    EXPECT_TRUE (processor->otherVersion().lines.empty());
    EXPECT_TRUE (processor->otherVersion().facts.has_value()) << "only the lines are hidden";
}

TEST_F (Comparison, ForgettingTheOtherVersionDuringACompareShowsNoLines)
{
    installWithOther (notAMap());
    processor->compareVersions();
    processor->dismissOtherVersion();
    // A wait for comparing to turn false could end at once, so a fixed time is pumped instead. It
    // lets the outcome of the dropped comparison arrive, and it must then leave no lines.
    pump_for (300);
    EXPECT_FALSE (processor->otherVersion().facts.has_value());
    EXPECT_FALSE (processor->otherVersion().comparing);
    EXPECT_TRUE (processor->otherVersion().lines.empty());
}

} // namespace
