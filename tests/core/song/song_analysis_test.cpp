// Analysing a song through a scripted helper that names a canned analysis folder, and through
// the real vm-worker with the generated test models.

#include "core/checks/map_checks.h"
#include "core/song/open_error.h"
#include "core/song/song_job.h"
#include "fake_helper.h"
#include "song_fixture.h"
#include "tests/core/decoder/click_analysis.h"
#include "tests/support/bytes_read.h"
#include "tests/support/long_wav.h"
#include "tests/worker/analysis/test_song.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace song_test;
namespace fs = std::filesystem;

// The tests open a plain song so that SongJob has to run its helper, here a scripted program whose
// last line names an analysis folder prepared in SetUp. analyse writes such a helper from script
// lines and opens the song, and done builds the line that reports success. The map is made from
// the prepared folder while waveform and samples come from the WAV, so either side can be spoiled
// without the other. Options, job and log are shared by all opens within one test. The last test
// replaces the script with the real helper and generated models.
class SongAnalysis : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audio = folder.path() / "song.wav";
        write_test_wav (audio);
        decoder_test::ClickTrack track;
        // Longer than the two-second WAV on purpose or not, the beats depend on this track and not
        // on the file's sound.
        track.seconds = 8.0;
        decoder_test::put_click_analysis (analysis, track, decoder_test::click_manifest (track), true);
        options = test_options();
        // Inside the test's own folder, so no run finds results left by another.
        options.cacheRoot = folder.path() / "cache";
    }

    velmora::LoadedSong analyse (const std::vector<std::string>& script)
    {
        // Kept in a member so that the helper outlives the open and a test can still ask what
        // request it received.
        helper = std::make_unique<FakeHelper> (folder.path(), script);
        options.helperPath = helper->program;
        return job.open (audio, options, log.callback());
    }

    std::string done (const std::string& more = {}) const
    {
        // The extra members come without braces or a leading comma. Given "fromCache": true, the
        // line holds "published": false, "fromCache": true; given nothing, the comma is left out
        // so that the JSON stays valid.
        return done_line (analysis.folder, more.empty() ? R"("published": false)" : R"("published": false, )" + more);
    }

    velmora::test::TempFolder folder;
    decoder_test::AnalysisFolder analysis;
    fs::path audio;
    velmora::OpenOptions options;
    velmora::SongJob job;
    StageLog log;
    std::unique_ptr<FakeHelper> helper;
};

TEST_F (SongAnalysis, ACancelledAnalysisStopsItsHashAndItsPlaybackDecode)
{
    // Three hours of 8 kHz mono, 173 MB: cancelled on the job's thread as the helper run starts,
    // before the file is hashed for the request, while the playback decode runs beside it.
    velmora::test::write_long_wav (audio, 3 * 3600);
    helper = std::make_unique<FakeHelper> (folder.path(), std::vector<std::string> { "@hold" });
    options.helperPath = helper->program;
    const velmora::ProgressFn progress = [this] (const std::string& stage, int)
    {
        if (stage == "Starting the analysis")
            job.cancel();
    };
    // Counted for the whole process, because the playback decode runs beside the job and a count
    // for this thread would miss it.
    const auto before = velmora::test::process_bytes_read();
    EXPECT_THROW ((void) job.open (audio, options, progress), velmora::OpenCancelled);
    // A quarter of the file is about 43 MB. Either reader running to the end would take some 173
    // MB and break the limit.
    EXPECT_LT (velmora::test::process_bytes_read() - before, fs::file_size (audio) / 4)
        << "the hash or the playback decode ran on after the cancel";
    EXPECT_TRUE (helper->request().empty()) << "no helper is started for a cancelled job";
}

TEST_F (SongAnalysis, ASongLongerThanAMapAdmitsIsRefusedBeforeTheHelperStarts)
{
    velmora::test::write_long_wav (audio, 24 * 3600);
    // The helper has a finished analysis ready, so if it were started the open would succeed and
    // reach the failure below.
    helper = std::make_unique<FakeHelper> (folder.path(), std::vector<std::string> { done() });
    options.helperPath = helper->program;
    try
    {
        (void) job.open (audio, options, log.callback());
        ADD_FAILURE() << "the day-long song was analysed";
    }
    catch (const velmora::OpenError& error)
    {
        EXPECT_EQ (std::string (error.what()), "song.wav lasts 24:00:00, longer than the 12 hours Velmora can map. "
                                               "Split it into parts of at most 12 hours and open each.");
        // A length the decoder refuses has its own code, unlike an analysis folder that cannot be
        // read, which gives E_IO.
        EXPECT_EQ (error.code, "E_DECODE");
    }
    EXPECT_TRUE (helper->request().empty()) << "the helper was started";
}

TEST_F (SongAnalysis, AFinishedAnalysisGivesAValidMapWithWaveformAndStagesInOrder)
{
    // The hash is made up and differs from the WAV's, so finding it in the map shows that the
    // helper's value was taken over.
    const auto song = analyse ({ done (R"("fromCache": true, "fileSha": ")" + std::string (64, 'a') + "\"") });
    ASSERT_NE (song.map, nullptr);
    // The checks return a list of problems, so empty means valid.
    EXPECT_TRUE (velmora::check_beat_map (*song.map).empty());
    EXPECT_FALSE (song.map->beats->empty());
    EXPECT_EQ (song.map->source.fileSha256, std::string (64, 'a'));
    EXPECT_TRUE (song.analysed);
    EXPECT_TRUE (song.fromCache);
    EXPECT_TRUE (song.hasAudio);
    EXPECT_NE (song.waveform, nullptr);
    EXPECT_NE (song.audio, nullptr);
    EXPECT_NE (song.features, nullptr);
    EXPECT_NE (song.view, nullptr);
    EXPECT_EQ (song.notice, "");
    // Reading the audio is not among the stages, since the playback decode runs beside the
    // analysis and does not report itself.
    EXPECT_EQ (log.stages, (std::vector<std::string> { "Starting the analysis", "Finding the bars and time signatures",
                                                       "Finding the sections", "Drawing the waveform" }));
}

TEST_F (SongAnalysis, WithoutKeepAudioTheWaveformStaysAndTheSamplesGo)
{
    // Must be set before analyse, which passes the options on.
    options.keepAudio = false;
    const auto song = analyse ({ done() });
    EXPECT_TRUE (song.hasAudio);
    EXPECT_NE (song.waveform, nullptr);
    EXPECT_EQ (song.audio, nullptr);
}

TEST_F (SongAnalysis, AudioThePlaybackDecoderRefusesStillGivesTheMap)
{
    // Truncated and replaced by text. The scripted helper does not look at the audio, so the
    // analysis still succeeds and only playback fails.
    std::ofstream (audio, std::ios::trunc) << "not audio at all";
    const auto song = analyse ({ done() });
    ASSERT_NE (song.map, nullptr);
    EXPECT_FALSE (song.hasAudio);
    EXPECT_EQ (song.audio, nullptr);
    EXPECT_EQ (song.waveform, nullptr);
    EXPECT_EQ (song.features, nullptr);
    // Only the start is compared; the decoder's own reason follows it.
    EXPECT_TRUE (song.notice.starts_with ("The audio could not be read for playback. ")) << song.notice;
}

TEST_F (SongAnalysis, PlaybackAudioAtARateNoSoundIsMeasuredAtOpensWithoutFeatures)
{
    for (const auto& c : unmeasured_rates())
    {
        write_wav_declaring (audio, c.rate);
        const auto song = analyse ({ done() });
        ASSERT_NE (song.map, nullptr) << c.rate;
        EXPECT_TRUE (song.hasAudio) << c.rate;
        EXPECT_NE (song.waveform, nullptr) << c.rate;
        EXPECT_EQ (song.features, nullptr) << c.rate;
        // The map and the waveform survive, and the notice explains which part is lacking.
        EXPECT_EQ (song.notice, "The sections could not be worked out. " + c.sentence);
    }
}

TEST_F (SongAnalysis, VocalsThatAreMissingOrUnreadableJoinTheNotice)
{
    options.findVocals = true;
    auto song = analyse ({ done (R"("vocals": {"missing": "The vocal model is not installed."})") });
    EXPECT_TRUE (song.notice.ends_with ("The vocal model is not installed.")) << song.notice;

    // Here the helper says nothing about vocals at all, which is told apart from a reason it gives
    // itself.
    song = analyse ({ done() });
    EXPECT_EQ (song.notice, "The analysis helper did not find the vocals.");

    const auto vocals = folder.path() / "vocals";
    fs::create_directories (vocals);
    // The folder exists and only its manifest is broken, so the failure lies in reading it.
    std::ofstream (vocals / "manifest.json") << "{ broken";
    song = analyse ({ done (R"("vocals": {"cacheDir": ")" + vocals.string() + "\"}") });
    EXPECT_TRUE (song.notice.starts_with ("The vocals could not be read from the analysis. ")) << song.notice;
    // The vocals are still there to be dereferenced, and version 0 marks them as not found.
    EXPECT_EQ (song.map->vocals->version, 0);

    // Options last from one analyse to the next, so this has to be switched off by hand. The
    // helper's answer is the same as before, but vocals nobody asked for are not reported as
    // lacking.
    options.findVocals = false;
    song = analyse ({ done() });
    EXPECT_EQ (song.notice, "");
}

TEST_F (SongAnalysis, AnAnalysisFolderThatCannotBeReadIsOneSentence)
{
    // The helper reports success but names a folder that was never made, so the error arises while
    // the map is built, after the run.
    try
    {
        (void) analyse ({ done_line (folder.path() / "nothing here", R"("published": false)") });
        FAIL();
    }
    catch (const velmora::OpenError& error)
    {
        EXPECT_EQ (error.code, "E_IO");
        EXPECT_TRUE (std::string (error.what()).starts_with ("The analysis could not be turned into a beat map. "))
            << error.what();
    }
}

TEST_F (SongAnalysis, CancelDuringTheHelperRunDeliversNothing)
{
    // The progress line brings the job to the stage at which the callback cancels, and the hold
    // keeps the helper from finishing first.
    helper = std::make_unique<FakeHelper> (folder.path(), std::vector<std::string> {
        "@mkdir %-beats", R"({"ev": "progress", "stage": "infer"})", "@hold" });
    options.helperPath = helper->program;
    const auto cancelOnProgress = [this] (const std::string& stage, int) {
        if (stage == "Finding the beats")
            job.cancel();
    };
    EXPECT_THROW ((void) job.open (audio, options, cancelOnProgress), velmora::OpenCancelled);
    // A cancelled run has to clear away its working folders but leave tmp itself, since is_empty
    // throws for a path that does not exist.
    EXPECT_TRUE (fs::is_empty (options.cacheRoot / "tmp"));
}

#if VELMORA_HAVE_REAL_HELPER
// Compiled only where the build provides the real helper, because the program and model paths
// below come from the build too.
TEST (SongAnalysisRealHelper, AnalysesOnceAndOpensFromTheCacheTheSecondTime)
{
    const velmora::test::TempFolder folder;
    const auto audio = folder.path() / "clicks.wav";
    analysis_test::write_song (audio, { 12.0 });
    auto options = test_options();
    options.helperPath = VELMORA_WORKER_PROGRAM;
    options.modelsFolder = VELMORA_WORKER_TEST_MODELS;
    options.cacheRoot = folder.path() / "cache";
    options.threads = 1;

    velmora::SongJob first;
    StageLog log;
    const auto song = first.open (audio, options, [&] (const std::string& stage, int) { log.stages.push_back (stage); });
    ASSERT_NE (song.map, nullptr);
    EXPECT_TRUE (velmora::check_beat_map (*song.map).empty());
    // A lower bound and not an exact count, since the beats are found by models and not read from
    // a prepared folder.
    EXPECT_GT (song.map->beats->size(), 8u);
    EXPECT_FALSE (song.map->bars->empty());
    EXPECT_TRUE (song.hasAudio);
    EXPECT_NE (song.waveform, nullptr);
    EXPECT_GE (song.map->structure->version, 1);
    EXPECT_FALSE (song.fromCache);

    // A new job with the same options, so the second result has to come through the cache folder
    // and not from anything the first job holds.
    velmora::SongJob second;
    const auto again = second.open (audio, options, [] (const std::string&, int) {});
    EXPECT_TRUE (again.fromCache);
    EXPECT_EQ (again.map->beats->size(), song.map->beats->size());
}
#endif

} // namespace
