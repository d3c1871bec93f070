// The song's sound bands for find similar when no analysis of the song is in the cache: a
// one-view helper run without vocals, or a sentence when the audio file is gone.

#include "core/song/open_error.h"
#include "core/song/song_job.h"
#include "fake_helper.h"
#include "song_fixture.h"
#include "tests/support/npy_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace song_test;
namespace fs = std::filesystem;

TEST (SoundBandsRun, WithoutACachedFolderTheHelperRunsOnceWithOneViewAndNoVocals)
{
    const velmora::test::TempFolder folder;
    const auto audio = folder.path() / "song.wav";
    write_test_wav (audio);
    const auto result = folder.path() / "result";
    fs::create_directories (result);
    // Two rows of 32 columns take 64 floats, which is where the 2 frames and 32 bands expected
    // below come from. The stream is a temporary, so the file is flushed and closed before the job
    // runs.
    std::ofstream (result / "mel_bands.npy", std::ios::binary)
        << velmora::test::npy_file ("<f4", "(2, 32)", velmora::test::raw_bytes (std::vector<float> (64, 0.5f)));

    FakeHelper helper (folder.path(), { done_line (result) });
    auto options = test_options();
    options.helperPath = helper.program;
    options.cacheRoot = folder.path() / "cache";
    // Asking for vocals here gives the last check its meaning: the request must leave them out
    // even though the options want them.
    options.findVocals = true;
    std::vector<std::string> stages;
    velmora::SongJob job;
    const auto bands = job.read_sound_bands (valid_map ("song.wav"), audio, options,
                                             [&] (const std::string& stage, int) { stages.push_back (stage); });
    EXPECT_EQ (bands.frames, 2);
    EXPECT_EQ (bands.bands, 32);
    EXPECT_EQ (stages.back(), "Reading the sound of the song");
    // The text searched for runs on into the next key, so it pins the order of the keys as well as
    // the single view.
    EXPECT_NE (helper.request().find (R"("views": 1, "fileSha")"), std::string::npos) << helper.request();
    EXPECT_EQ (helper.request().find ("vocals"), std::string::npos) << helper.request();
}

TEST (SoundBandsRun, AMissingAudioFileStartsNoHelper)
{
    const velmora::test::TempFolder folder;
    FakeHelper helper (folder.path(), { done_line (folder.path()) });
    auto options = test_options();
    options.helperPath = helper.program;
    options.cacheRoot = folder.path() / "cache";
    velmora::SongJob job;
    // An empty path and a path to a file that does not exist must end in the same error.
    for (const fs::path& audio : { fs::path(), folder.path() / "gone.wav" })
    {
        try
        {
            (void) job.read_sound_bands (valid_map ("gone.wav"), audio, options, [] (const std::string&, int) {});
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << audio;
        }
        catch (const velmora::OpenError& error)
        {
            EXPECT_EQ (error.code, "E_IO");
            EXPECT_EQ (std::string (error.what()), "The song's audio file is not here, so the sound of the song cannot be "
                                                   "measured. Find similar by rhythm still works.");
        }
    }
    // Checked after both calls, so an empty request shows that neither of them got as far as the
    // helper.
    EXPECT_EQ (helper.request(), "");
}

} // namespace
