// The processor's opens through the analysis client: superseded opens, Find audio for the
// open map, what a new song and a kept-history install do to playback, and destruction while
// a helper runs.

#include "analysis_rig.h"

#include "tests/app/processor/test_song.h"

#include "core/saving/map_file.h"
#include "core/song/loaded_song.h"
#include "tests/support/bytes_read.h"
#include "tests/support/long_wav.h"

namespace
{

using namespace analysis_test;
using velmora::test::pump_for;
using velmora::test::pump_until;
namespace fs = std::filesystem;

// Runs opens through a whole processor instead of a bare client, so the checks reach the edit
// history, the editor's view, the playback handover and the song number.
class ProcessorOpen : public ProcessorRig
{
protected:
    /** A map file naming audio that is not there, with no hashes recorded. */
    fs::path mapFile (const std::string& name, const std::string& docId = {}) const
    {
        auto map = song_test::valid_map ((folder.path() / "gone.wav").string());
        // Without a docId the map keeps the one valid_map gave it; passing another turns a file of
        // the same name into a different document.
        if (! docId.empty())
            map.doc.docId = docId;
        const auto path = folder.path() / name;
        EXPECT_TRUE (velmora::save_map_file (map, path, "", true).written);
        return path;
    }
};

TEST_F (ProcessorOpen, AMapWithoutItsAudioInstallsWithViewAndClicks)
{
    const auto processor = velmora::test::make_standalone();
    processor->openSong (mapFile ("song.velmora"));
    // Checked before anything is pumped: the processor counts as opening from the moment openSong
    // returns.
    EXPECT_TRUE (processor->opening());
    EXPECT_EQ (processor->openProgress().fileName, "song.velmora");
    ASSERT_TRUE (settle (*processor));

    const auto song = processor->currentSong().first;
    ASSERT_NE (song, nullptr);
    EXPECT_FALSE (song->hasAudio);
    EXPECT_NE (song->view, nullptr);
    // These compare pointers: the editor and the history must hold the very objects of the
    // installed song, not equal copies.
    EXPECT_EQ (processor->editorModel().view, song->view);
    EXPECT_EQ (processor->editHistory().current(), song->map);
    EXPECT_EQ (processor->songNumber(), 1u);
    EXPECT_EQ (processor->openError(), "");
    const auto* schedule = processor->playback().handover.take();
    ASSERT_NE (schedule, nullptr);
    // The clicks are built from the view, one time for each of its beats, even though the song has
    // no audio.
    EXPECT_EQ (schedule->beat_times.size(), song->view->beats.size());
    EXPECT_FALSE (processor->undo()) << "nothing to undo right after an open";
}

TEST_F (ProcessorOpen, ASupersededOpenDeliversNothing)
{
    // The hold keeps the first helper running after its progress line, so the first open cannot
    // end by itself before the second one starts.
    script ({ R"({"ev": "progress", "stage": "infer", "pct": 3})", "@hold" });
    const auto processor = velmora::test::make_standalone();
    processor->openSong (song ("first.wav"));
    // Seeing 3 percent proves that the first helper has read its script, so replacing the script
    // below cannot change what it does.
    ASSERT_TRUE (pump_until ([&] { return processor->openProgress().percent == 3; }));

    script ({ done() });
    const auto second = song ("second.wav");
    processor->openSong (second);
    ASSERT_TRUE (settle (*processor));
    // Goes on pumping after the second open is over, so that a late result of the first would show
    // up in the song or its number.
    pump_for (100);
    const auto song = processor->currentSong().first;
    ASSERT_NE (song, nullptr);
    EXPECT_EQ (song->audioPath, second);
    EXPECT_EQ (processor->songNumber(), 1u);
}

TEST_F (ProcessorOpen, FindAudioForTheSameDocumentKeepsUndoWindowAndPlayhead)
{
    const auto processor = velmora::test::make_standalone();
    processor->openSong (mapFile ("song.velmora"));
    ASSERT_TRUE (settle (*processor));
    auto& editor = processor->editorModel();
    const auto marker = editor.add_marker_command (1.0, true);
    ASSERT_TRUE (marker.has_value());
    ASSERT_TRUE (processor->run (*marker, velmora::AddedAt::editor, false));
    // The playhead and the window are moved away from where the open left them, as a reset by
    // findAudio could not be seen otherwise.
    editor.set_playhead (1.25);
    editor.zoom_around (1.0, 1.0);
    const auto window = std::pair { editor.viewStart, editor.visibleSeconds };
    const auto edited = processor->editHistory().current();

    processor->findAudio (song ("song.wav"));
    EXPECT_EQ (processor->openProgress().stage, "Reading the audio");
    ASSERT_TRUE (settle (*processor));
    const auto song = processor->currentSong().first;
    ASSERT_NE (song, nullptr);
    EXPECT_TRUE (song->hasAudio);
    // Pointer equality again: finding the audio swaps the LoadedSong around the edited map but
    // must not rebuild the map, or the history and the song would hold different snapshots.
    EXPECT_EQ (song->map, edited) << "the map with the edit stays";
    EXPECT_EQ (song->view->map, edited) << "and the view shows it";
    EXPECT_EQ (processor->editHistory().undo_label(), processor->editHistory().steps.back().label);
    EXPECT_FALSE (processor->editHistory().undo_label().empty());
    EXPECT_EQ (editor.playhead, 1.25);
    EXPECT_EQ ((std::pair { editor.viewStart, editor.visibleSeconds }), window);
    EXPECT_EQ (processor->songNumber(), 1u);
}

TEST_F (ProcessorOpen, FindAudioWhenTheMapFileNowHoldsAnotherDocumentKeepsTheEdits)
{
    const auto processor = velmora::test::make_standalone();
    const auto path = mapFile ("song.velmora");
    processor->openSong (path);
    ASSERT_TRUE (settle (*processor));
    const auto marker = processor->editorModel().add_marker_command (1.0, true);
    ASSERT_TRUE (processor->run (*marker, velmora::AddedAt::editor, false));
    const auto edited = processor->editHistory().current();

    (void) mapFile ("song.velmora", "7d444840-9dc0-41d2-a2c8-0016d3cca427");
    // The file at the open map's path now carries another docId, so it no longer belongs to the
    // edited map. The open ends with an error, and the song stays as it was, still without audio.
    processor->findAudio (song ("song.wav"));
    ASSERT_TRUE (settle (*processor));
    EXPECT_EQ (processor->currentSong().first->map, edited);
    EXPECT_FALSE (processor->currentSong().first->hasAudio);
    EXPECT_EQ (processor->editHistory().current(), edited);
    EXPECT_NE (processor->openError().find ("changed on disk"), std::string::npos) << processor->openError();
}

TEST_F (ProcessorOpen, ANewSongStopsTheStandaloneAtZeroAndAKeptHistoryInstallPlaysOn)
{
    using velmora::test::BarSpec;
    const auto processor = velmora::test::make_standalone();
    processor->prepareToPlay (48000.0, 512);
    const auto first = velmora::test::make_song ({ BarSpec {}, BarSpec {} }, 0.0, velmora::test::sine_audio (4.0));
    // songLoaded is called directly, without client or helper. Its second argument tells whether
    // the history is kept: false installs a new song, true swaps the song under the running
    // playback.
    processor->songLoaded (first, false);

    auto& player = processor->playback();
    player.seek (2.0);
    player.playing = true;
    // A separate LoadedSong that shares the first one's map pointer, as when only the things
    // around the map have changed.
    auto sameMap = std::make_shared<velmora::LoadedSong> (*first);
    processor->songLoaded (sameMap, true);
    EXPECT_TRUE (player.playing);
    EXPECT_DOUBLE_EQ (player.rawPosition(), 2.0);
    EXPECT_EQ (processor->songNumber(), 1u);

    // As a new song it stops the player, goes back from 2.0 to 0.0 and raises the song number from
    // 1 to 2.
    processor->songLoaded (velmora::test::make_song ({ BarSpec {} }, 0.0, velmora::test::sine_audio (2.0)), false);
    EXPECT_FALSE (player.playing);
    EXPECT_DOUBLE_EQ (player.rawPosition(), 0.0);
    EXPECT_EQ (processor->songNumber(), 2u);
}

TEST_F (ProcessorOpen, DestructionMidAnalysisKillsTheHelperAndDeliversNothing)
{
    // The folder is made before the progress line, so once 3 percent is seen there is something in
    // the staging for the close to clear.
    script ({ "@mkdir %-beats", R"({"ev": "progress", "stage": "infer", "pct": 3})", "@hold" });
    {
        const auto processor = velmora::test::make_standalone();
        processor->openSong (song ("song.wav"));
        ASSERT_TRUE (pump_until ([&] { return processor->openProgress().percent == 3; }));
    }
    // A helper left running would hold for ever; the killed one's staging is cleared.
    EXPECT_TRUE (fs::is_empty (folder.path() / "cache" / "tmp"));
    // Anything still queued for the destroyed processor gets its turn here, while the test is
    // still running to notice it.
    pump_for (100);
}

TEST_F (ProcessorOpen, ClosingDuringTheReadOfASongStopsTheRead)
{
    // Three hours of 8 kHz mono beside its map: 173 MB that the open decodes and hashes.
    const auto audio = folder.path() / "long.wav";
    velmora::test::write_long_wav (audio, 3 * 3600);
    const auto mapPath = folder.path() / "long.velmora";
    ASSERT_TRUE (velmora::save_map_file (song_test::valid_map (audio.string()), mapPath, "", true).written);
    // The counter covers the whole process, so only the difference from here on says something
    // about this open.
    const auto before = velmora::test::process_bytes_read();
    {
        const auto processor = velmora::test::make_standalone();
        processor->openSong (mapPath);
        // Closing earlier would prove nothing, as the read might not have begun.
        ASSERT_TRUE (pump_until ([&] { return processor->openProgress().stage == "Reading the audio"; }));
    }
    // Half of the file, about 86 MB, leaves room for what was read before the close and for other
    // reads of the process, while a read to the end would go well past it.
    EXPECT_LT (velmora::test::process_bytes_read() - before, fs::file_size (audio) / 2)
        << "the close waited for the song to be read to its end";
    pump_for (50);
}

TEST_F (ProcessorOpen, AThreadThatCannotStartLeavesTheOpenIdleWithItsSentence)
{
    const auto processor = velmora::test::make_standalone();
    processor->analysisClient().setThreadStarter (no_threads());
    processor->openSong (song ("song.wav"));
    // Nothing is pumped here: the failure has to reach the processor before openSong returns, or
    // the open would still count as running.
    EXPECT_FALSE (processor->opening());
    EXPECT_EQ (processor->openError(), vm_app::no_thread_for_open_sentence);
}

TEST_F (ProcessorOpen, OnlyThePlugInOffersTheOtherVersionBesideTheSongAndLoadsIt)
{
    const auto audio = song ("song.wav");
    auto held = song_test::valid_map (audio.string());
    const auto heldPath = folder.path() / "held.velmora";
    ASSERT_TRUE (velmora::save_map_file (held, heldPath, "", true).written);
    auto beside = held;
    // Both files keep the same docId and differ in the revisionId, which makes them two versions
    // of one document and not two songs.
    beside.doc.revisionId = "0b5d7f1e-3c2a-4d9b-8e6f-1a2b3c4d5e6f";
    ASSERT_TRUE (velmora::save_map_file (beside, velmora::map_path_beside (audio), "", true).written);

    const auto standalone = velmora::test::make_standalone();
    // The held map is opened by its own path, so the file beside the audio is the other version;
    // the standalone must stay silent about it.
    standalone->openSong (heldPath);
    ASSERT_TRUE (settle (*standalone));
    EXPECT_FALSE (standalone->otherVersion().facts.has_value());

    const auto plugin = velmora::test::make_plugin();
    plugin->openSong (heldPath);
    ASSERT_TRUE (settle (*plugin));
    ASSERT_TRUE (plugin->otherVersion().facts.has_value()) << plugin->openError();
    EXPECT_EQ (plugin->otherVersion().path, velmora::map_path_beside (audio));
    EXPECT_EQ (plugin->currentSong().first->audio, nullptr) << "the plug-in drops the decoded audio";

    plugin->loadOtherVersion();
    // The offer is withdrawn as soon as it is taken up, before the open it starts has ended.
    EXPECT_FALSE (plugin->otherVersion().facts.has_value());
    ASSERT_TRUE (settle (*plugin));
    EXPECT_EQ (plugin->currentSong().first->mapPath, velmora::map_path_beside (audio));
    // Loading the other version counts as a new song, unlike finding audio or merging a
    // re-analysis, so the number goes from 1 to 2.
    EXPECT_EQ (plugin->songNumber(), 2u);
}

} // namespace
