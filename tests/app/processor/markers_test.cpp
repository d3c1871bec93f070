// The processor's marker, section and tempo operations: their result lines, nudges that undo
// as one step, a marker where the playhead sounds, and the checks that say why not.

#include "tests/app/processor/test_song.h"
#include "tests/support/processor_maker.h"

#include "app/processor/ProcessorMarkerTexts.h"
#include "core/song/loaded_song.h"

#include <gtest/gtest.h>

namespace
{

using velmora::test::BarSpec;
using velmora::test::make_song;

/** Sixteen 4/4 bars, beats every half second from 0.5 s. */
std::shared_ptr<velmora::LoadedSong> sixteenBars()
{
    // Each caller gets a song object of its own, so a test can replace its `map` or `features`
    // before installing it.
    return std::make_shared<velmora::LoadedSong> (*make_song (std::vector<BarSpec> (16), 0.5));
}

// Runs commands on a standalone processor made anew for each test, then reads back the current
// map, the result line for what was done and the status line for why something was refused.
class Operations : public ::testing::Test
{
protected:
    void install (std::shared_ptr<const velmora::LoadedSong> song) { processor->songLoaded (std::move (song), false); }

    /** Installs the song with markers of these names at 1, 2, 3 ... s (ids 1, 2, 3 ...), as a
        fresh history. */
    void installWithMarkers (std::shared_ptr<const velmora::LoadedSong> song, const std::vector<std::string>& names)
    {
        install (std::move (song));
        for (std::size_t i = 0; i < names.size(); ++i)
            EXPECT_TRUE (processor->run (velmora::AddMarker { static_cast<double> (i + 1), names[i], std::nullopt, "", 0 },
                                         velmora::AddedAt::editor, false))
                << processor->statusLine();
        // Installing the song the processor now holds starts a new history with the markers
        // already in it. Without this, an undo in a test could go on to take the markers away, and
        // counts of undo steps would be wrong.
        install (processor->currentSong().first);
    }

    // Needs an installed song, as it dereferences the history's current map. The tests call it
    // again after each command instead of keeping the reference.
    [[nodiscard]] const velmora::BeatMap& map() const { return *processor->editHistory().current(); }
    [[nodiscard]] std::string result() const { return processor->resultLine().toStdString(); }

    // Declared before `processor`, so it is constructed first and destroyed last.
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

TEST_F (Operations, DeletingLeavesTheMarkerTheListFilterHides)
{
    installWithMarkers (sixteenBars(), { "Verse", "Verse", "Chorus", "Verse" });

    processor->setListNameFilter (std::vector<std::string> { "Verse" });
    // The filter hides marker 3, "Chorus", though the selection still names it. Of 1, 2 and 3 only
    // the two shown are deleted, which leaves 3 and the unselected 4.
    processor->editorModel().set_selection ({ 1, 2, 3 });
    ASSERT_TRUE (processor->deleteSelectedMarkers()) << processor->statusLine();
    EXPECT_EQ (result(), "Deleted 2 markers. Ctrl+Z brings them back.");
    ASSERT_EQ (map().cues.size(), 2u);
    EXPECT_EQ (map().cues[0].name, "Chorus");
    EXPECT_EQ (map().cues[1].name, "Verse");
}

TEST_F (Operations, DeletingNothingSelectedClearsTheTicksAndSaysNothing)
{
    installWithMarkers (sixteenBars(), { "A", "B" });
    processor->markerListModel().tick_all();
    // The ticks are set before the selection is emptied, so the delete starts from ticked rows
    // with nothing selected. It must refuse and still leave no tick behind.
    processor->editorModel().set_selection ({});
    EXPECT_FALSE (processor->deleteSelectedMarkers());
    EXPECT_TRUE (processor->markerListModel().tickedIds.empty());
    EXPECT_EQ (result(), "");
    EXPECT_EQ (processor->statusLine(), "");
}

TEST_F (Operations, MarkingMatchesReportsMarkersAndPlaces)
{
    installWithMarkers (sixteenBars(), { "A", "B", "C", "D" });
    auto& session = processor->similarSession();
    // The argument chooses between every match (true) and only the ticked ones (false). With no
    // result in the session there is nothing to choose from, so even true is refused.
    EXPECT_FALSE (processor->markMatches (true));
    EXPECT_EQ (processor->statusLine(), "There is no match to put a marker on.");

    velmora::SimilarResult found;
    found.t0 = 1.5;
    found.t1 = 2.5;
    found.matches = { { 6.5, 1.0, 1.0, false, 0 } };
    session.set_result (found);
    // With markers not copied, the single match yields one marker, so the map goes from 4 to 5.
    // The match is unticked, which is why the call with false is refused first.
    session.copy_markers = false;
    EXPECT_FALSE (processor->markMatches (false));
    EXPECT_EQ (processor->statusLine(), "No match is ticked. Tick the ones you want, or use Add to all.");

    ASSERT_TRUE (processor->markMatches (true)) << processor->statusLine();
    EXPECT_EQ (result(), "Added 1 marker to 1 similar place. Ctrl+Z takes them all back.");
    EXPECT_EQ (map().cues.size(), 5u);
}

TEST_F (Operations, DetectingSectionsReportsWhatItFoundOrKept)
{
    auto kept = sixteenBars();
    // The map is copied, changed and put back through the pointer, so the map that make_song built
    // is left as it was.
    auto sectioned = std::make_shared<velmora::BeatMap> (*kept->map);
    // The sections start at 0.5, 8.5, 16.5 and 24.5 s, on bars 1, 5, 9 and 13: four 4/4 bars at
    // half a second a beat last 8 s.
    for (std::int64_t i = 0; i < 4; ++i)
        sectioned->sections.push_back (
            { i + 1, 0.5 + 8.0 * static_cast<double> (i), "Part", std::nullopt, "engine", i * 4 + 1, true, {} });
    kept->map = sectioned;
    // Sixteen bars of 2 s from 0.5 s end at 32.5 s, so 33 s of features cover them all.
    kept->features = velmora::test::sound_features (33.0);
    install (kept);
    ASSERT_TRUE (processor->detectSections()) << processor->statusLine();
    EXPECT_EQ (result(), "No section was detected: no change in the song's sound was clear enough to start one at. "
                         "The 4 sections detected before stay as they were.");
    EXPECT_EQ (map().sections.size(), 4u);
    EXPECT_FALSE (processor->undo()) << "no command ran";

    auto changing = sixteenBars();
    // 16.5 s is where bar 9 starts, 0.5 s plus eight bars of 2 s, so the change falls on a bar
    // line in the middle of the song.
    changing->features = velmora::test::sound_features (33.0, 16.5);
    install (changing);
    ASSERT_TRUE (processor->detectSections()) << processor->statusLine();
    // How many sections are found is left to the detector; the result line only has to agree with
    // the map.
    const auto found = map().sections.size();
    ASSERT_GE (found, 2u);
    EXPECT_EQ (result(), "Detected " + std::to_string (found) + " sections. Ctrl+Z takes them back.");

    // The same steady sound as in the first case, but with no earlier sections to keep, so the
    // text ends with a hint instead.
    auto steady = sixteenBars();
    steady->features = velmora::test::sound_features (33.0);
    install (steady);
    ASSERT_TRUE (processor->detectSections()) << processor->statusLine();
    EXPECT_EQ (result(), "No section was detected: no change in the song's sound was clear enough to start one at. "
                         "Press S to start one at the playhead.");
}

TEST (OperationTexts, CountsTakeTheSingularForExactlyOne)
{
    // The second number counts the sections replaced; at 0 the "in place of" part is left out.
    EXPECT_EQ (vm_app::detectedSectionsText (1, 0), "Detected 1 section. Ctrl+Z takes it back.");
    EXPECT_EQ (vm_app::detectedSectionsText (5, 3), "Detected 5 sections in place of the 3 detected before. Ctrl+Z takes them back.");
    EXPECT_EQ (vm_app::keptSectionsText (1), "No section was detected: no change in the song's sound was clear enough to "
                                             "start one at. The 1 section detected before stay as they were.");
    EXPECT_EQ (vm_app::deletedMarkersText (1), "Deleted 1 marker. Ctrl+Z brings it back.");
    // The numbers are markers added, places matched, places that had a marker near them and places
    // outside the song. A zero in either of the last two drops its sentence, while a zero for the
    // markers is still spelled out.
    EXPECT_EQ (vm_app::markedMatchesText (3, 4, 1, 0),
               "Added 3 markers to 4 similar places. 1 place had a marker near it already. Ctrl+Z takes them all back.");
    EXPECT_EQ (vm_app::markedMatchesText (0, 2, 0, 2),
               "Added 0 markers to 2 similar places. 2 would have fallen outside the song. Ctrl+Z takes them all back.");
}

TEST_F (Operations, DetectSectionsSaysWhyNot)
{
    std::string reason;
    EXPECT_FALSE (processor->canDetectSections (&reason));
    EXPECT_EQ (reason, "No song is open.");

    install (sixteenBars());
    // This song has no features. detectSections gives its reason in the status line, where
    // canDetectSections writes it through the pointer.
    EXPECT_FALSE (processor->detectSections());
    EXPECT_EQ (processor->statusLine(), "Detect sections listens to the song, and its audio is not here: use Find audio first.");

    auto mine = sixteenBars();
    mine->features = velmora::test::sound_features (33.0);
    auto sectioned = std::make_shared<velmora::BeatMap> (*mine->map);
    // One section from "user" is enough for the whole command to be refused.
    sectioned->sections.push_back ({ 1, 0.5, "Intro", std::nullopt, "user", 1, true, {} });
    mine->map = sectioned;
    install (mine);
    EXPECT_FALSE (processor->canDetectSections (&reason));
    // rfind from position 0 can match only at the start, so this tests the opening words and
    // leaves the rest of the message free.
    EXPECT_EQ (reason.rfind ("Detect sections replaces only the sections Velmora detected", 0), 0u) << reason;
}

TEST_F (Operations, NudgesInARowUndoAsOneStepAndAnEditBetweenEndsTheRun)
{
    installWithMarkers (sixteenBars(), { "A", "B", "C", "D" });
    processor->editorModel().set_selection ({ 2 });
    // Each nudge moves marker 2 by 0.01 s, so five take it from 2.0 to 2.05 s. They count as one
    // step: one undo goes all the way back and a second finds nothing.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE (processor->nudge (1, 0, true));
    EXPECT_NEAR (map().cues[1].t, 2.05, 1e-9);
    ASSERT_TRUE (processor->undo());
    // Compared exactly, unlike the nudged time, because undo has to give back the earlier value
    // itself.
    EXPECT_EQ (map().cues[1].t, 2.0);
    EXPECT_FALSE (processor->undo());

    ASSERT_TRUE (processor->nudge (1, 0, true));
    // The rename comes between two equal nudges, so they may not merge: nudge, rename and nudge
    // make the three steps counted below.
    ASSERT_TRUE (processor->run (*processor->editorModel().rename_marker_command (2, "Hit"), velmora::AddedAt::editor, false));
    ASSERT_TRUE (processor->nudge (1, 0, true));
    int steps = 0;
    while (processor->undo())
        ++steps;
    EXPECT_EQ (steps, 3);
}

TEST_F (Operations, AMarkerAtThePlayheadInTheStandaloneAllowsForLatencyAndSpeed)
{
    processor->prepareToPlay (48000.0, 512);
    install (make_song (std::vector<BarSpec> (16), 0.5, velmora::test::sine_audio (34.0)));
    processor->setOutputLatency (0.02);
    processor->setSpeed (50);
    processor->playback().seek (10.0);
    processor->playback().playing = true;
    // No block is processed in this test, so nothing moves the player between this reading and the
    // marker.
    const double sounding = processor->playback().rawPosition();

    ASSERT_TRUE (processor->addMarkerAtPlayhead (true)) << processor->statusLine();
    processor->playback().playing = false;
    ASSERT_EQ (map().cues.size(), 1u);
    // At 50 % speed, 0.02 s of output latency holds only 0.02 * 0.5 = 0.01 s of song, so what is
    // heard lies that far behind the rendered position.
    EXPECT_NEAR (map().cues[0].t, sounding - 0.01, 1e-9);
    EXPECT_TRUE (processor->editorModel().selectedIds.empty()) << "a marker added live is not selected";
}

TEST_F (Operations, AMarkerAtThePlayheadInAStoppedHostGoesToTheEditorsPlayhead)
{
    // Takes the place of the fixture's standalone processor. It has no play head and has processed
    // no block, so the only position to use is the editor's.
    processor = velmora::test::make_plugin();
    install (make_song (std::vector<BarSpec> (16), 0.5));
    processor->setPlayhead (7.25);
    ASSERT_TRUE (processor->addMarkerAtPlayhead (true));
    ASSERT_EQ (map().cues.size(), 1u);
    EXPECT_EQ (map().cues[0].t, 7.25);
}

TEST_F (Operations, TheTempoCommandsNeedASongAndReportTheChange)
{
    std::string reason;
    EXPECT_FALSE (processor->canChangeTempo (&reason));
    EXPECT_EQ (reason, "No song is open.");
    EXPECT_FALSE (processor->changeTempo (0));
    EXPECT_EQ (processor->statusLine(), "No song is open.");
}

TEST_F (Operations, LeastSureBarsAreMadeOncePerSongView)
{
    install (sixteenBars());
    // Kept as a reference so that the next call can be compared by address: while the song view is
    // the same, the same object must come back, not an equal copy.
    const auto& flags = processor->markerFlags();
    EXPECT_EQ (flags.size(), processor->currentSong().first->view->bars.size());
    EXPECT_EQ (&processor->markerFlags(), &flags);
    // Taking the song away must empty the flags too. `flags` is not read after this, as it refers
    // to the earlier result.
    install (nullptr);
    EXPECT_TRUE (processor->markerFlags().empty());
}

} // namespace
