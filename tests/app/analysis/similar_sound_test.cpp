// Find similar by sound through the processor: the song's sound is measured once by a helper
// run, and a later search of the same song takes the measured features without a helper.

#include "fake_helper.h"
#include "song_fixture.h"

#include "tests/app/processor/test_song.h"
#include "tests/support/message_pump.h"
#include "tests/support/npy_file.h"
#include "tests/support/processor_maker.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_folder.h"

#include "core/song/loaded_song.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{

namespace fs = std::filesystem;

// Runs the same search twice on one processor and takes the helper's request file as the evidence:
// it must be there after the first run and, once deleted, must not come back in the second.
TEST (SimilarSound, ASecondSoundSearchOfTheSongStartsNoHelper)
{
    // Declared first so that it is destroyed last: the processor and the message pump below need
    // JUCE's message manager.
    const juce::ScopedJuceInitialiser_GUI juce;
    const velmora::test::TempFolder folder;
    const auto result = folder.path() / "result";
    fs::create_directories (result);
    // Thirty seconds of bands at the analysis's rate, each band a slow wave of its own.
    constexpr int frames = 2600;
    std::vector<float> bands;
    // Frames are the outer loop because the array is stored row by row as (2600, 32). Bands 0 and
    // 5 share a speed, since 1 + b % 5 is 1 for both, and differ only by the offset 0.05.
    for (int i = 0; i < frames; ++i)
        for (int b = 0; b < 32; ++b)
            bands.push_back (static_cast<float> (std::sin (0.05 * i * (1 + b % 5)) + 0.01 * b));
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // helper can name its folder.
    std::ofstream (result / "mel_bands.npy", std::ios::binary)
        << velmora::test::npy_file ("<f4", "(" + std::to_string (frames) + ", 32)", velmora::test::raw_bytes (bands));
    const song_test::FakeHelper helper (folder.path(), { song_test::done_line (result) });
    const velmora::test::ScopedEnv helperEnv ("VELMORA_WORKER_EXE", helper.program.c_str());
    const velmora::test::ScopedEnv cacheEnv ("VELMORA_CACHE", (folder.path() / "cache").c_str());

    const auto audio = folder.path() / "song.wav";
    song_test::write_test_wav (audio);
    auto song = std::make_shared<velmora::LoadedSong> (
        *velmora::test::make_song (std::vector<velmora::test::BarSpec> (16), 0.5));
    song->hasAudio = true;
    song->audioPath = audio;

    const auto processor = velmora::test::make_standalone();
    processor->songLoaded (song, false);
    processor->similarSession().mode = velmora::SimilarMode::sound;
    processor->editorModel().set_time_selection (4.5, 8.5);
    // The search is still running when findSimilar() returns, so messages are pumped until
    // runningSearch() is null.
    const auto searched = [&processor]
    {
        processor->findSimilar();
        return velmora::test::pump_until ([&processor] { return processor->runningSearch() == nullptr; });
    };

    ASSERT_TRUE (searched());
    ASSERT_FALSE (helper.request().empty()) << "the first search measures the sound";
    ASSERT_TRUE (processor->similarSession().result.has_value());
    // A copy, because the second search works on the same session.
    const auto first = *processor->similarSession().result;
    EXPECT_EQ (first.message, "");

    // Without this, the request left by the first run would fail the check below even if no second
    // helper had started.
    fs::remove (helper.script.string() + ".request");
    ASSERT_TRUE (searched());
    EXPECT_TRUE (helper.request().empty()) << "the measured sound is kept for the song";
    ASSERT_TRUE (processor->similarSession().result.has_value());
    EXPECT_EQ (processor->similarSession().result->matches.size(), first.matches.size());
}

} // namespace
