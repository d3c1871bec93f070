// An open through the real vm-worker with the generated test models: the processor ends with
// a map, its song view and the click schedule.

#include "analysis_rig.h"

#include "tests/worker/analysis/test_song.h"

#include "core/checks/map_checks.h"
#include "core/song/loaded_song.h"

namespace
{

#if VELMORA_HAVE_REAL_HELPER
TEST (EndToEnd, OpeningASongWithTheRealHelperGivesAMapAViewAndClicks)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const velmora::test::TempFolder folder;
    const velmora::test::ScopedEnv helper ("VELMORA_WORKER_EXE", VELMORA_WORKER_PROGRAM);
    const velmora::test::ScopedEnv models ("VELMORA_MODELS", VELMORA_WORKER_TEST_MODELS);
    const velmora::test::ScopedEnv cache ("VELMORA_CACHE", (folder.path() / "cache").c_str());
    const auto audio = folder.path() / "clicks.wav";
    analysis_test::write_song (audio, { 12.0 });

    const auto processor = velmora::test::make_standalone();
    processor->openSong (audio);
    ASSERT_TRUE (velmora::test::pump_until ([&] { return ! processor->opening(); }, 12000));
    EXPECT_EQ (processor->openError(), "");

    const auto song = processor->currentSong().first;
    ASSERT_NE (song, nullptr);
    ASSERT_NE (song->map, nullptr);
    EXPECT_TRUE (velmora::check_beat_map (*song->map).empty());
    EXPECT_GT (song->map->beats->size(), 8u);
    ASSERT_NE (song->view, nullptr);
    EXPECT_EQ (processor->editorModel().view, song->view);
    EXPECT_TRUE (song->hasAudio);
    const auto* schedule = processor->playback().handover.take();
    ASSERT_NE (schedule, nullptr);
    EXPECT_EQ (schedule->beat_times.size(), song->view->beats.size());
    EXPECT_NE (schedule->audio, nullptr);
}
#endif

} // namespace
