// The ways into an open: a file the user chose, the map beside a song, a map with chosen audio,
// and how failures and cancellation leave them.

#include "core/document/beat_map_file.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/song/open_error.h"
#include "core/song/song_job.h"
#include "song_fixture.h"
#include "tests/support/limited_child.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>

namespace
{

using namespace song_test;
namespace fs = std::filesystem;

// These tests enter SongJob by each of its ways in: a chosen file, a song with a map beside it, a
// map with chosen audio and a map already held. SetUp writes a WAV and keeps its hash, so that a
// test can save a map that truly belongs to it. Failures go through open_error_of, which turns a
// throw into a value whose code and sentence can be compared. Cancelling is lasting for a job, so
// a test that cancels cannot use the same job for a successful open afterwards.
const std::string wrong_sha (64, '0');
// The tests here set no helper path, so nothing stands between "at" and the full stop. Getting
// this sentence shows that the open found no usable map and went on to the analysis.
const std::string analysis_missing
    = "The analysis helper (vm-worker) was not found at . Velmora cannot analyse a song without it.";

/** The OpenError an open throws, or a failure naming what came instead. */
template <typename Open>
velmora::OpenError open_error_of (Open&& open)
{
    try
    {
        (void) open();
    }
    catch (const velmora::OpenError& error)
    {
        // Returned as a copy, so the caller can check code and sentence after the handler has
        // ended.
        return error;
    }
    catch (const std::exception& other)
    {
        // ADD_FAILURE records the failure and goes on, where FAIL would return without a value and
        // not compile in this function.
        ADD_FAILURE() << "another exception: " << other.what();
        return { "", "" };
    }
    ADD_FAILURE() << "the open succeeded";
    // An empty error lets the caller's comparisons fail in the ordinary way, with the case's name
    // in the output.
    return { "", "" };
}

class OpenPaths : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wav = folder.path() / "song.wav";
        write_test_wav (wav);
        // Taken after the WAV is written. A test that changed the file would have to hash it again
        // before building a matching map.
        fileSha = velmora::sha256_file (wav).value();
    }

    velmora::test::TempFolder folder;
    fs::path wav;
    std::string fileSha;
    velmora::SongJob job;
    StageLog log;
};

TEST_F (OpenPaths, AnUpperCaseVelmoraFileOpensAsABeatMap)
{
    // The extension is compared without regard to case. Were it not, this file would be treated as
    // a song.
    const auto mapPath = folder.path() / "SONG.VELMORA";
    velmora::save_beat_map (valid_map ("/nowhere/song.wav", fileSha), mapPath, false);
    const auto song = job.open (mapPath, test_options(), log.callback());
    EXPECT_EQ (song.mapPath, mapPath);
    EXPECT_TRUE (song.hasAudio) << "the folder's song.wav follows the source's name";
    EXPECT_EQ (song.audioPath, wav);
    // The revision of the map as it was read from disk.
    EXPECT_EQ (song.savedRevision, "6fa459ea-ee8a-4ca4-894e-db77e160355e");
    EXPECT_EQ (log.stages.front(), "Reading the beat map");
}

TEST_F (OpenPaths, TheValidMapBesideASongIsTaken)
{
    velmora::save_beat_map (valid_map (wav.string(), fileSha), folder.path() / "song.wav.velmora", false);
    // The song is opened, not the map. The tests here that look for a beside map pass true to
    // test_options.
    const auto song = job.open (wav, test_options (true), log.callback());
    EXPECT_TRUE (song.hasAudio);
    EXPECT_EQ (song.mapPath, folder.path() / "song.wav.velmora");
    EXPECT_EQ (song.notice, "");
}

TEST_F (OpenPaths, ABesideMapNotTakenSaysWhy)
{
    auto invalid = valid_map (wav.string(), fileSha);
    auto beats = *invalid.beats;
    // Two beats at the same time break the rule that beat times rise, so the file can be parsed
    // but fails the map checks. The beats are shared and const, hence the copy.
    beats[1].t = beats[0].t;
    invalid.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));

    struct Case
    {
        const char* name;
        std::function<void (const fs::path&)> write;
        std::string reason;
    };
    const std::string tail = " Saving will ask before it replaces that file.";
    // The cases follow the order in which a beside map can fail: it cannot be parsed, it parses
    // but is not valid, or it is valid but its hash belongs to other audio.
    const Case cases[] = {
        { "unreadable", [] (const fs::path& p) { velmora::write_file_atomically (p, std::string_view ("{ not json"), false); },
          "The file song.wav.velmora beside this song is not a beat map Velmora can read, so the song was analysed anew." + tail },
        { "invalid", [&] (const fs::path& p) { velmora::save_beat_map (invalid, p, false); },
          "The beat map song.wav.velmora beside this song is not valid, so the song was analysed anew." + tail },
        { "other audio", [] (const fs::path& p) { velmora::save_beat_map (valid_map ("x.wav", wrong_sha), p, false); },
          "The beat map song.wav.velmora beside this song was made from other audio, so the song was analysed anew." + tail },
    };
    for (const auto& c : cases)
    {
        // Each case replaces the file of the one before at the same path.
        c.write (folder.path() / "song.wav.velmora");
        std::string reason;
        // read_beside_map is called directly because a full open would go on to the analysis and
        // fail there, hiding the reason.
        EXPECT_FALSE (job.read_beside_map (wav, test_options (true), {}, reason).has_value()) << c.name;
        EXPECT_EQ (reason, c.reason) << c.name;
    }

    std::string reason;
    // Only after the loop, since the cases need the path. With no file there the result is again
    // empty, but the reason must stay empty too, so that a song that never had a map gets no
    // notice.
    fs::remove (folder.path() / "song.wav.velmora");
    EXPECT_FALSE (job.read_beside_map (wav, test_options (true), {}, reason).has_value());
    EXPECT_EQ (reason, "") << "no beside map is no reason";
}

TEST_F (OpenPaths, AudioWithoutAUsableMapGoesToTheAnalysis)
{
    const auto error = open_error_of ([&] { return job.open (wav, test_options (true), {}); });
    EXPECT_EQ (error.code, "E_IO");
    EXPECT_EQ (std::string (error.what()), analysis_missing);
}

TEST_F (OpenPaths, RefusalsCarryOneSentenceAndACode)
{
    const auto garbage = folder.path() / "broken.velmora";
    // Well-formed JSON, but an array, so the refusal comes from the content and not from a syntax
    // error.
    velmora::write_file_atomically (garbage, std::string_view ("[]"), false);
    auto invalid = valid_map ("song.wav");
    // A map without a single bar can be written and read but does not pass the checks.
    invalid.bars = std::make_shared<const std::vector<velmora::Bar>>();
    // The bytes FF and FE occur in no UTF-8 text, so this name cannot be shown in a sentence or
    // stored in a map as it is.
    const auto oddName = folder.path() / "\xff\xfe.wav";
    write_test_wav (oddName);

    struct Case
    {
        const char* name;
        // The open is kept as a function so that it runs, and throws, inside open_error_of and not
        // while the table is built.
        std::function<velmora::LoadedSong()> open;
        std::string prefix;
    };
    const Case cases[] = {
        { "missing file", [&] { return job.open (folder.path() / "gone.wav", test_options(), {}); },
          "The file " + (folder.path() / "gone.wav").string() + " was not found." },
        { "a folder", [&] { return job.open (folder.path(), test_options(), {}); }, "The file " + folder.path().string() },
        { "not a map", [&] { return job.open (garbage, test_options(), {}); }, "This is not a beat map Velmora can read. " },
        { "not a map with audio", [&] { return job.open_map_with_audio (garbage, wav, test_options(), {}); },
          "This is not a beat map Velmora can read. " },
        { "invalid map", [&] { return job.open_held_map (invalid, {}, test_options(), {}, std::nullopt, {}); },
          "This beat map file is not valid and is not opened. " },
        { "name not UTF-8", [&] { return job.open (oddName, test_options(), {}); }, "The name of the file " },
    };
    for (const auto& c : cases)
    {
        const auto error = open_error_of (c.open);
        EXPECT_EQ (error.code, "E_IO") << c.name;
        // rfind with position 0 can match only at the start, which makes this a test for a prefix.
        // The rest of the sentence may carry details that vary.
        EXPECT_EQ (std::string (error.what()).rfind (c.prefix, 0), 0u) << c.name << ": " << error.what();
    }
    const auto odd = open_error_of ([&] { return job.open (oddName, test_options(), {}); });
    EXPECT_NE (std::string (odd.what()).find ("Rename the file"), std::string::npos);
}

TEST_F (OpenPaths, OtherFailuresBecomeASentence)
{
    struct Case
    {
        const char* name;
        std::function<void()> fault;
        std::string sentence;
    };
    // An ordinary exception's own text is put into the sentence and closed with a full stop. For
    // bad_alloc that text would tell the user nothing, so advice takes its place.
    const Case cases[] = {
        { "runtime error", [] { throw std::runtime_error ("disk on fire"); }, "The song could not be opened. disk on fire." },
        { "no memory", [] { throw std::bad_alloc(); },
          "There is not enough memory to open this song. Close other programs and try again." },
    };
    for (const auto& c : cases)
    {
        // The fault is thrown from the progress callback, at the first stage reported, and so
        // arises inside the open, where the job has to translate it.
        const velmora::ProgressFn faulty = [&] (const std::string&, int) { c.fault(); };
        const auto error = open_error_of ([&] { return job.open_held_map (valid_map ("song.wav"), folder.path(), test_options(), faulty, std::nullopt, {}); });
        EXPECT_EQ (error.code, "E_IO") << c.name;
        EXPECT_EQ (std::string (error.what()), c.sentence) << c.name;
    }
}

TEST_F (OpenPaths, AMapTooLargeForTheMemoryLeftIsSaidInWordsWithoutTheAllocatorsOwn)
{
    if (! velmora::test::tight_limits_throw())
        GTEST_SKIP() << "the sanitizer's allocator stops the child instead of throwing";
    // Within the reader's size limit, but past what the child may take.
    const auto big = folder.path() / "big.velmora";
    std::ofstream (big).close();
    // Growing the empty file gives it 96 MiB without writing them. The child may take only 48 MiB
    // more, half of what the whole text needs.
    fs::resize_file (big, std::uint64_t { 96 } << 20);
    // The limit applies to a child process, so the result comes back as text and is checked out
    // here.
    const auto outcome = velmora::test::run_limited (std::uint64_t { 48 } << 20, [&]
    {
        try
        {
            (void) job.open (big, test_options(), {});
        }
        catch (const velmora::OpenError& error)
        {
            return std::string (error.what());
        }
        // A text no error would carry, so an open that succeeds fails the comparison below.
        return std::string ("opened");
    });
    ASSERT_TRUE (outcome.ended);
    EXPECT_EQ (outcome.text, "There is not enough memory to open this beat map. Close other programs and try again.");
}

TEST_F (OpenPaths, ACancelledJobStopsAtItsNextCheck)
{
    EXPECT_EQ (std::string (velmora::OpenCancelled().what()), "cancelled");

    // Cancelled while the audio is read: the song is not delivered.
    const velmora::ProgressFn cancelling = [&] (const std::string& stage, int) {
        // Cancelling from the callback fixes the moment exactly, with no second thread and no
        // waiting.
        if (stage == "Reading the audio")
            job.cancel();
    };
    EXPECT_THROW ((void) job.open_held_map (valid_map ("song.wav"), folder.path(), test_options(), cancelling, std::nullopt, {}),
                  velmora::OpenCancelled);
    // This relies on the cancel above: the job is the same one and nothing clears its state.
    // Whoever wants to open again after a cancel needs a new SongJob.
    EXPECT_THROW ((void) job.open (wav, test_options(), {}), velmora::OpenCancelled) << "and every later open";
}

} // namespace
