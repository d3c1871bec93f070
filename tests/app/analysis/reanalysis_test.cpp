// Re-analyse through the processor: what may be re-analysed, a changed file refused, the
// report of what moved, one undo step, and undo across the tempo change of an analysed map.

#include "analysis_rig.h"

#include "tests/app/processor/test_song.h"
#include "tests/core/checks/map_builder.h"

#include "core/editing/tempo_menu.h"
#include "core/song/loaded_song.h"
#include "core/structure/section_merging.h"

#include <algorithm>

namespace
{

using namespace analysis_test;
using velmora::test::BarSpec;
namespace fs = std::filesystem;

// Compared in full with openError, so a change of the processor's wording has to be made here too.
constexpr const char* refusal = "The re-analysis was not taken: the song's file is no longer the audio this beat map was "
                                "made from (it was changed or replaced since). Your map stays as it was; to analyse the "
                                "new file, open it as a song of its own.";

/** Four bars of 4/4, beats every half second from 0.5 s. */
velmora::BeatMap four_bars()
{
    return checks_test::sound_map (4, 0.5).build();
}

/** The same beats as eight bars of 2/4. */
velmora::BeatMap eight_short_bars()
{
    auto draft = checks_test::sound_map (4, 0.5);
    draft.bars.clear();
    // Only the bars are replaced; the beats stay as sound_map made them. Bar k + 1 starts on beat
    // 2k + 1: k = 0 gives bar 1 from beat 1, k = 3 bar 4 from beat 7, and k = 7 bar 8 from beat
    // 15, which uses up the same 16 beats as four bars of four.
    for (std::int64_t k = 0; k < 8; ++k)
        draft.bars.push_back (checks_test::make_bar (k + 1, 2 * k + 1, { 1, 1 }, 2));
    return draft.build();
}

// Holds one processor with an installed song and hands it a made-up analysis through
// takeReanalysis, so most of the merge rules are tested without running the helper.
class Reanalysis : public ProcessorRig
{
protected:
    /** Installs a song of 4/4 bars with audio, then its markers (named as given; an empty name
        stays empty) as edits, so that they sit on the grid. */
    void install (const std::vector<std::pair<double, std::string>>& markers, const velmora::BeatMap* base = nullptr)
    {
        // A base map, where given, replaces the plain 4/4 bars; that is how a test brings in
        // hashes or sections which no edit command here would set.
        auto song = velmora::test::song_of (base != nullptr ? *base : four_bars());
        song->audio = velmora::test::sine_audio (9.0);
        song->hasAudio = true;
        song->audioPath = audio;
        processor->songLoaded (song, false);
        for (const auto& [t, name] : markers)
        {
            ASSERT_TRUE (processor->run (*processor->editorModel().add_marker_command (t, true), velmora::AddedAt::editor, false));
            velmora::RenameMarker rename;
            // The last cue is taken to be the marker just added. The lists in these tests give
            // their markers in rising time, which keeps that true whether cues are ordered by time
            // or by insertion; a list out of order could rename the wrong one.
            rename.id = processor->currentSong().first->map->cues.back().id;
            rename.name = name;
            ASSERT_TRUE (processor->run (velmora::Command { rename }, velmora::AddedAt::editor, false)) << processor->statusLine();
        }
    }

    /** The current song again with the map of 2/4 bars over the same beats and the hashes given. */
    std::shared_ptr<velmora::LoadedSong> fresh (std::optional<std::string> fileSha = {}, std::optional<std::string> pcmSha = {}) const
    {
        auto map = eight_short_bars();
        map.source.fileSha256 = std::move (fileSha);
        map.source.pcmSha256 = std::move (pcmSha);
        // Copying the current song carries over its audio and path, so a song must be installed
        // before this is called. The map is built anew instead, as one from an analysis would be.
        auto song = std::make_shared<velmora::LoadedSong> (*processor->currentSong().first);
        song->map = std::make_shared<const velmora::BeatMap> (std::move (map));
        song->analysed = true;
        return song;
    }

    /** Gives the current snapshot's source these hashes, as an edit the history keeps. */
    void recordHashes (std::optional<std::string> fileSha, std::optional<std::string> pcmSha)
    {
        // The snapshot is const, so it is copied, markers included, and the copy is installed as a
        // new song through songLoaded. A test must therefore read the history's current map after
        // this call, not before.
        auto map = *processor->editHistory().current();
        map.source.fileSha256 = std::move (fileSha);
        map.source.pcmSha256 = std::move (pcmSha);
        install ({}, &map);
    }

    fs::path audio = song ("song.wav");
    std::unique_ptr<vm_app::Processor> processor = velmora::test::make_standalone();
};

TEST_F (Reanalysis, OnlyASongWithItsAudioAndNoOpenInProgressCanBeReanalysed)
{
    std::string reason;
    EXPECT_FALSE (processor->canReanalyse (&reason));
    EXPECT_EQ (reason, "No song is open.");

    // This song comes without audio, which is the second reason to refuse. reanalyse makes the
    // same check as canReanalyse but puts the reason in the status line.
    processor->songLoaded (velmora::test::song_of (velmora::test::build_map ({ BarSpec {} }, 0.5, 0.5)), false);
    EXPECT_FALSE (processor->reanalyse());
    EXPECT_EQ (processor->statusLine(),
               "Re-analyse listens to the song again, and its audio is not here: use Find audio first.");

    install ({});
    EXPECT_TRUE (processor->canReanalyse());
    // The hold keeps the re-analysis running, so the busy state can be checked for as long as
    // needed.
    script ({ R"({"ev": "progress", "stage": "infer", "pct": 3})", "@hold" });
    ASSERT_TRUE (processor->reanalyse());
    EXPECT_TRUE (processor->reanalysing());
    EXPECT_FALSE (processor->canReanalyse (&reason));
    EXPECT_EQ (reason, "A song is being opened or analysed.");
    processor->cancelOpen();
    // No pumping in between: cancelling ends the busy state at once and does not wait for the
    // helper to go.
    EXPECT_FALSE (processor->reanalysing());
}

TEST_F (Reanalysis, AChangedFileIsRefusedAndEqualAudioOrNoHashesAreTaken)
{
    // Two different values with the 64 characters of a SHA-256 in hex; an empty optional below
    // means that no hash was recorded.
    const std::string a (64, 'a');
    const std::string b (64, 'b');
    struct Case
    {
        const char* name;
        std::optional<std::string> fileBefore, pcmBefore, fileAfter, pcmAfter;
        bool taken;
    };
    // Two file hashes that differ mean refusal, unless PCM hashes on both sides are equal, as when
    // only the file's tags were rewritten. A PCM hash on one side alone cannot rescue the file
    // (second row). A file hash missing on either side proves no change, so the analysis is taken.
    const Case cases[] = {
        { "file differs, no PCM hash", a, {}, b, {}, false },
        { "file differs, PCM only before", a, a, b, {}, false },
        { "file and PCM differ", a, a, b, b, false },
        { "file differs, PCM equal", a, a, b, a, true },
        { "file equal", a, {}, a, {}, true },
        { "no hashes", {}, {}, {}, {}, true },
        { "hashes on one side only", a, a, {}, {}, true },
    };
    for (const auto& c : cases)
    {
        // A new processor for each case, so that the error text or history of one cannot pass for
        // the result of the next.
        processor = velmora::test::make_standalone();
        install ({ { 1.0, "Kick" } });
        recordHashes (c.fileBefore, c.pcmBefore);
        // Kept as a pointer: a refusal must leave this very snapshot in the history and in the
        // song, while a merge puts a new one in its place.
        const auto before = processor->editHistory().current();
        processor->takeReanalysis (fresh (c.fileAfter, c.pcmAfter));
        if (c.taken)
        {
            EXPECT_EQ (processor->openError(), "") << c.name;
            EXPECT_NE (processor->editHistory().current(), before) << c.name;
        }
        else
        {
            EXPECT_EQ (processor->openError(), refusal) << c.name;
            EXPECT_EQ (processor->editHistory().current(), before) << c.name;
            EXPECT_EQ (processor->currentSong().first->map, before) << c.name;
        }
    }
}

TEST_F (Reanalysis, TheReportNamesTheMarkersThatMoved)
{
    const std::string start = "Re-analysed. The song's sound could not be read for its sections, so the sections stay as "
                              "they were. ";
    const std::string end = "Ctrl+Z takes the re-analysis back.";
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, std::string>> markers;
        std::string report;
    };
    // Markers keep their times, and the report counts those whose bar or beat changed under the
    // 2/4 bars. 'Kick' at 1.0 s is the second beat, bar 1 beat 2 in both grids, so it is not
    // counted. Only the first moved marker is described, however many there are, and without
    // markers the sentence is left out.
    const std::vector<Case> cases {
        { "none moved", { { 1.0, "Kick" } }, start + "Your markers stay at their times, on the same bars and beats. " + end },
        { "one moved",
          { { 1.0, "Kick" }, { 2.5, "Drop" } },
          start + "Your markers stay at their times; 1 now lies on another bar or beat ('Drop' was at bar 3 beat 1, now bar 4 beat 1). " + end },
        { "several moved",
          { { 1.0, "Kick" }, { 2.5, "Drop" }, { 3.5, "Fill" } },
          start + "Your markers stay at their times; 2 now lie on another bar or beat (the first: 'Drop' was at bar 3 beat 1, now bar 4 beat 1). " + end },
        { "nameless",
          { { 2.5, "" } },
          start + "Your markers stay at their times; 1 now lies on another bar or beat (a marker without a name was at bar 3 beat 1, now bar 4 beat 1). " + end },
        { "no markers", {}, start + end },
    };
    for (const auto& c : cases)
    {
        // One processor serves all the cases: install loads a new song, so the markers of the case
        // before are gone.
        install (c.markers);
        processor->takeReanalysis (fresh());
        EXPECT_EQ (processor->openError(), "") << c.name;
        EXPECT_EQ (processor->resultLine().toStdString(), c.report) << c.name;
    }
}

TEST_F (Reanalysis, WithDetectSectionsOffTheSectionsDetectedBeforeAreGone)
{
    velmora::Structure structure;
    structure.version = 1;
    // With beats half a second apart, a 4/4 bar lasts 2 s, so these four times are the starts of
    // the four bars.
    for (const double t : { 0.5, 2.5, 4.5, 6.5 })
        structure.sections.push_back ({ t, "Verse", std::nullopt, "A", 0.5, {} });
    const auto base = velmora::merge_detected_sections (four_bars(), structure, true, 0);
    ASSERT_EQ (base.sections.size(), 4u);
    install ({}, &base);

    // Started with the setting off; the thread that would run it is refused, so the open
    // ends at once and the fresh analysis is handed over here.
    processor->setDetectSections (false);
    processor->analysisClient().setThreadStarter (no_threads());
    // The return value says that the re-analysis was allowed and started, not that it got a
    // thread; the refusal of the thread ends it afterwards.
    ASSERT_TRUE (processor->reanalyse());
    auto next = fresh();
    auto map = *next->map;
    // A structure that is present but has no sections stands for an analysis that looked for none.
    // The other tests leave the structure as fresh gives it, and their report says that the sound
    // could not be read.
    map.structure = std::make_shared<const velmora::Structure> (velmora::Structure { 1, {}, {}, {} });
    next->map = std::make_shared<const velmora::BeatMap> (std::move (map));
    processor->takeReanalysis (next);
    // The 4 counts the sections of the base map, and as no markers were installed the report says
    // nothing about them.
    EXPECT_EQ (processor->resultLine().toStdString(),
               "Re-analysed. No sections, as \"Detect sections when analysing\" is off (the 4 sections detected before "
               "are gone). Ctrl+Z takes the re-analysis back.");
}

TEST_F (Reanalysis, AReanalysisThroughTheHelperIsOneUndoStep)
{
    // An analysed song with a marker, then the same audio analysed again.
    script ({ done() });
    processor->openSong (audio);
    ASSERT_TRUE (settle (*processor));
    ASSERT_NE (processor->currentSong().first, nullptr) << processor->openError();
    ASSERT_TRUE (processor->run (*processor->editorModel().add_marker_command (2.0, true), velmora::AddedAt::editor, false));
    // The state that a single undo must bring back, marker included.
    const auto edited = processor->editHistory().current();
    const auto songs = processor->songNumber();

    // The script set above is still in place, so the second run of the helper gives the same
    // answer as the first.
    ASSERT_TRUE (processor->reanalyse()) << processor->statusLine();
    ASSERT_TRUE (settle (*processor));
    EXPECT_EQ (processor->openError(), "");
    EXPECT_EQ (processor->editHistory().undo_label(), "Re-analyse");
    EXPECT_EQ (processor->songNumber(), songs) << "a merge is no new song";
    EXPECT_TRUE (processor->resultLine().endsWith ("Ctrl+Z takes the re-analysis back."));
    ASSERT_TRUE (processor->undo());
    // The same snapshot by pointer after one undo: had the merge been stored as several steps,
    // this would stop at one in between.
    EXPECT_EQ (processor->editHistory().current(), edited);
    EXPECT_EQ (processor->currentSong().first->map->cues.size(), 1u);
}

TEST_F (Reanalysis, UndoAcrossATempoChangeOfAnAnalysedMapRebuildsTheViewAndTheClicks)
{
    script ({ done() });
    processor->openSong (audio);
    ASSERT_TRUE (settle (*processor));
    // Holding the songs before and after the edit keeps their views alive, so a new view cannot
    // land on an old address and the pointer comparisons below really show a rebuild.
    const auto before = processor->currentSong().first;
    ASSERT_NE (before, nullptr) << processor->openError();
    const auto doubled = velmora::tempo_command_for (*before->map, processor->tempoCommandInput(), 0);
    ASSERT_TRUE (doubled.command.has_value()) << doubled.refusal;
    ASSERT_TRUE (processor->run (*doubled.command, velmora::AddedAt::editor, false)) << processor->statusLine();
    const auto after = processor->currentSong().first;
    EXPECT_NE (after->view, before->view);
    EXPECT_NE (after->view->beats.size(), before->view->beats.size());
    const auto songRow = std::find_if (after->view->rows.begin(), after->view->rows.end(),
                                       [] (const velmora::SummaryRow& row) { return row.label == "Song"; });
    ASSERT_NE (songRow, after->view->rows.end());
    EXPECT_EQ (songRow->value, "song.wav") << "the file's name, not its folders";

    // Taken before the undo, so that the schedule taken after it can be told from this one.
    const auto* doubledClicks = processor->playback().handover.take();
    ASSERT_TRUE (processor->undo());
    const auto undone = processor->currentSong().first;
    EXPECT_NE (undone->view, after->view);
    EXPECT_EQ (undone->view->beats.size(), before->view->beats.size());
    EXPECT_EQ (processor->editorModel().view, undone->view);
    const auto* schedule = processor->playback().handover.take();
    ASSERT_NE (schedule, doubledClicks);
    // The undo must publish clicks for the restored beats; otherwise the clicks would go on in the
    // changed tempo while the view shows the old one.
    EXPECT_EQ (schedule->beat_times.size(), before->view->beats.size());
}

} // namespace
