#pragma once

// What the stages of one analysis share while it runs. Only the analysis's own files use it.

#include "worker/analysis/analyze.h"
#include "worker/cache/result_sets.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vm_worker
{

/** The state of one call of analyze, handed from stage to stage on the calling thread. */
struct AnalysisRun
{
    AnalysisRun (const Request& req, const AnalysisProgress& report_progress)
        : request (req), progress (report_progress) {}

    const Request& request;
    const AnalysisProgress& progress;
    std::string name;                             // the audio file's name, UTF-8, for messages
    std::filesystem::path cache_root;             // empty in folder mode
    std::filesystem::path model_file;
    std::string model_sha;
    std::filesystem::path vocal_model_file;
    std::filesystem::path features_folder;        // cache mode: where the features result belongs
    unsigned threads = 1;
    bool vocals_wanted = false;                   // asked for, and the vocal model could be read
    bool vocals_must_run = false;                 // wanted and not in the cache
    bool vocals_done = false;                     // the singing model ran and its curve is good
    std::vector<float> signal_16k;                // the singing model's input, until it ran
    VocalsSet vocals_set;
    Report report;

    [[nodiscard]] bool cache_mode() const noexcept { return ! request.outDir.has_value(); }

    /** The most threads each front-end step may use: the request's `threads`, or 0 (one per
        physical core) when the request leaves the count to the helper. A user who limits the
        threads to keep other programs responsive gets that limit for the whole analysis. */
    [[nodiscard]] unsigned front_end_thread_bound() const noexcept
    {
        return request.threads > 0 ? static_cast<unsigned> (request.threads) : 0;
    }

    /** Stores the seconds since `start` under the stage timing `key`. */
    void store (const char* key, std::chrono::steady_clock::time_point start);

    /** Appends a warning for standard error. */
    void warn (const std::string& text) { report.warnings.push_back (text); }
};

} // namespace vm_worker
