#pragma once

// Runs the processor's song opens, each as one song job on a thread of its own, and brings
// their progress, song or failure back to the message thread. Only the newest open counts:
// starting one cancels the others, and only the current job number may deliver.

#include "core/beatmap/beat_map.h"
#include "core/song/loaded_song.h"
#include "core/song/open_options.h"
#include "core/song/song_job.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vm_app
{

class AnalysisClient
{
public:
    /** Queued continuations hold a copy and do nothing once owner reads null. */
    struct Link
    {
        std::atomic<AnalysisClient*> owner { nullptr };
    };

    /** Told on the message thread, only about the current open. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** percent is 0 to 100, or -1 when the stage has none. */
        virtual void analysisProgress (const std::string& stage, int percent) = 0;
        virtual void analysisFinished (std::shared_ptr<const velmora::LoadedSong> song) = 0;
        /** text is one complete sentence for the user. */
        virtual void analysisFailed (const std::string& text) = 0;
    };

    /** One open: a file (path), a beat-map file with the audio chosen for it (path and
        audioPath), or a map held in memory (map, with audioPath when chosen). */
    struct Request
    {
        std::filesystem::path path;
        std::filesystem::path audioPath;                ///< empty for none
        std::shared_ptr<const velmora::BeatMap> map;    ///< null for none
        std::filesystem::path folder;                   ///< where a held map looks for its audio
        std::filesystem::path audioHint;                ///< the audio path recorded for the map
        velmora::ShownView shown;                       ///< with map: the view of it shown already
        bool detectSections = true;
        bool findVocals = true;
        bool fastAnalysis = false;
        bool reanalyse = false;
    };

    /** Starts a thread running the procedure; std::thread's own constructor unless replaced. */
    using ThreadStarter = std::function<std::thread (std::function<void()>)>;

    /** listener outlives the client. */
    AnalysisClient (Listener& listener, velmora::OpenOptions options);
    /** How long the close waits for cancelled jobs to end before it lets them go. */
    static constexpr std::chrono::milliseconds closingPatience { 900 };

    /** Cancels every open (ending a running helper) and joins every job thread that ends
        within closingPatience; a job still running then is let go and frees itself. */
    ~AnalysisClient();

    AnalysisClient (const AnalysisClient&) = delete;
    AnalysisClient& operator= (const AnalysisClient&) = delete;

    /** Cancels the opens still running and starts this one as the current job; gives its
        number, from 1. When no thread can be started the open ends at once through
        analysisFailed and 0 is given. Message thread. */
    std::uint64_t start (Request request);

    /** Forgets the current open and cancels every job. Message thread. */
    void cancelAll();

    [[nodiscard]] const velmora::OpenOptions& openOptions() const noexcept { return options; }
    /** The job number whose results are still wanted; 0 for none. */
    [[nodiscard]] std::uint64_t currentJobNumber() const noexcept { return currentJob; }
    /** The jobs not yet reaped. */
    [[nodiscard]] std::size_t jobCount() const noexcept { return jobs.size(); }
    /** Replaces how job threads are started; tests make it fail. */
    void setThreadStarter (ThreadStarter starter) { threadStarter = std::move (starter); }

private:
    using Continuation = std::function<void (AnalysisClient&)>;
    struct JobRecord;

    static void runJob (std::unique_ptr<JobRecord> record);
    static void runOpen (JobRecord& record);
    static void post (const std::shared_ptr<Link>& link, Continuation continuation);
    void deliverProgress (std::uint64_t number, const std::string& stage, int percent);
    void deliverFinished (std::uint64_t number, std::shared_ptr<const velmora::LoadedSong> song);
    void deliverFailed (std::uint64_t number, const std::string& text);
    void cancelJobs();
    void reap (bool all);

    Listener& listener;
    velmora::OpenOptions options;
    std::shared_ptr<Link> link;
    std::vector<std::shared_ptr<velmora::SongJob>> jobs;
    std::uint64_t jobCounter = 0;
    std::uint64_t currentJob = 0;
    ThreadStarter threadStarter;
};

/** The sentence of an open whose job thread could not be started. */
inline constexpr const char* no_thread_for_open_sentence =
    "The song could not be opened because the system has no thread to spare. Close other programs and try again.";

/** The sentence of an open that ran out of memory, or whose outcome could not be told for it. */
inline constexpr const char* out_of_memory_open_sentence =
    "The song could not be opened because the computer ran out of memory. Close other programs and try again.";

} // namespace vm_app
