#include "app/analysis/AnalysisClient.h"

#include "app/threads/PreparedCall.h"

#include "core/song/open_error.h"
#include "core/song/song_texts.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace vm_app
{

/** Handed to a job thread, which frees it once the job body has returned. */
struct AnalysisClient::JobRecord
{
    std::shared_ptr<velmora::SongJob> job; ///< shared with the client's list, so that a job left running at the close frees itself
    Request request;
    velmora::OpenOptions options;
    std::uint64_t number = 0;
    std::shared_ptr<Link> link;
    PreparedCall outOfMemory; ///< ends the open when even telling how it ended ran out of memory
};

AnalysisClient::AnalysisClient (Listener& listenerToTell, velmora::OpenOptions openOptions)
    : listener (listenerToTell), options (std::move (openOptions)), link (std::make_shared<Link>())
{
    link->owner.exchange (this);
}

AnalysisClient::~AnalysisClient()
{
    link->owner.exchange (nullptr);
    currentJob = 0;
    for (auto& job : jobs)
        job->cancel();
    // A cancelled job ends at its next read or block. One held past the patience by a step
    // that does not look is let go to end on its own (its job frees itself, and nothing it
    // posts is delivered) rather than hold the close of the program or the host.
    const auto patience = std::chrono::steady_clock::now() + closingPatience;
    const auto allFinished = [this]
    {
        return std::all_of (jobs.begin(), jobs.end(), [] (const auto& job) { return job->finished.load(); });
    };
    while (! allFinished() && std::chrono::steady_clock::now() < patience)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    for (auto& job : jobs)
        if (! job->finished.load() && job->thread.joinable())
            job->thread.detach();
    reap (true);
}

std::uint64_t AnalysisClient::start (Request request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelJobs();

    const auto number = ++jobCounter;
    currentJob = number;

    auto job = std::make_shared<velmora::SongJob>();
    auto jobOptions = options;
    jobOptions.detectSections = request.detectSections;
    jobOptions.findVocals = request.findVocals;
    jobOptions.views = request.fastAnalysis ? 1 : 3;
    if (request.reanalyse)
    {
        jobOptions.useBesideMap = false;
        jobOptions.checkOtherVersion = false;
    }

    // The procedure takes the record over, so it is freed when the thread ends or, if the
    // thread never starts, with the last copy of the holder here.
    PreparedCall outOfMemory ([number, link = link]
                              {
                                  if (auto* owner = link->owner.load())
                                      owner->deliverFailed (number, out_of_memory_open_sentence);
                              });
    auto holder = std::make_shared<std::unique_ptr<JobRecord>> (std::make_unique<JobRecord> (
        JobRecord { job, std::move (request), std::move (jobOptions), number, link, std::move (outOfMemory) }));
    std::function<void()> procedure = [holder] { runJob (std::move (*holder)); };
    try
    {
        job->thread = threadStarter != nullptr ? threadStarter (std::move (procedure)) : std::thread (std::move (procedure));
    }
    catch (const std::system_error&)
    {
        // Left as the current job, the open would stay busy for ever and refuse every tempo
        // command and Re-analyse; it ends here like any failed open.
        currentJob = 0;
        listener.analysisFailed (no_thread_for_open_sentence);
        return 0;
    }
    jobs.push_back (std::move (job));
    return number;
}

void AnalysisClient::cancelAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelJobs();
}

void AnalysisClient::cancelJobs()
{
    currentJob = 0;
    for (auto& job : jobs)
        job->cancel();
    reap (false);
}

void AnalysisClient::runJob (std::unique_ptr<JobRecord> record)
{
    auto& job = *record->job;
    try
    {
        runOpen (*record);
    }
    catch (...)
    {
        // Only telling the outcome can throw here, when it has no memory for its words; an
        // exception escaping the thread would end the program.
        record->outOfMemory.post();
    }
    job.finished.exchange (true);
    record.reset();
}

void AnalysisClient::runOpen (JobRecord& record)
{
    const auto number = record.number;
    const auto link = record.link;
    const velmora::ProgressFn progress = [number, link] (const std::string& stage, int percent)
    {
        post (link, [number, stage, percent] (AnalysisClient& client) { client.deliverProgress (number, stage, percent); });
    };

    auto& job = *record.job;
    const auto& request = record.request;
    try
    {
        velmora::LoadedSong song;
        if (request.map != nullptr)
        {
            std::optional<std::filesystem::path> audio;
            if (! request.audioPath.empty())
                audio = request.audioPath;
            // Only a view of this very map stands for it.
            const bool shownOfMap = request.shown.view != nullptr && request.shown.view->map == request.map;
            song = job.open_held_map (*request.map, request.folder, record.options, progress, audio, request.audioHint,
                                      shownOfMap ? request.shown : velmora::ShownView {});
        }
        else if (! request.audioPath.empty())
            song = job.open_map_with_audio (request.path, request.audioPath, record.options, progress);
        else
            song = job.open (request.path, record.options, progress);

        auto shared = std::make_shared<const velmora::LoadedSong> (std::move (song));
        post (link, [number, shared] (AnalysisClient& client) { client.deliverFinished (number, shared); });
    }
    catch (const velmora::OpenCancelled&)
    {
    }
    catch (const velmora::OpenError& error)
    {
        post (link, [number, text = std::string (error.what())] (AnalysisClient& client) { client.deliverFailed (number, text); });
    }
    catch (const std::bad_alloc&)
    {
        record.outOfMemory.post();
    }
    catch (const std::exception& error)
    {
        post (link, [number, text = velmora::unexpected_failure_sentence (error.what())] (AnalysisClient& client)
              { client.deliverFailed (number, text); });
    }
    catch (...)
    {
        // A foreign throw is a fault of ours to report, not a reason to lose the user's work.
        post (link, [number, text = velmora::unexpected_failure_sentence ({})] (AnalysisClient& client)
              { client.deliverFailed (number, text); });
    }
}

void AnalysisClient::post (const std::shared_ptr<Link>& link, Continuation continuation)
{
    juce::MessageManager::callAsync ([link, continuation = std::move (continuation)]
                                     {
                                         if (auto* owner = link->owner.load())
                                             continuation (*owner);
                                     });
}

void AnalysisClient::deliverProgress (std::uint64_t number, const std::string& stage, int percent)
{
    if (number != 0 && number == currentJob)
        listener.analysisProgress (stage, percent);
}

void AnalysisClient::deliverFinished (std::uint64_t number, std::shared_ptr<const velmora::LoadedSong> song)
{
    reap (false);
    if (number == 0 || number != currentJob)
        return;
    currentJob = 0;
    listener.analysisFinished (std::move (song));
}

void AnalysisClient::deliverFailed (std::uint64_t number, const std::string& text)
{
    reap (false);
    if (number == 0 || number != currentJob)
        return;
    currentJob = 0;
    listener.analysisFailed (text);
}

void AnalysisClient::reap (bool all)
{
    std::erase_if (jobs, [all] (const std::shared_ptr<velmora::SongJob>& job)
                   {
                       if (! all && ! job->finished.load())
                           return false;
                       if (job->thread.joinable())
                           job->thread.join();
                       return true;
                   });
}

} // namespace vm_app
