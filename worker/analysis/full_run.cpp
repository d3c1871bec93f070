/*
 * Runs the whole analysis when no cached features can be used, and stores the result. The onset
 * and lane work runs on a task of its own while the calling thread makes the mel spectrogram,
 * feeds it to the model and runs the vocals; the task's result is then joined in. All stages fill
 * one FeatureSet and report through the shared AnalysisRun. Only a complete set that passes the
 * array checks is written, either into the request's folder or through a staging folder into the
 * cache. Steps that run out of memory are tried again with less running at once.
 */
#include "worker/analysis/full_run.h"

#include "core/audio/decode_memory.h"
#include "core/files/files.h"
#include "core/platform/cpu_cores.h"
#include "core/platform/paths.h"
#include "core/spectral/too_short_error.h"
#include "worker/analysis/array_checks.h"
#include "worker/analysis/feature_work.h"
#include "worker/analysis/vocals_step.h"
#include "worker/cache/cache_errors.h"
#include "worker/cache/cache_layout.h"
#include "worker/cache/index_entry.h"
#include "worker/cache/publish.h"
#include "worker/cache/usable_checks.h"
#include "worker/features/mel_spectrogram.h"
#include "worker/inference/model.h"
#include "worker/inference/predict_views.h"
#include "worker/inference/view_plan.h"
#include "worker/protocol/protocol_errors.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <new>
#include <system_error>

namespace vm_worker
{
namespace
{

using Clock = std::chrono::steady_clock;

// Puts the mel bands into features and hands back the full spectrogram, which the model needs
// next. Only the first attempt's memory failure is caught; if the single-threaded one fails too,
// its exception leaves this function unchanged.
velmora::MelSpectrogram mel_stage (AnalysisRun& run, const std::vector<float>& signal, FeatureSet& features)
{
    const auto start = Clock::now();
    run.progress ("mel", 0);
    velmora::MelSpectrogram spectrogram;
    bool alone = false;
    try
    {
        spectrogram = velmora::mel_spectrogram (signal, run.front_end_thread_bound());
    }
    catch (const velmora::TooShortError& e)
    {
        throw AnalysisError ("E_DECODE", e.what());
    }
    catch (const std::bad_alloc&)
    {
        // Only noted here, so that the second attempt starts after the handler has ended and the
        // exception is gone.
        alone = true;
    }
    catch (const std::system_error&)
    {
        // A thread the memory left could not hold.
        alone = true;
    }
    // As the features are: once more on this thread alone, the failed attempt's memory given
    // back, so that a song that fits is not refused for the threads that ran at once.
    if (alone)
        spectrogram = velmora::mel_spectrogram (signal, 1);
    velmora::MelBands bands = velmora::mel_bands (spectrogram.values, spectrogram.frames);
    features.mel_rows = bands.rows;
    features.mel_columns = bands.columns;
    features.mel_bands = std::move (bands.values);
    run.store ("mel", start);
    return spectrogram;
}

/** The beat and downbeat values of every view, by the plan. */
velmora::Logits run_model (AnalysisRun& run, const velmora::MelSpectrogram& spectrogram, const velmora::ViewPlan& plan,
                           std::uint64_t& ran_at_once)
{
    // The thread count is fixed when the model is opened, so trying again with fewer threads means
    // calling this whole function again.
    const Model model = Model::open (run.model_file, plan.threads_per_view);
    // Every run the factory makes shares this one model by reference, so neither the factory nor
    // its runs may outlive this function. The index it is given is not used.
    const velmora::ModelRunFactory factory = [&model] (std::size_t) -> velmora::ModelRun {
        return [&model] (std::span<const float> input, std::uint64_t frames) { return model.run (input, frames); };
    };
    const velmora::ChunkProgress chunk_progress = [&run] (std::uint64_t done, std::uint64_t total) {
        // Multiplied before dividing to keep the whole percent: 3 of 8 chunks gives 300 / 8 = 37,
        // where 3 / 8 first would give 0.
        run.progress ("infer", static_cast<int> (done * 100 / total));
    };
    return velmora::predict_views_or_in_turn (spectrogram, factory, static_cast<std::uint64_t> (run.request.views),
                                              plan.views_at_once, chunk_progress, &ran_at_once);
}

// Plans how many views and threads fit, runs the model and moves its values into features.
// Whatever fails in here, opening the model included, leaves as E_INFER.
void infer_stage (AnalysisRun& run, const velmora::MelSpectrogram& spectrogram, FeatureSet& features)
{
    const auto start = Clock::now();
    run.progress ("infer", 0);
    try
    {
        const auto views = static_cast<std::uint64_t> (run.request.views);
        const int cores = velmora::usable_core_count();
        // The memory the process can still be given, its own limits counted: the machine's free
        // memory alone says nothing of an address-space limit.
        const auto room = velmora::memory_available_to_decode();
        // The largest value counts as no figure at all, and the machine's free memory is asked for
        // instead.
        const auto known_room = room == std::numeric_limits<std::uint64_t>::max() ? free_physical_memory() : std::optional (room);
        // A negative core count is raised to 0 before the cast, which would otherwise turn it into
        // a huge number.
        velmora::ViewPlan plan = velmora::plan_views (views, run.threads, static_cast<std::uint32_t> (std::max (cores, 0)), known_room);
        // With no figure from either source, room still holds the largest value, so memory sets no
        // real bound on the threads.
        plan = velmora::threads_within_memory (plan, known_room.value_or (room));
        std::uint64_t ran_at_once = 0;
        velmora::Logits logits;
        try
        {
            logits = run_model (run, spectrogram, plan, ran_at_once);
        }
        catch (const std::exception& e)
        {
            // Once more on one thread, as the spectrogram is.
            if (! velmora::is_out_of_memory (e) || plan.threads_per_view <= 1)
                throw;
            // The number of views at once stays as planned; only the threads of each view drop to
            // one. A failure of this second run goes to the outer handler.
            plan.threads_per_view = 1;
            logits = run_model (run, spectrogram, plan, ran_at_once);
        }
        features.beat_logits = std::move (logits.beat);
        features.downbeat_logits = std::move (logits.downbeat);
        // The count that really ran, not the planned one: with 3 planned and 1 run, the report
        // says 1 and the warning below is added.
        run.report.viewsAtOnce = ran_at_once;
        if (ran_at_once < plan.views_at_once)
            run.warn ("There was not enough memory to run the views of the song at the same time; they were run one after the other.");
        features.views = static_cast<std::uint32_t> (views);
    }
    catch (const std::exception& e)
    {
        // Running out of memory gets its own sentence, because the user can do something about it;
        // other failures carry the exception's words.
        if (velmora::is_out_of_memory (e))
            throw AnalysisError ("E_INFER", "There was not enough memory to run the model on " + run.name + ". Close other programs and try again.");
        throw AnalysisError ("E_INFER", std::string ("The model could not be run: ") + e.what());
    }
    run.store ("infer", start);
}

// Waits for the features task and moves its arrays into features. The signal is passed along
// because the work may have to be done again on this thread.
void take_feature_work (AnalysisRun& run, std::future<FeatureWork>& task, std::span<const float> signal, FeatureSet& features)
{
    run.progress ("features", 0);
    FeatureWork work;
    try
    {
        work = feature_work_or_alone (task, signal, run.request.lanes);
    }
    catch (const velmora::TooShortError& e)
    {
        throw AnalysisError ("E_DECODE", e.what());
    }
    catch (const std::bad_alloc&)
    {
        throw AnalysisError ("E_DECODE", run.name + " is too long for this computer's memory. Cut it into shorter files.");
    }
    features.onset = std::move (work.onset);
    features.onset_low = std::move (work.onset_low);
    features.lane_flux = std::move (work.lane_flux);
    // The task's own timings are used, since it ran beside the other stages: a clock started in
    // this function would measure little more than the wait for it.
    run.report.seconds["features"] = work.features_seconds;
    if (run.request.lanes)
    {
        run.progress ("lanes", 0);
        features.lanes = std::move (work.lanes);
        run.report.seconds["lanes"] = work.lanes_seconds;
    }
}

/** Writes the features set where it belongs and gives the folder holding it afterwards. */
std::filesystem::path write_features (AnalysisRun& run, const FeatureSet& features, bool& published)
{
    const Report& report = run.report;
    try
    {
        if (! run.cache_mode())
        {
            // The folder is created when absent, and the check after it refuses one that already
            // holds something, so existing files are not mixed with the result.
            const std::filesystem::path out = velmora::long_path (*run.request.outDir, 30);
            std::filesystem::create_directories (out);
            if (! std::filesystem::is_empty (out))
                throw velmora::FileError (shown_path (*run.request.outDir) + " is not empty.");
            write_features_set (out, features, run.model_sha, report.analysisKey, report.fileSha, report.pcmSha);
            published = false;
            return out;
        }
        // The set is first written whole to a folder apart from the final one, so a write that
        // fails halfway has not touched features_folder.
        const std::filesystem::path staging = cache_tmp_folder (run.cache_root) / unique_entry_name();
        std::filesystem::create_directories (staging);
        write_features_set (staging, features, run.model_sha, report.analysisKey, report.fileSha, report.pcmSha);
        const bool lanes = run.request.lanes;
        // The manifest is judged by the same test as in analyze's cache lookup, including whether
        // this request wants lanes. The manifest may be absent, hence the optional.
        const std::filesystem::path result = publish_result (
            staging, run.features_folder, [lanes] (const std::optional<velmora::Json>& manifest) { return features_usable (manifest, lanes); });
        // The result may lie in another folder than the one asked for. It then counts as not
        // published, and the caller records no index entry.
        published = result == run.features_folder;
        return result;
    }
    catch (const std::exception& e)
    {
        throw AnalysisError ("E_IO", "The cache could not be written: " + describe_exception (e));
    }
}

} // namespace

// Expects the 22050 Hz signal and a features set with its audio details already filled in; in
// cache mode run.features_folder must be set too. The signal is only read, by this thread and the
// task at the same time.
void run_full_analysis (AnalysisRun& run, const std::vector<float>& signal, FeatureSet features)
{
    // Tested before the task is started, so that a bad signal ends the run with nothing to wait
    // for.
    if (! std::all_of (signal.begin(), signal.end(), [] (float x) { return std::isfinite (x); }))
        throw AnalysisError ("E_INFER", "The analysis of " + run.name
                                            + " gave values that are not numbers (in the resampled audio). Nothing was saved to the cache.");

    // The signal outlives the task: leaving this function by any path waits for it first.
    std::future<FeatureWork> feature_task = std::async (std::launch::async, compute_feature_work,
                                                        std::span<const float> (signal), run.request.lanes,
                                                        run.front_end_thread_bound());
    {
        // The block ends the spectrogram's life once the model has run. Its memory is then free
        // for the vocals and for a second attempt at the feature work.
        const velmora::MelSpectrogram spectrogram = mel_stage (run, signal, features);
        infer_stage (run, spectrogram, features);
    }
    run_vocals (run, false);
    take_feature_work (run, feature_task, signal, features);
    if (run.vocals_wanted)
        run.progress ("vocals", 100);

    // Has to follow take_feature_work, which brings the onset curves, and to come before
    // write_features, so that a bad array leaves nothing written.
    check_feature_arrays (features, run.name);

    const auto publish_start = Clock::now();
    run.progress ("publish", 0);
    bool published = false;
    const std::filesystem::path result = write_features (run, features, published);
    // Comes before the index entry, as on analyze's path with cached features: if this throws, the
    // run has recorded no entry.
    finish_vocals (run);
    if (published)
        record_index_entry (run.cache_root, run.report.fileSha, run.report.pcmSha, run.report.warnings);
    // The folder that really holds the result, which need not be run.features_folder.
    run.report.cacheDir = velmora::display_path (result);
    run.report.published = published;
    run.report.fromCache = false;
    run.store ("publish", publish_start);
    run.progress ("publish", 100);
}

} // namespace vm_worker
