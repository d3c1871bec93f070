// A cancelled open stops reading its song at once: the decode, the scan and the hashes ask at
// every read and every block, and an analysis does not wait for the playback decode it no
// longer wants. A song longer than a map admits is refused from its header before any decode.

#include "core/audio/audio_file.h"
#include "core/beatmap/evidence.h"
#include "core/song/open_error.h"
#include "core/song/playback_audio.h"
#include "core/song/song_job.h"
#include "song_fixture.h"
#include "tests/support/bytes_read.h"
#include "tests/support/limited_child.h"
#include "tests/support/long_wav.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{

using namespace song_test;
namespace fs = std::filesystem;

// Twenty minutes of 8 kHz mono: 19.2 MB that a whole decode reads to its end.
constexpr std::uint64_t long_song_seconds = 1200;

class OpenCancel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        song = folder.path() / "song.wav";
        velmora::test::write_long_wav (song, long_song_seconds);
    }

    velmora::test::TempFolder folder;
    fs::path song;
    velmora::SongJob job;
};

TEST_F (OpenCancel, ADecodeAskedToStopReadsNoFurther)
{
    // Asked at every read and block: it says stop at the tenth question.
    int asked = 0;
    int asked_after_stop = 0;
    const velmora::StopAsked stop = [&]
    {
        if (++asked > 10)
            ++asked_after_stop;
        return asked > 10;
    };
    std::string pcm;
    std::string file;
    const auto before = velmora::test::thread_bytes_read();
    EXPECT_THROW ((void) velmora::load_playback_audio (song, &pcm, &file, 1, stop), velmora::OpenCancelled);
    const auto read = velmora::test::thread_bytes_read() - before;
    EXPECT_EQ (asked_after_stop, 1) << "the first stop ends the decode";
    EXPECT_LT (read, fs::file_size (song) / 8);
    EXPECT_TRUE (pcm.empty());
    EXPECT_TRUE (file.empty());
}

TEST_F (OpenCancel, AMapOpenCancelledAsItsAudioIsReadStopsReading)
{
    // Cancelled on the job's own thread just before the decode starts: a gate the test holds.
    const velmora::ProgressFn progress = [this] (const std::string& stage, int)
    {
        if (stage == "Reading the audio")
            job.cancel();
    };
    const auto before = velmora::test::thread_bytes_read();
    EXPECT_THROW ((void) job.open_held_map (valid_map ("song.wav"), folder.path(), test_options(), progress, std::nullopt, {}),
                  velmora::OpenCancelled);
    EXPECT_LT (velmora::test::thread_bytes_read() - before, fs::file_size (song) / 8) << "the decode ran on after the cancel";
}

TEST_F (OpenCancel, ASongLongerThanAMapAdmitsIsRefusedFromItsHeader)
{
    // An honest 24-hour WAV: 1.38 GB of samples, a few kilobytes on disk.
    const auto day = folder.path() / "day.wav";
    velmora::test::write_long_wav (day, 24 * 3600);
    const std::string sentence = "day.wav lasts 24:00:00, longer than the 12 hours Velmora can map. "
                                 "Split it into parts of at most 12 hours and open each.";
    const auto outcome = velmora::test::run_limited (std::uint64_t { 256 } << 20, [&]
    {
        try
        {
            (void) velmora::load_playback_audio (day);
        }
        catch (const velmora::SongTooLong& error)
        {
            return std::string (error.what());
        }
        return std::string ("decoded");
    });
    ASSERT_TRUE (outcome.ended);
    EXPECT_EQ (outcome.text, sentence);
    EXPECT_LT (outcome.grown_bytes, 16.0 * 1024 * 1024) << "the memory grew before the refusal";
    EXPECT_LT (outcome.read_bytes, 1024.0 * 1024) << "the song was read before the refusal";

    // A map beside it opens without it and says why; what is there is never "not found".
    const auto opened = job.open_held_map (valid_map ("day.wav"), folder.path(), test_options(), {}, std::nullopt, {});
    EXPECT_FALSE (opened.hasAudio);
    EXPECT_EQ (opened.notice, sentence + " The map is shown without waveform and without sound.");

    // A song of exactly the limit is not refused for its length.
    const auto half = folder.path() / "half.wav";
    velmora::test::write_long_wav (half, 12 * 3600);
    velmora::FileBytes bytes (half, false);
    try
    {
        velmora::check_audio_fits (bytes, "half.wav", 1, velmora::evidence_longest_song_seconds);
    }
    catch (const velmora::SongTooLong& error)
    {
        ADD_FAILURE() << error.what();
    }
    catch (const velmora::AudioError&)
    {
        // Too large for this machine's memory now, which is another matter.
    }
}

} // namespace
