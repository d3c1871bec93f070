/*
 * Runs the singing model for an analysis and stores its result, in two steps that share the
 * AnalysisRun. run_vocals leaves the curve in vocals_set and raises vocals_done; finish_vocals
 * acts only on that flag, so it has to come second. A failed model run is noted in the report and
 * the analysis goes on, whereas a failed write is thrown.
 */
#include "worker/analysis/vocals_step.h"

#include "core/analysis/analysis_folder.h"
#include "core/audio/decode_memory.h"
#include "core/platform/paths.h"
#include "worker/analysis/vocal_run.h"
#include "worker/cache/cache_errors.h"
#include "worker/cache/cache_layout.h"
#include "worker/cache/publish.h"
#include "worker/cache/usable_checks.h"
#include "worker/inference/view_plan.h"
#include "worker/inference/vocal_chunks.h"
#include "worker/protocol/protocol_errors.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

namespace vm_worker
{
namespace
{

// Also called after a failed run, when the filterbank and model times may never have been stored.
void store_vocals_total (AnalysisRun& run)
{
    auto& seconds = run.report.seconds;
    seconds["vocals"] = seconds["vocalsResample"] + seconds["vocalsFbank"] + seconds["vocalsModel"];
}

} // namespace

void run_vocals (AnalysisRun& run, bool with_progress)
{
    if (! run.vocals_must_run)
        return;
    // The report's vocals part must already exist whenever vocals_must_run is set.
    VocalsResult& vocals = *run.report.vocals;
    try
    {
        VocalProgress chunk_progress;
        if (with_progress)
            chunk_progress = [&run] (std::uint64_t done, std::uint64_t total) {
                // Multiplied before dividing, since done / total alone would be 0 until the last
                // chunk. With 3 chunks this reports 33, 66 and 100.
                run.progress ("vocals", static_cast<int> (done * 100 / total));
            };
        // The threads the memory left can hold, as for the beat model.
        const velmora::ViewPlan alone { 1, static_cast<std::uint32_t> (run.threads) };
        // The plan is one view holding all the run's threads, as the singing model runs alone
        // here; only the thread count of the answer is used.
        const unsigned threads = velmora::threads_within_memory (alone, velmora::memory_available_to_decode()).threads_per_view;
        VocalRun model_run = run_vocal_model (run.signal_16k, run.vocal_model_file, threads, vocal_chunk_frames, chunk_progress);
        run.report.seconds["vocalsFbank"] = model_run.fbank_seconds;
        run.report.seconds["vocalsModel"] = model_run.model_seconds;

        std::vector<float> curve = singing_curve (model_run.values);
        // The throw lands in the handler below, where its text completes the sentence "The vocal
        // model could not be run: ...". An empty curve passes.
        if (! std::all_of (curve.begin(), curve.end(), [] (float x) { return std::isfinite (x); }))
            throw std::runtime_error ("it gave values that are not numbers");
        run.vocals_set.singing = std::move (curve);
        // Set last, so that a failure anywhere above leaves it unset and finish_vocals writes
        // nothing.
        run.vocals_done = true;
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc derives from std::exception, so its handler has to stand before the general
        // one to be reached.
        vocals.missing = "There was not enough memory to find the vocals.";
        run.warn (vocals.missing);
    }
    catch (const std::exception& e)
    {
        vocals.missing = std::string ("The vocal model could not be run: ") + e.what();
        run.warn (vocals.missing);
    }
    // Assigning a new vector gives the memory back, where clear() would keep the capacity. Both
    // handlers fall through to here, so a failed run releases the signal too.
    run.signal_16k = std::vector<float>();
    store_vocals_total (run);
}

void finish_vocals (AnalysisRun& run)
{
    if (! run.vocals_done)
        return;
    VocalsResult& vocals = *run.report.vocals;
    const std::string& file_sha = run.report.fileSha;
    const std::string& pcm_sha = run.report.pcmSha;
    try
    {
        std::filesystem::path result;
        bool published = false;
        if (! run.cache_mode())
        {
            result = velmora::long_path (*run.request.outDir / "vocals", 30);
            std::filesystem::create_directories (result);
            write_vocals_set (result, run.vocals_set, vocals.modelSha256, vocals.key, file_sha, pcm_sha);
        }
        else
        {
            const std::filesystem::path target = velmora::analysis_folder (run.cache_root, pcm_sha, vocals.key);
            // The set is written whole under a name of its own first, so the target folder never
            // shows a half-written result.
            const std::filesystem::path staging = cache_tmp_folder (run.cache_root) / unique_entry_name();
            std::filesystem::create_directories (staging);
            write_vocals_set (staging, run.vocals_set, vocals.modelSha256, vocals.key, file_sha, pcm_sha);
            result = publish_result (staging, target, vocals_usable);
            // publish_result may answer with a folder other than the target; the result counts as
            // published only when it is the target itself.
            published = result == target;
        }
        vocals.cacheDir = velmora::display_path (result);
        vocals.published = published;
        vocals.fromCache = false;
    }
    catch (const std::exception& e)
    {
        throw AnalysisError ("E_IO", "The cache could not be written: " + describe_exception (e));
    }
}

} // namespace vm_worker
