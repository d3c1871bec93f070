// The processor's small operations: showing the hit lanes, opening the export box afresh, and
// what a new song forgets of the one before.

#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"

#include "core/export/export_plan.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::make_song;

// The variable is set before the processor is made and lasts until after it is destroyed, because
// members are built in order of declaration and destroyed in reverse. JUCE comes first for the
// same reason.
struct SmallOperations : ::testing::Test
{
    /** Ends an export as its job would, with one file not written. */
    void failedExport()
    {
        // No export job runs: the outcome is handed straight to exportFinished(). The tests then
        // expect problem to be set and the message to appear as the summary.
        velmora::ExportOutcome outcome;
        outcome.message = "Nothing was exported.";
        outcome.notWritten = { "song.mid: the folder is read-only" };
        processor->exportFinished (velmora::ExportPlan {}, outcome);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    velmora::test::ScopedEnv env { "VELMORA_SETTINGS", "off" };
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

TEST_F (SmallOperations, HitsShownStoresTheOppositeInTheLayout)
{
    auto layout = processor->uiLayout();
    layout.laneHeight = 40;
    processor->setLayout (layout, false);
    // Taken after the lane height is stored, so that change is not counted. From a generation of
    // n, hiding gives n + 1, hiding again stays at n + 1, and showing gives n + 2.
    const auto generation = processor->layoutGeneration();

    processor->setHitsShown (false);
    EXPECT_TRUE (processor->uiLayout().hitsHidden);
    EXPECT_EQ (processor->uiLayout().laneHeight, 40) << "the rest of the layout stays";
    EXPECT_EQ (processor->layoutGeneration(), generation + 1);
    processor->setHitsShown (false);
    EXPECT_EQ (processor->layoutGeneration(), generation + 1) << "no change, no new layout";
    processor->setHitsShown (true);
    EXPECT_FALSE (processor->uiLayout().hitsHidden);
    EXPECT_EQ (processor->layoutGeneration(), generation + 2);
}

TEST_F (SmallOperations, OpeningTheExportBoxForgetsTheLastOutcome)
{
    processor->songLoaded (make_song (std::vector<velmora::test::BarSpec> (4), 0.5), false);
    failedExport();
    ASSERT_TRUE (processor->exportState().problem);
    ASSERT_EQ (processor->exportState().summary, "Nothing was exported.");

    processor->showExport (false); // already closed: nothing changes
    EXPECT_TRUE (processor->exportState().problem);
    processor->showExport (true);
    EXPECT_TRUE (processor->exportShown());
    EXPECT_FALSE (processor->exportState().problem);
    EXPECT_TRUE (processor->exportState().summary.isEmpty());
    // The one failed export has been counted too, and opening the box clears only what is shown of
    // it, not the number.
    EXPECT_EQ (processor->exportState().count, 1u) << "the count of exports stays";

    failedExport();
    processor->showExport (false);
    EXPECT_TRUE (processor->exportState().problem) << "closing keeps it";
}

TEST_F (SmallOperations, ANewSongForgetsTheExportAndTheWaitForASave)
{
    processor->songLoaded (make_song (std::vector<velmora::test::BarSpec> (4), 0.5), false);
    failedExport();
    // The optional tells three cases apart: empty while the callback has not been called, false
    // when no save took place, and true after a save.
    std::optional<bool> saved;
    processor->whenSaved ([&saved] (bool done) { saved = done; });

    // The same map again, with its history kept, forgets nothing.
    processor->songLoaded (processor->currentSong().first, true);
    EXPECT_TRUE (processor->exportState().problem);
    EXPECT_FALSE (saved.has_value());

    // The bars are the same as before, but this is another map and its history is not kept, so it
    // counts as a new song.
    processor->songLoaded (make_song (std::vector<velmora::test::BarSpec> (4), 0.5), false);
    EXPECT_FALSE (processor->exportState().problem);
    EXPECT_TRUE (processor->exportState().summary.isEmpty());
    EXPECT_EQ (saved, std::optional<bool> (false)) << "the action that waited is told there was no save";
}

} // namespace
