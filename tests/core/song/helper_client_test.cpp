// The helper client against a scripted helper: how event lines become progress, results and
// sentences, the request it sends, and what a cancelled run leaves in the cache.

#include "core/song/helper_client.h"
#include "core/song/open_error.h"
#include "core/song/song_job.h"
#include "fake_helper.h"
#include "song_fixture.h"
#include "tests/support/one_processor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <thread>

namespace
{

using namespace song_test;
namespace fs = std::filesystem;

// The callback keeps a pointer to this object, so it has to stay in place while a run may still
// report.
struct Heard
{
    std::vector<std::pair<std::string, int>> progress;
    velmora::ProgressFn callback()
    {
        return [this] (const std::string& stage, int percent) { progress.emplace_back (stage, percent); };
    }
};

class HelperRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audio = folder.path() / "song.wav";
        write_test_wav (audio);
        options.cacheRoot = folder.path() / "cache";
    }

    // Replaces the script and starts a fresh helper on the audio. Options set by the test
    // beforehand are kept, apart from helperPath, and heard goes on collecting across runs, so a
    // test that compares progress should run once.
    velmora::HelperResult run (const std::vector<std::string>& script)
    {
        helper = std::make_unique<FakeHelper> (folder.path(), script);
        options.helperPath = helper->program;
        return job.run_helper (audio, options, heard.callback());
    }

    velmora::test::TempFolder folder;
    fs::path audio;
    velmora::OpenOptions options;
    velmora::SongJob job;
    Heard heard;
    std::unique_ptr<FakeHelper> helper;
};

const std::string progress_12 = R"({"ev": "progress", "stage": "infer", "pct": 12})";

TEST_F (HelperRun, EventLinesGiveTheSameProgressHoweverTheyEnd)
{
    // The first expected entry has no line in the script: the client reports it itself. The three
    // lines after the @crlf one give no progress, because they are no JSON, no object, or have an
    // ev that is not text. A percent that is missing or not whole, such as 12.5, becomes -1, and a
    // stage the client does not know passes through as it is. The done line comes without a line
    // end, so what is left when the output closes must be read too.
    const auto result = run ({ "@crlf " + progress_12, "not json at all", "[1, 2]", R"({"ev": 5})",
                               R"({"ev": "progress", "stage": "mel", "pct": 12.5})", R"({"ev": "progress"})",
                               R"({"ev": "progress", "stage": "odd-stage", "pct": 40})",
                               "@raw " + done_line ("/cache/a") });
    const std::vector<std::pair<std::string, int>> expected {
        { "Starting the analysis", -1 }, { "Finding the beats", 12 }, { "Computing the spectrogram", -1 },
        { "", -1 },                      { "odd-stage", 40 },
    };
    EXPECT_EQ (heard.progress, expected);
    EXPECT_EQ (result.cache_dir, fs::path ("/cache/a"));
}

TEST_F (HelperRun, DoneEventFieldsAndTheirDefaults)
{
    struct Case
    {
        std::string more;
        bool published, fromCache;
        std::string fileSha, vocalsDir, vocalsMissing;
        bool vocalsPublished;
    };
    // A member of the wrong type counts as absent: "no" leaves published at true and 1 leaves
    // fromCache at false. Vocals that are not mentioned count as published, with an empty folder
    // and no reason.
    const Case cases[] = {
        { "", true, false, "", "", "", true },
        { R"("published": false, "fromCache": true, "fileSha": "ab")", false, true, "ab", "", "", true },
        { R"("published": "no", "fromCache": 1, "fileSha": 7)", true, false, "", "", "", true },
        { R"("vocals": {"cacheDir": "/v", "published": false})", true, false, "", "/v", "", false },
        { R"("vocals": {"missing": "No model."})", true, false, "", "", "No model.", true },
    };
    for (const auto& c : cases)
    {
        // Two done events in one run: the later one decides, so /first must not appear.
        const auto result = run ({ done_line ("/first"), done_line ("/cache/b", c.more) });
        EXPECT_EQ (result.cache_dir, fs::path ("/cache/b")) << c.more;
        EXPECT_EQ (result.published, c.published) << c.more;
        EXPECT_EQ (result.from_cache, c.fromCache) << c.more;
        EXPECT_EQ (result.file_sha, c.fileSha) << c.more;
        EXPECT_EQ (result.vocals_dir.value_or (fs::path()), fs::path (c.vocalsDir)) << c.more;
        EXPECT_EQ (result.vocals_published, c.vocalsPublished) << c.more;
        EXPECT_EQ (result.vocals_missing, c.vocalsMissing) << c.more;
    }
}

TEST_F (HelperRun, FailuresBecomeOneSentenceWithTheirCode)
{
    struct Case
    {
        std::vector<std::string> script;
        std::string code, sentence;
    };
    // An error outweighs a done event that follows it, and a later error replaces an earlier one:
    // the second case loses E_INFER and, having no code of its own, becomes E_IO, even with exit
    // code 0. A cacheDir that is not text makes a done event worthless, so that run ends as one
    // without a result.
    const std::vector<Case> cases {
        { { R"({"ev": "error", "code": "E_MODEL", "msg": "Gone."})", done_line ("/c") },
          "E_MODEL", "The analysis model could not be loaded. Gone." },
        { { R"({"ev": "error", "code": "E_INFER"})", R"({"ev": "error", "msg": "Disk full."})", "@exit 0" },
          "E_IO", "A file could not be read or written during the analysis. Disk full." },
        { { R"({"ev": "error", "code": "E_ODD"})" }, "E_ODD", "The analysis failed." },
        { { progress_12 }, "E_IO", "The analysis helper stopped without a result (exit code 0)." },
        { { R"({"ev": "done", "cacheDir": 5})", "@exit 9" }, "E_IO",
          "The analysis helper stopped without a result (exit code 9)." },
    };
    for (const auto& c : cases)
    {
        try
        {
            (void) run (c.script);
            ADD_FAILURE() << c.sentence;
        }
        catch (const velmora::OpenError& error)
        {
            EXPECT_EQ (error.code, c.code);
            EXPECT_EQ (std::string (error.what()), c.sentence);
        }
    }
}

TEST_F (HelperRun, ALineOverOneMebibyteIsDroppedUpToItsEnd)
{
    // @long writes no line end, so the next script line continues the same 3,000,000 bytes, well
    // over 1,048,576. Its done text must not be taken for an event; reading starts again after the
    // line end that follows it.
    const auto result = run ({ "@long 3000000", R"(, "ev": "done", "cacheDir": "/swallowed"})",
                               done_line ("/kept") });
    EXPECT_EQ (result.cache_dir, fs::path ("/kept"));
}

TEST_F (HelperRun, TheRequestLineListsItsMembersInOrder)
{
    options.model = "small";
    options.threads = 3;
    options.views = 1;
    (void) run ({ done_line ("/c") });
    const std::string sha = velmora::file_sha256 (audio);
    // The 4 and the [89ab] are the fixed places of a version 4 UUID. The whole line has to match,
    // so an extra or moved member fails.
    const std::regex expected (R"(\{"protocol": 1, "cmd": "analyze", "requestId": "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", )"
                               R"("in": ")" + audio.string() + R"(", "cacheRoot": ")" + options.cacheRoot.string()
                               + R"(", "model": "small", "threads": 3, "views": 1, "fileSha": ")" + sha + R"("\})");
    EXPECT_TRUE (std::regex_match (helper->request(), expected)) << helper->request();

    // The path has to arrive normalised, with models named once. modelDir and vocals appear
    // between threads and views, and the run before left them out because neither option was set.
    options.modelsFolder = folder.path() / "models" / ".." / "models";
    options.findVocals = true;
    (void) run ({ done_line ("/c") });
    EXPECT_NE (helper->request().find (R"("threads": 3, "modelDir": ")" + (folder.path() / "models").string()
                                       + R"(", "vocals": true, "views": 1, )"),
               std::string::npos)
        << helper->request();
}

TEST (HelperThreads, HalfThePhysicalCoresFromOneToFour)
{
    // Half the cores rounded down, then held between 1 and 4: 7 gives 3, 16 gives 8 and so 4, and
    // 0 gives 1.
    const std::pair<int, int> cores_threads[] = { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 4, 2 }, { 7, 3 }, { 8, 4 }, { 16, 4 } };
    for (const auto& [cores, threads] : cores_threads)
        EXPECT_EQ (velmora::helper_thread_count (0, cores), threads) << cores;
    // A thread count that is set wins over the cores and over the limit of 4.
    EXPECT_EQ (velmora::helper_thread_count (9, 2), 9);
}

TEST (HelperThreads, OnOneProcessorTheHelperIsAskedForOneThread)
{
    // As under taskset -c 0, which the helper inherits.
    const velmora::test::OneProcessor one;
    ASSERT_TRUE (one.narrowed_to_one());
    velmora::OpenOptions options;
    const auto request = velmora::helper_request ("/song.wav", options, "");
    const auto* threads = request.find ("threads");
    ASSERT_NE (threads, nullptr);
    EXPECT_EQ (threads->as_int(), 1);
}

TEST_F (HelperRun, NoHelperStartsWhenItOrTheAudioCannotBeUsed)
{
    struct Case
    {
        fs::path helperPath, audioPath;
        std::string code, sentence;
    };
    const fs::path missing = folder.path() / "nowhere" / "vm-worker";
    const fs::path notUtf8 = folder.path() / "b\xff.wav";
    // The word fake is a mark that the loop replaces with the program just written. An empty
    // sentence asks for a part of the message instead of the whole.
    const Case cases[] = {
        { missing, audio, "E_IO",
          "The analysis helper (vm-worker) was not found at " + missing.string() + ". Velmora cannot analyse a song without it." },
        { {}, audio, "E_IO", "The analysis helper (vm-worker) was not found at . Velmora cannot analyse a song without it." },
        { "fake", folder.path() / "gone.wav", "E_DECODE",
          "The audio file could not be read. " + (folder.path() / "gone.wav").string() + " cannot be opened for reading." },
        { "fake", notUtf8, "E_IO", "" },
    };
    // The file exists, so the refusal is due to its name, in which the byte 0xff cannot be UTF-8.
    std::ofstream (notUtf8) << "bytes";
    for (const auto& c : cases)
    {
        FakeHelper fake (folder.path(), { done_line ("/c") });
        options.helperPath = c.helperPath == "fake" ? fake.program : c.helperPath;
        try
        {
            (void) job.run_helper (c.audioPath, options, heard.callback());
            ADD_FAILURE() << c.sentence;
        }
        catch (const velmora::OpenError& error)
        {
            EXPECT_EQ (error.code, c.code);
            if (! c.sentence.empty())
                EXPECT_EQ (std::string (error.what()), c.sentence);
            else
                EXPECT_NE (std::string (error.what()).find ("is not UTF-8 text"), std::string::npos) << error.what();
        }
        EXPECT_EQ (fake.request(), "") << "no helper was started";
    }
}

TEST_F (HelperRun, CancelKillsTheHelperAndRemovesOnlyItsStagingEntries)
{
    // With a process id of 1234 the script makes 1234-beats, 1234-vocals, 11234-other and 1234x;
    // the first two are the helper's own and have to go. The progress line comes after the
    // folders, so the cancel finds them all in place, and @hold keeps the helper running until it
    // is stopped.
    helper = std::make_unique<FakeHelper> (
        folder.path(), std::vector<std::string> { "@mkdir %-beats", "@mkdir %-vocals", "@mkdir 1%-other", "@mkdir %x",
                                                  R"({"ev": "progress", "stage": "infer", "pct": 1})", "@hold" });
    options.helperPath = helper->program;
    const auto cancelOnProgress = [this] (const std::string& stage, int) {
        if (stage == "Finding the beats")
            job.cancel();
    };
    EXPECT_THROW ((void) job.run_helper (audio, options, cancelOnProgress), velmora::OpenCancelled);
    EXPECT_EQ (job.helperProcess, nullptr);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator (options.cacheRoot / "tmp"))
        left.push_back (entry.path().filename().string());
    ASSERT_EQ (left.size(), 2u);
    for (const auto& name : left)
        EXPECT_TRUE (name.starts_with ("1") || name.ends_with ("x")) << name;
}

TEST (HelperLeftovers, OnlyEntriesBeginningWithThePidAndADashGo)
{
    const velmora::test::TempFolder folder;
    const auto tmp = folder.path() / "tmp";
    // 1234-b is not empty, so whole trees must go. A search for "1234-" anywhere in the name would
    // also take 11234-c and x1234-d.
    for (const char* name : { "1234-a", "1234-b/deep/er", "11234-c", "1234x", "x1234-d", "234-e" })
        fs::create_directories (tmp / name);
    std::ofstream (tmp / "1234-file") << "x";
    velmora::remove_helper_leftovers (folder.path(), 1234);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator (tmp))
        left.push_back (entry.path().filename().string());
    std::sort (left.begin(), left.end());
    EXPECT_EQ (left, (std::vector<std::string> { "11234-c", "1234x", "234-e", "x1234-d" }));
    // A cache without a tmp folder must be accepted quietly; an exception here would fail the
    // test.
    velmora::remove_helper_leftovers (folder.path() / "missing", 1234);
}

} // namespace
