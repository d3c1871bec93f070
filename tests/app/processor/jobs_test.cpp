/*
 * Checks the processor's background work, from the bare job mechanism up to saving, exporting,
 * searching and comparing versions. A job runs on a thread of its own and returns a continuation,
 * which is posted to the message thread and called there with the processor. The tests are that
 * message thread, so they must pump messages before a continuation can run. The second half makes
 * the worker's allocations fail and checks that each operation ends, leaves its busy state and
 * reports in plain words, and that most of them succeed when tried again with memory.
 */
#include "tests/app/processor/test_song.h"
#include "tests/support/failing_allocations.h"
#include "tests/support/map_builder.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/temp_folder.h"

#include "core/document/beat_map_file.h"
#include "core/saving/map_file.h"
#include "core/song/loaded_song.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>
#include <vector>

namespace
{

using velmora::test::make_standalone;
using velmora::test::pump_for;
using velmora::test::pump_until;
using Processor = vm_app::Processor;

// The initialiser makes the test's thread JUCE's message thread, which the pumping relies on.
class Jobs : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F (Jobs, ContinuationRunsOnTheMessageThreadWithTheProcessor)
{
    auto processor = make_standalone();
    Processor* seen = nullptr;
    bool onMessageThread = false;
    processor->inBackground ([&]() -> Processor::Continuation
                             {
                                 // The inner lambda refers to the test's own locals, not to the
                                 // job's closure, so it stays valid after the job has ended, as
                                 // long as the test is still running.
                                 return [&] (Processor& p)
                                 {
                                     seen = &p;
                                     onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                 };
                             });
    // The continuation is delivered as a message, so it runs only while this thread pumps.
    pump_until ([&] { return seen != nullptr; }, 500);
    EXPECT_EQ (seen, processor.get());
    EXPECT_TRUE (onMessageThread);
}

TEST_F (Jobs, FinishedJobsAreReapedByTheNextStart)
{
    auto processor = make_standalone();
    int applied = 0;
    // Each call returns a new continuation, so applied rises by one for each finished job.
    const auto counted = [&]() -> Processor::Continuation { return [&] (Processor&) { ++applied; }; };
    processor->inBackground (counted);
    pump_until ([&] { return applied == 1; }, 500);
    ASSERT_EQ (applied, 1);
    processor->inBackground (counted);
    // The first job has ended but was still held until now. Starting the second one removes it, so
    // the count is 1 and not 2.
    EXPECT_EQ (processor->jobCount(), 1u);
    pump_until ([&] { return applied == 2; }, 500);
}

TEST_F (Jobs, ContinuationAfterDestructionDoesNothing)
{
    auto processor = make_standalone();
    // Shared and captured by value, so the flag outlives whatever is left of the job and its
    // continuation.
    auto ran = std::make_shared<bool> (false);
    std::promise<void> posted;
    auto postedDone = posted.get_future();
    processor->inBackground ([ran, &posted]() -> Processor::Continuation
                             {
                                 posted.set_value();
                                 return [ran] (Processor&) { *ran = true; };
                             });
    // Waits without pumping: if messages ran here, the continuation could be applied while the
    // processor still exists and the test would prove nothing.
    postedDone.wait();
    processor.reset(); // joins the thread, so the continuation is posted by now
    // Gives a continuation that is still queued the chance to run; it must notice that its
    // processor is gone.
    pump_for (100);
    EXPECT_FALSE (*ran);
}

TEST_F (Jobs, JobEndingDuringDestructionIsJoined)
{
    auto processor = make_standalone();
    auto finished = std::make_shared<std::atomic<bool>> (false);
    std::promise<void> started;
    auto startedDone = started.get_future();
    processor->inBackground ([finished, &started]() -> Processor::Continuation
                             {
                                 started.set_value();
                                 // Keeps the job busy while the processor is destroyed below. The
                                 // flag set after the sleep is true at the check only if the
                                 // destructor waited for the thread.
                                 std::this_thread::sleep_for (std::chrono::milliseconds (200));
                                 finished->store (true);
                                 return [] (Processor&) {};
                             });
    // Makes sure the job is really running, so that destruction meets a thread in the middle of
    // its work.
    startedDone.wait();
    processor.reset();
    EXPECT_TRUE (finished->load());
}

TEST_F (Jobs, ThreadThatCannotStartLeavesTheProcessorAsItWasWithASentence)
{
    auto processor = make_standalone();
    // Replaces the thread start with one that throws what std::thread throws when the system has
    // no thread to give.
    processor->setThreadStarter ([] (std::function<void()>) -> std::thread
                                 { throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again)); });
    bool called = false;
    // inBackground() passes the error on to its caller and leaves neither a job nor a status line
    // behind.
    EXPECT_THROW (processor->inBackground ([&]() -> Processor::Continuation
                                           {
                                               called = true;
                                               return [] (Processor&) {};
                                           }),
                  std::system_error);
    EXPECT_EQ (processor->jobCount(), 0u);
    EXPECT_TRUE (processor->statusLine().isEmpty());

    // tryInBackground() turns the same error into a false result and a sentence in the status
    // line.
    EXPECT_FALSE (processor->tryInBackground ([]() -> Processor::Continuation { return [] (Processor&) {}; }));
    EXPECT_EQ (processor->jobCount(), 0u);
    const auto sentence = processor->statusLine();
    EXPECT_TRUE (sentence.endsWith (".")) << sentence;
    EXPECT_TRUE (sentence.startsWith ("The work could not be started")) << sentence;
    // Pumping first also catches a job that was queued for later in place of being started.
    pump_for (50);
    EXPECT_FALSE (called);
}

TEST_F (Jobs, SaveJobHandsItsOutcomeOnAndReportsAFailureInIt)
{
    const velmora::test::TempFolder folder;
    velmora::BeatMap built = velmora::test::build_map ({ {}, {} }, 0.5, 0.5);
    built.doc.docId = "doc-1";
    built.doc.revisionId = "rev-1";
    built.doc.modified = "2026-01-02T03:04:05Z";
    velmora::test::make_writable (built);
    auto map = std::make_shared<const velmora::BeatMap> (std::move (built));
    auto processor = make_standalone();

    struct Case
    {
        const char* name;
        std::filesystem::path path;
        bool written;
    };
    // The folder "gone" is never created, so the second save has nowhere to write.
    const Case cases[] = {
        { "writable folder", folder.path() / "song.wav.velmora", true },
        { "missing folder", folder.path() / "gone" / "song.wav.velmora", false },
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so a value here means that this case's continuation has run.
        std::optional<velmora::SaveOutcome> outcome;
        // A save that fails does not throw out of the job; its continuation runs all the same and
        // finds the reason in the outcome.
        processor->inBackground (vm_app::saveJob (map, c.path, "", false, false,
                                                  [&] (Processor&, const velmora::SaveOutcome& o) { outcome = o; }));
        pump_until ([&] { return outcome.has_value(); }, 500);
        ASSERT_TRUE (outcome.has_value()) << c.name;
        EXPECT_EQ (outcome->written, c.written) << c.name;
        // The error text is empty exactly when the file was written.
        EXPECT_EQ (outcome->error.empty(), c.written) << c.name;
        EXPECT_EQ (std::filesystem::exists (c.path), c.written) << c.name;
    }
}

// Every allocation of the job's thread fails, so that the job, or the posting of what it
// returns, throws a real std::bad_alloc there; the thread must not end the program.
class JobsWithoutMemory : public Jobs
{
protected:
    // A skip in SetUp() also keeps the test body from running, so no test meets the processor that
    // was not made.
    void SetUp() override
    {
        if (! velmora::test::allocations_can_fail())
            GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
        // The processor's timer starts JUCE's timer thread, which allocates as it begins: it
        // must be running before the failures are armed.
        processor = make_standalone();
        // Pumps long enough for the timer thread to come up.
        pump_for (200);
    }

    std::unique_ptr<Processor> processor;
};

TEST_F (JobsWithoutMemory, AJobThatThrowsEndsWithItsFailureContinuation)
{
    int failures = 0;
    bool continued = false;
    {
        // The failures last as long as this object, so the scope around it limits them to the job
        // under test.
        const velmora::test::WorkerAllocationsFail fail;
        processor->inBackground ([&continued]() -> Processor::Continuation
                                 {
                                     // Needs heap memory, so it throws before the job can return
                                     // its continuation.
                                     std::vector<int> memory (1000);
                                     return [&continued] (Processor&) { continued = true; };
                                 },
                                 [&failures] (Processor&) { ++failures; });
        ASSERT_TRUE (pump_until ([&] { return failures > 0; }, 500));
        EXPECT_TRUE (fail.failed());
    }
    // Pumps once more, so a second failure call or a late continuation would show in the checks
    // below.
    pump_for (50);
    EXPECT_EQ (failures, 1);
    EXPECT_FALSE (continued);
}

TEST_F (JobsWithoutMemory, AJobWithoutAFailureContinuationEndsQuietly)
{
    {
        const velmora::test::WorkerAllocationsFail fail;
        // The continuation is larger than a std::function holds in place, so posting it
        // allocates on the job's thread.
        processor->inBackground ([]() -> Processor::Continuation
                                 {
                                     // The captured array holds 16 doubles, 128 bytes, which is
                                     // what makes the continuation too large to be stored in
                                     // place.
                                     return [a = std::array<double, 16> {}] (Processor& p) { p.setStatus (juce::String (a[0])); };
                                 });
        // No continuation will ever report back, so the test watches for the failed allocation
        // itself. The job still counts as 1 because nothing has reaped it yet.
        ASSERT_TRUE (pump_until ([&] { return fail.failed() && processor->jobCount() == 1; }, 500));
        processor.reset(); // joins the thread
    }
}

// Covers the whole export: it must stop running, say why in both the summary and the status line,
// and leave no file behind.
TEST_F (JobsWithoutMemory, AnExportThatRunsOutOfMemoryEndsWithASentence)
{
    const velmora::test::TempFolder folder { "velmora-export-memory" };
    processor->songLoaded (velmora::test::make_song (std::vector<velmora::test::BarSpec> (16), 0.5, nullptr, { 1.0, 5.0 }), false);
    // A folder of the test's own, empty at the start, so any file found there later was left by
    // the export.
    processor->editableExportSettings().folder = folder.path();
    processor->editableExportSettings().click = true;
    {
        const velmora::test::WorkerAllocationsFail fail;
        processor->startExport (false);
        // The running flag must be cleared on failure too, or no end would ever be seen here.
        ASSERT_TRUE (pump_until ([&] { return ! processor->exportState().running; }, 1000));
        EXPECT_TRUE (fail.failed());
    }
    EXPECT_EQ (processor->exportState().summary, vm_app::export_out_of_memory_sentence);
    EXPECT_EQ (processor->statusLine(), vm_app::export_out_of_memory_sentence);
    EXPECT_TRUE (processor->exportState().problem);
    // No half-written file may remain after the failure.
    EXPECT_TRUE (std::filesystem::is_empty (folder.path()));

    // With memory again, the next export writes its files.
    processor->startExport (false);
    ASSERT_TRUE (pump_until ([&] { return ! processor->exportState().running; }, 1000));
    EXPECT_FALSE (processor->exportState().problem) << processor->exportState().summary;
}

// A save that fails for want of memory must end its busy state, name the reason and create no
// file, and the map must still be there to be saved again.
TEST_F (JobsWithoutMemory, AMapSaveThatRunsOutOfMemoryEndsWithASentenceAndTheNextSaveWrites)
{
    const velmora::test::TempFolder folder { "velmora-save-memory" };
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (16), 0.5, 0.5);
    velmora::test::make_writable (map);
    processor->songLoaded (velmora::test::song_of (std::move (map)), false);
    const auto target = folder.path() / "song.velmora";
    {
        const velmora::test::WorkerAllocationsFail fail;
        processor->saveAs (target, target);
        ASSERT_TRUE (pump_until ([&] { return ! processor->isSaving(); }, 1000)) << "the save never ended";
        EXPECT_TRUE (fail.failed());
    }
    EXPECT_TRUE (processor->saveProblem().contains ("ran out of memory")) << processor->saveProblem();
    // The target did not exist before, so its absence shows that the failed save left nothing
    // under that name.
    EXPECT_FALSE (std::filesystem::exists (target));

    // With memory again, the next save of the same map writes it.
    processor->saveAs (target, target);
    ASSERT_TRUE (pump_until ([&] { return ! processor->isSaving(); }, 1000));
    EXPECT_TRUE (std::filesystem::exists (target)) << processor->saveProblem();
}

TEST_F (JobsWithoutMemory, ASaveOverItsOwnFileThatRunsOutOfMemoryKeepsTheEditsWithoutAskingAboutAnotherVersion)
{
    const velmora::test::TempFolder folder { "velmora-save-own-memory" };
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (16), 0.5, 0.5);
    velmora::test::make_writable (map);
    // Fixed ids let the processor recognise the file it wrote as its own when it saves over it.
    map.doc.docId = "1b4e28ba-2fa1-41d2-883f-0016d3cca427";
    map.doc.revisionId = "6fa459ea-ee8a-4ca4-894e-db77e160355e";
    processor->songLoaded (velmora::test::song_of (std::move (map)), false);
    const auto target = folder.path() / "song.velmora";
    // The first save runs with memory and creates the file that the later saves go over.
    processor->saveAs (target, target);
    ASSERT_TRUE (pump_until ([&] { return ! processor->isSaving(); }, 1000));
    ASSERT_TRUE (std::filesystem::exists (target)) << processor->saveProblem();
    // Remembers the revision in the file, to compare with after the failed save.
    const auto written = velmora::read_map_header (target);
    ASSERT_TRUE (written.has_value());

    // Nothing else touches the file: reading its ids for want of memory is no other version.
    {
        const velmora::test::WorkerAllocationsFail fail;
        processor->save (false);
        ASSERT_TRUE (pump_until ([&] { return ! processor->isSaving(); }, 1000)) << "the save never ended";
        EXPECT_TRUE (fail.failed());
    }
    // Failing to read the ids must count as a memory problem, not as a file that someone else has
    // changed.
    EXPECT_FALSE (processor->otherVersionAtTarget());
    EXPECT_TRUE (processor->saveProblem().contains ("ran out of memory")) << processor->saveProblem();
    // The same revision as before shows that the failed save did not replace the file.
    EXPECT_EQ (velmora::read_map_header (target)->revisionId, written->revisionId);

    // With memory again, the next save writes over its own file unasked.
    processor->save (false);
    ASSERT_TRUE (pump_until ([&] { return ! processor->isSaving(); }, 1000));
    EXPECT_FALSE (processor->otherVersionAtTarget());
    // A save that succeeds also clears the problem left by the one before.
    EXPECT_TRUE (processor->saveProblem().isEmpty()) << processor->saveProblem();
}

/** Whether a sentence for the user is in the program's words, none of a library's. */
bool ownWords (const std::string& text)
{
    // An empty text fails as well, so a missing sentence cannot pass for a good one.
    return ! text.empty() && text.find ("std::") == std::string::npos && text.find ("bad_alloc") == std::string::npos;
}

TEST_F (JobsWithoutMemory, ASimilarSearchThatRunsOutOfMemoryEndsWithASentence)
{
    processor->songLoaded (velmora::test::make_song (std::vector<velmora::test::BarSpec> (16), 0.5), false);
    // The selected time from 1 to 3 s is set before the search is started, both times below.
    processor->editorModel().set_time_selection (1.0, 3.0);
    {
        const velmora::test::WorkerAllocationsFail fail;
        processor->findSimilar();
        // A null running search is the sign that it has ended; it must come after a failure too,
        // or the search would seem busy for good.
        ASSERT_TRUE (pump_until ([&] { return processor->runningSearch() == nullptr; }, 1000)) << "the search stays busy";
        EXPECT_TRUE (fail.failed());
    }
    const auto& result = processor->similarSession().result;
    // A failed search still leaves a result, whose message carries the explanation.
    ASSERT_TRUE (result.has_value());
    EXPECT_TRUE (result->message.find ("ran out of memory") != std::string::npos) << result->message;
    EXPECT_TRUE (ownWords (result->message)) << result->message;

    // With memory again, the next search gives the map's own answer.
    processor->findSimilar();
    ASSERT_TRUE (pump_until ([&] { return processor->runningSearch() == nullptr; }, 1000));
    // Only the absence of the memory sentence is checked, since whether anything similar is found
    // does not matter here.
    EXPECT_EQ (processor->similarSession().result->message.find ("ran out of memory"), std::string::npos);
}

TEST_F (JobsWithoutMemory, AVersionComparisonThatRunsOutOfMemoryEndsWithASentence)
{
    const velmora::test::TempFolder folder { "velmora-compare-memory" };
    const auto other = folder.path() / "song.wav.velmora";
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (4), 0.5, 0.5);
    velmora::test::make_writable (map);
    // The other version is a real file on disk, written while memory is still available, so the
    // comparison can fail only for want of memory.
    velmora::save_beat_map (map, other, false);
    auto song = std::make_shared<velmora::LoadedSong> (*velmora::test::make_song (std::vector<velmora::test::BarSpec> (4), 0.5));
    // Carries the same ids as the file just saved, so the song points at a version that really
    // exists.
    song->otherVersion = velmora::MapHeader { map.doc.docId, map.doc.revisionId, "" };
    song->otherVersionPath = other;
    processor->songLoaded (song, false);
    // The facts are there as soon as the song is loaded, before any comparison has run.
    ASSERT_TRUE (processor->otherVersion().facts.has_value());
    {
        const velmora::test::WorkerAllocationsFail fail;
        processor->compareVersions();
        // The comparing flag must fall even when the job fails, or the comparison could not be
        // seen to end.
        ASSERT_TRUE (pump_until ([&] { return ! processor->otherVersion().comparing; }, 1000)) << "the comparison stays busy";
        EXPECT_TRUE (fail.failed());
    }
    const auto& lines = processor->otherVersion().lines;
    // After a failure the sentence stands alone, with no partial list of differences beside it.
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_TRUE (lines[0].find ("ran out of memory") != std::string::npos) << lines[0];
    EXPECT_TRUE (ownWords (lines[0])) << lines[0];
}

} // namespace
