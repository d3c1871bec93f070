// An open through the real vm-worker with the generated test models: the processor ends with
// a map, its song view and the click schedule.

#include "analysis_rig.h"

#include "tests/worker/analysis/test_song.h"

#include "core/checks/map_checks.h"
#include "core/song/loaded_song.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

/** A user id the password database does not know, or -1. */
int uid_without_entry()
{
    for (uid_t uid = 54321; uid < 54421; ++uid)
        if (::getpwuid (uid) == nullptr)
            return static_cast<int> (uid);
    return -1;
}

/** In the child: the open as a user without HOME and without a password entry, started in /.
    Ends the child with 0 when the song opened and its cache lay in a private folder of TMPDIR. */
void open_without_a_home (const std::filesystem::path& audio, const std::filesystem::path& temp, int uid)
{
    const auto fail = [] (const std::string& why) {
        std::fprintf (stderr, "%s\n", why.c_str());
        std::_Exit (1);
    };
    ::unsetenv ("HOME");
    ::unsetenv ("XDG_CACHE_HOME");
    ::unsetenv ("VELMORA_CACHE");
    ::setenv ("TMPDIR", temp.c_str(), 1);
    if (::chdir ("/") != 0 || ::setgroups (0, nullptr) != 0 || ::setgid (static_cast<gid_t> (uid)) != 0
        || ::setuid (static_cast<uid_t> (uid)) != 0)
        fail ("could not become the user");
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        const auto processor = velmora::test::make_standalone();
        processor->openSong (audio);
        if (! velmora::test::pump_until ([&] { return ! processor->opening(); }, 12000))
            fail ("the open did not end");
        if (! processor->openError().empty())
            fail ("the open failed: " + processor->openError());
        if (processor->currentSong().first == nullptr)
            fail ("no song");
        std::vector<std::filesystem::path> made;
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator (temp))
            if (entry.path().filename().string().starts_with ("Velmora-"))
            {
                made.push_back (entry.path());
                names += " " + entry.path().filename().string();
            }
        struct stat info {};
        if (made.size() != 1 || ::stat (made.front().c_str(), &info) != 0)
            fail ("the temporary space holds our" + names);
        if ((info.st_mode & 0777) != 0700 || info.st_uid != static_cast<uid_t> (uid))
            fail ("the cache folder is not private");
        if (! std::filesystem::exists (made.front() / "locks"))
            fail ("the cache folder was not used");
    }
    std::fprintf (stderr, "opened\n");
    std::exit (0); // through the program's end, which removes the run's folder
}

TEST (EndToEnd, WithoutAHomeTheCacheIsAPrivateFolderOfTheTemporarySpace)
{
    // Without HOME and without a password entry there is no home folder to keep a cache in;
    // started in /, which the user cannot write, the open must still work.
    const int uid = uid_without_entry();
    if (::geteuid() != 0 || uid < 0)
        GTEST_SKIP() << "needs root to become a user the password database does not know";
    // The child is forked, not started afresh, so that it opens from this test's folder and
    // the check after it sees what the child's end left there.
    GTEST_FLAG_SET (death_test_style, "fast");
    const velmora::test::TempFolder folder;
    const velmora::test::ScopedEnv helper ("VELMORA_WORKER_EXE", VELMORA_WORKER_PROGRAM);
    const velmora::test::ScopedEnv models ("VELMORA_MODELS", VELMORA_WORKER_TEST_MODELS);
    const auto audio = folder.path() / "clicks.wav";
    analysis_test::write_song (audio, { 12.0 });
    const auto temp = folder.path() / "tmp";
    std::filesystem::create_directory (temp);
    ::chown (temp.c_str(), static_cast<uid_t> (uid), static_cast<gid_t> (uid));
    std::filesystem::permissions (folder.path(), std::filesystem::perms (0755));
    std::filesystem::permissions (audio, std::filesystem::perms (0644));

    EXPECT_EXIT (open_without_a_home (audio, temp, uid), ::testing::ExitedWithCode (0), "opened");
    for (const auto& entry : std::filesystem::directory_iterator (temp))
        EXPECT_FALSE (entry.path().filename().string().starts_with ("Velmora-")) << "left behind: " << entry.path();
}
#endif

} // namespace
