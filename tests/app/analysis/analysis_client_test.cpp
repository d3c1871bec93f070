// The analysis client: only the current open delivers, cancelled and superseded opens end
// quietly, and nothing reaches a listener once the client is gone.

#include "analysis_rig.h"

#include "tests/support/failing_allocations.h"

#include <future>
#include <thread>

namespace
{

using namespace analysis_test;
using vm_app::AnalysisClient;
using velmora::test::pump_for;
using velmora::test::pump_until;

class Client : public AnalysisRig
{
protected:
    AnalysisClient::Request open (const std::filesystem::path& path) const
    {
        AnalysisClient::Request request;
        request.path = path;
        return request;
    }

    Heard heard;
};

TEST_F (Client, JobNumbersStartAtOneAndGrow)
{
    AnalysisClient client (heard, options);
    client.setThreadStarter (run_at_once());
    EXPECT_EQ (client.currentJobNumber(), 0u);
    EXPECT_EQ (client.start (open (folder.path() / "missing.velmora")), 1u);
    EXPECT_EQ (client.start (open (folder.path() / "missing.velmora")), 2u);
    EXPECT_EQ (client.currentJobNumber(), 2u);
    ASSERT_TRUE (pump_until ([&] { return heard.outcomes() == 1; }));
    pump_for (50);
    EXPECT_EQ (heard.outcomes(), 1u) << "the first open was superseded";
    EXPECT_EQ (client.currentJobNumber(), 0u);
}

TEST_F (Client, ASecondQuickStartKillsTheFirstHelperAndOnlyTheSecondDelivers)
{
    script ({ R"({"ev": "progress", "stage": "infer", "pct": 3})", "@hold" });
    AnalysisClient client (heard, options);
    (void) client.start (open (song ("first.wav")));
    ASSERT_TRUE (pump_until ([&] { return ! heard.progress.empty(); }));

    // The first helper has read its script; the second reads the new one. Were the first not
    // killed, it would hold for ever and the client's destructor would never return.
    script ({ done() });
    const auto secondSong = song ("second.wav");
    (void) client.start (open (secondSong));
    ASSERT_TRUE (pump_until ([&] { return heard.outcomes() > 0; }));
    pump_for (100);
    ASSERT_EQ (heard.songs.size(), 1u);
    EXPECT_TRUE (heard.failures.empty());
    EXPECT_EQ (heard.songs[0]->audioPath, secondSong);
    EXPECT_NE (heard.songs[0]->view, nullptr);
}

TEST_F (Client, CancelAllDropsAResultAlreadyQueued)
{
    AnalysisClient client (heard, options);
    client.setThreadStarter (run_at_once());
    (void) client.start (open (folder.path() / "missing.velmora"));
    client.cancelAll();
    EXPECT_EQ (client.currentJobNumber(), 0u);
    EXPECT_EQ (client.jobCount(), 0u) << "the finished job is reaped";
    pump_for (100);
    EXPECT_EQ (heard.outcomes(), 0u);
}

TEST_F (Client, AContinuationQueuedWhenTheClientIsDestroyedDoesNothing)
{
    {
        AnalysisClient client (heard, options);
        client.setThreadStarter (run_at_once());
        (void) client.start (open (folder.path() / "missing.velmora"));
    }
    pump_for (100);
    EXPECT_EQ (heard.outcomes(), 0u);
}

TEST_F (Client, ClosingDoesNotWaitForAJobThatHasNotLookedAndTheJobFreesItself)
{
    // The job's thread is held before its body by a gate the test opens only once the client is
    // gone: a close that waited for it would never return.
    auto gate = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::promise<void>>();
    auto jobEnded = ended->get_future();
    {
        AnalysisClient client (heard, options);
        client.setThreadStarter ([opened = gate->get_future().share(), ended] (std::function<void()> procedure)
                                 {
                                     return std::thread ([opened, ended, procedure = std::move (procedure)]() mutable
                                                         {
                                                             opened.wait();
                                                             procedure();
                                                             procedure = nullptr;
                                                             ended->set_value();
                                                         });
                                 });
        (void) client.start (open (song ("song.wav")));
    }
    gate->set_value();
    jobEnded.wait();
    pump_for (50);
    EXPECT_EQ (heard.outcomes(), 0u) << "the job let go saw its cancel and told nothing";
}

TEST_F (Client, AHelperFailureGivesItsSentenceWithoutTheCode)
{
    script ({ R"({"ev": "error", "code": "E_IO", "msg": "Disk full."})" });
    AnalysisClient client (heard, options);
    (void) client.start (open (song ("song.wav")));
    ASSERT_TRUE (pump_until ([&] { return heard.outcomes() > 0; }));
    ASSERT_EQ (heard.failures.size(), 1u);
    EXPECT_EQ (heard.failures[0], "A file could not be read or written during the analysis. Disk full.");
}

TEST_F (Client, AThreadThatCannotStartEndsTheOpenAsAFailure)
{
    AnalysisClient client (heard, options);
    client.setThreadStarter (no_threads());
    EXPECT_EQ (client.start (open (song ("song.wav"))), 0u);
    EXPECT_EQ (client.currentJobNumber(), 0u) << "the open does not stay busy";
    EXPECT_EQ (client.jobCount(), 0u);
    EXPECT_EQ (heard.failures, std::vector<std::string> { vm_app::no_thread_for_open_sentence });
}

TEST_F (Client, AJobThreadWithoutMemoryEndsTheOpenWithASentence)
{
    // Every allocation of the job thread fails: building its progress function, the open, and
    // the failure's own words. The open must still end, told to the listener, not the program.
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    script ({ done() });
    AnalysisClient client (heard, options);
    {
        const velmora::test::WorkerAllocationsFail fail;
        EXPECT_EQ (client.start (open (song ("song.wav"))), 1u);
        ASSERT_TRUE (pump_until ([&] { return heard.outcomes() > 0; }));
        EXPECT_TRUE (fail.failed());
    }
    EXPECT_EQ (heard.failures, std::vector<std::string> { vm_app::out_of_memory_open_sentence });
    EXPECT_EQ (client.currentJobNumber(), 0u) << "the open does not stay busy";

    // The next open, with memory again, works as before.
    (void) client.start (open (song ("again.wav")));
    ASSERT_TRUE (pump_until ([&] { return heard.outcomes() > 1; }));
    EXPECT_EQ (heard.songs.size(), 1u);
}

TEST_F (Client, FastAnalysisAsksForOneView)
{
    script ({ done() });
    for (const bool fast : { false, true })
    {
        AnalysisClient client (heard, options);
        auto request = open (song ("song.wav"));
        request.fastAnalysis = fast;
        (void) client.start (request);
        ASSERT_TRUE (pump_until ([&] { return ! helper->request().empty(); }));
        EXPECT_NE (helper->request().find (fast ? "\"views\": 1" : "\"views\": 3"), std::string::npos) << helper->request();
        std::filesystem::remove (helper->script.string() + ".request");
    }
}

} // namespace
