#include "worker/analysis/analyze.h"

#include "core/analysis/analysis_folder.h"
#include "core/audio/audio_bytes.h"
#include "core/audio/audio_file.h"
#include "core/audio/measured_rate.h"
#include "core/audio/pcm_hash.h"
#include "core/beatmap/evidence.h"
#include "core/files/files.h"
#include "core/hash/sha256.h"
#include "core/platform/paths.h"
#include "worker/analysis/analysis_run.h"
#include "worker/analysis/full_run.h"
#include "worker/analysis/model_files.h"
#include "worker/analysis/vocals_step.h"
#include "worker/cache/cache_errors.h"
#include "worker/cache/cache_layout.h"
#include "worker/cache/index_entry.h"
#include "worker/cache/lock_file.h"
#include "worker/cache/tmp_cleanup.h"
#include "worker/cache/usable_checks.h"
#include "worker/inference/view_plan.h"
#include "worker/inference/view_stretch.h"
#include "worker/prep/mono_signal.h"
#include "worker/prep/soxr_resampler.h"
#include "worker/prep/vocal_audio.h"
#include "worker/protocol/events.h"
#include "worker/protocol/protocol_errors.h"

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace vm_worker
{
namespace
{

using Clock = std::chrono::steady_clock;

/** Reads and hashes a whole file on a thread of its own; the future's destructor waits for it. */
std::future<std::string> start_hash_task (const std::filesystem::path& file)
{
    return std::async (std::launch::async, [file] { return velmora::sha256_hex (velmora::read_file (file)); });
}

/** The report of a result found in the cache, with the timings gathered so far. */
Report cache_hit (AnalysisRun& run, const std::string& pcm_sha, const std::filesystem::path& folder)
{
    Report& report = run.report;
    report.pcmSha = pcm_sha;
    report.cacheDir = velmora::display_path (folder);
    report.published = true;
    report.fromCache = true;
    report.viewsAtOnce = 0;
    return std::move (report);
}

bool features_cached (const AnalysisRun& run, const std::filesystem::path& folder)
{
    return features_usable (read_cached_manifest (folder), run.request.lanes);
}

/** The vocals result is satisfied for this audio: not wanted, or found in the cache. */
bool vocals_satisfied (AnalysisRun& run, const std::string& pcm_sha)
{
    if (! run.vocals_wanted)
        return true;
    return vocals_cached (run.cache_root, pcm_sha, true, *run.report.vocals);
}

/** Looks the file up by its index entry until a usable result is found or this run holds the
    analysis lock, waiting 250 ms whenever another helper holds it. Gives the hit, or nothing
    with `lock` held. */
std::optional<Report> look_up_or_lock (AnalysisRun& run, std::optional<HeldLock>& lock)
{
    const std::string& file_sha = run.report.fileSha;
    const std::string& key = run.report.analysisKey;
    for (;;)
    {
        try
        {
            if (const auto pcm_sha = find_index_entry (run.cache_root, file_sha))
            {
                const auto folder = velmora::analysis_folder (run.cache_root, *pcm_sha, key);
                if (features_cached (run, folder) && vocals_satisfied (run, *pcm_sha))
                    return cache_hit (run, *pcm_sha, folder);
            }
            if (lock)
                return std::nullopt;
            std::filesystem::create_directories (run.cache_root / "locks");
            lock = try_lock_file (analysis_lock_path (run.cache_root, file_sha, key));
            if (lock)
                continue;
        }
        catch (const std::exception& e)
        {
            throw AnalysisError ("E_IO", "The cache cannot be used: " + describe_exception (e));
        }
        run.progress ("wait", 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }
}

// The program decodes the song for playback while its helper decodes it here: each decode
// takes half of the memory available.
constexpr unsigned decodes_at_once = 2;

void release (std::vector<double>& values)
{
    std::vector<double>().swap (values);
}

} // namespace

Report analyze (const Request& request, const AnalysisProgress& progress)
{
    AnalysisRun run (request, progress);
    Report& report = run.report;
    report.views = static_cast<std::uint32_t> (request.views);

    if (request.views < 0 || ! velmora::is_view_count (static_cast<std::uint64_t> (request.views)))
        throw AnalysisError ("E_REQUEST", "\"views\" must be 1 or 3.");
    if (run.cache_mode())
        run.cache_root = velmora::long_path (request.cacheRoot, 30);
    run.name = shown_path (request.in.filename());

    // Declared before the tasks, so that on every way out the tasks end before it is released.
    std::optional<HeldLock> lock;

    run.model_file = model_file (request);
    std::future<std::string> model_hash = start_hash_task (velmora::long_path (run.model_file, 0));

    std::future<std::string> vocal_hash;
    if (request.vocals)
    {
        report.vocals = VocalsResult {};
        run.vocal_model_file = vocal_model_file (request);
        std::error_code ignored;
        if (std::filesystem::is_regular_file (velmora::long_path (run.vocal_model_file, 0), ignored))
            vocal_hash = start_hash_task (velmora::long_path (run.vocal_model_file, 0));
        else
            report.vocals->missing = "The vocal model file " + shown_path (run.vocal_model_file)
                                     + " is not there, so the vocals were not found.";
    }

    const auto decode_start = Clock::now();
    const auto audio_path = velmora::long_path (request.in, 0);
    std::optional<std::string> unreadable_audio;
    // The program hashed the file just before it asked and sends the hash along, so that a
    // long song is neither hashed twice nor read at all when the cache holds its result; asked
    // without one, the helper hashes it itself before it looks, reading it a piece at a time.
    const bool hash_sent = request.fileSha.has_value();
    if (hash_sent)
    {
        report.fileSha = *request.fileSha;
    }
    else
    {
        try
        {
            // A song whose header already tells that it cannot fit is refused before its file
            // is hashed whole.
            {
                velmora::FileBytes header (audio_path, false);
                velmora::check_audio_fits (header, run.name, decodes_at_once, velmora::evidence_longest_song_seconds);
            }
            report.fileSha = velmora::file_bytes_sha256 (audio_path);
        }
        catch (const velmora::FileError& e)
        {
            unreadable_audio = e.what();
        }
        catch (const velmora::AudioError& e)
        {
            unreadable_audio = e.what();
        }
    }

    if (run.cache_mode())
        clean_cache_tmp (run.cache_root);

    try
    {
        run.model_sha = model_hash.get();
    }
    catch (const velmora::FileError& e)
    {
        throw AnalysisError ("E_MODEL", std::string ("The model file cannot be read: ") + e.what());
    }
    if (unreadable_audio)
        throw AnalysisError ("E_DECODE", *unreadable_audio);

    report.analysisKey = velmora::analysis_key (run.model_sha, request.views);

    if (report.vocals && report.vocals->missing.empty())
    {
        try
        {
            report.vocals->modelSha256 = vocal_hash.get();
            report.vocals->key = vocals_key (report.vocals->modelSha256);
        }
        catch (const std::exception& e)
        {
            report.vocals->missing = std::string ("The vocal model file cannot be read, so the vocals were not found: ") + e.what();
        }
    }
    run.vocals_wanted = report.vocals && report.vocals->missing.empty();
    if (report.vocals && ! run.vocals_wanted)
        run.warn (report.vocals->missing);

    if (run.cache_mode())
        if (auto hit = look_up_or_lock (run, lock))
            return std::move (*hit);

    // Decoded from the file a piece at a time, so that its bytes are never held whole beside
    // the samples; a file that cannot be opened is named before the decode starts.
    std::optional<velmora::FileBytes> source;
    try
    {
        source.emplace (audio_path, false);
    }
    catch (const velmora::FileError& e)
    {
        throw AnalysisError ("E_DECODE", e.what());
    }
    progress ("decode", 0);
    velmora::PcmAudio audio;
    // Held as floats when every sample is exactly one (PCM of up to 24 bits, float data, MP3):
    // the same values in half the memory.
    std::vector<float> exact;
    try
    {
        std::vector<double> samples;
        velmora::ExactSink sink (exact, samples, decodes_at_once);
        sink.longest_seconds = velmora::evidence_longest_song_seconds;
        audio = velmora::read_audio_file (*source, run.name, sink);
        audio.samples = std::move (samples);
    }
    catch (const velmora::FileError& e)
    {
        throw AnalysisError ("E_DECODE", e.what());
    }
    catch (const velmora::AudioError& e)
    {
        throw AnalysisError ("E_DECODE", e.what());
    }
    source.reset();
    const bool held_as_floats = audio.samples.empty();
    if (! (held_as_floats ? velmora::all_finite (std::span<const float> (exact)) : velmora::all_finite (audio.samples)))
        throw AnalysisError ("E_DECODE", run.name + " holds samples that are not numbers (NaN or infinity), so it cannot be analysed. "
                                                    "Export it again from the program that wrote it.");
    // The rate is the file's word only; resampling from a made-up one would size everything
    // after it from that word.
    if (! velmora::is_measured_rate (static_cast<double> (audio.sampleRate)))
        throw AnalysisError ("E_DECODE", velmora::unmeasured_rate_sentence (run.name, static_cast<double> (audio.sampleRate)));
    report.pcmSha = held_as_floats ? velmora::pcm_sha256 (audio.channels, audio.sampleRate, audio.frames, exact)
                                   : velmora::pcm_sha256 (audio);
    run.store ("decode", decode_start);

    bool features_are_cached = false;
    if (run.cache_mode())
    {
        run.features_folder = velmora::analysis_folder (run.cache_root, report.pcmSha, report.analysisKey);
        features_are_cached = features_cached (run, run.features_folder);
        const bool vocals_are_cached = vocals_satisfied (run, report.pcmSha);
        if (features_are_cached && vocals_are_cached)
        {
            record_index_entry (run.cache_root, report.fileSha, report.pcmSha, report.warnings);
            return cache_hit (run, report.pcmSha, run.features_folder);
        }
        run.vocals_must_run = run.vocals_wanted && ! vocals_are_cached;
    }
    else
    {
        run.vocals_must_run = run.vocals_wanted;
    }

    const SoxrResampler resampler;
    const auto resample_start = Clock::now();
    progress ("resample", 0);
    std::vector<float> signal;
    if (! features_are_cached)
    {
        try
        {
            // Mixed down a block at a time into the resampler, as for the vocals: no second
            // whole-song copy.
            signal = held_as_floats ? velmora::decoded_at_22050 (audio, exact, resampler)
                                    : velmora::decoded_at_22050 (audio, resampler);
        }
        catch (const velmora::AudioError& e)
        {
            throw AnalysisError ("E_DECODE", e.what());
        }
    }
    run.store ("resample", resample_start);

    if (run.vocals_must_run)
    {
        const auto start = Clock::now();
        run.signal_16k = held_as_floats ? vocal_audio (audio, exact, resampler, report.vocals->missing)
                                        : vocal_audio (audio, resampler, report.vocals->missing);
        if (! report.vocals->missing.empty())
        {
            run.warn (report.vocals->missing);
            run.vocals_must_run = false;
        }
        run.store ("vocalsResample", start);
    }

    FeatureSet features;
    features.sampleRate = audio.sampleRate;
    features.channels = audio.channels;
    features.durationSec = static_cast<double> (audio.frames) / static_cast<double> (audio.sampleRate);
    features.decoder = audio.decoder;
    features.decoderOffsetSamples = audio.decoderOffsetSamples;
    features.timingVerified = audio.timingVerified;
    features.resampler = resampler.name();
    run.vocals_set.durationSec = features.durationSec;
    run.vocals_set.resampler = features.resampler;
    release (audio.samples);
    std::vector<float>().swap (exact);

    run.threads = request.threads > 0 ? static_cast<unsigned> (request.threads) : default_threads();

    if (features_are_cached)
    {
        progress ("vocals", 0);
        run_vocals (run, true);
        progress ("vocals", 100);
        const auto publish_start = Clock::now();
        progress ("publish", 0);
        finish_vocals (run);
        record_index_entry (run.cache_root, report.fileSha, report.pcmSha, report.warnings);
        run.store ("publish", publish_start);
        progress ("publish", 100);
        report.cacheDir = velmora::display_path (run.features_folder);
        report.published = true;
        report.fromCache = false;
        return std::move (report);
    }

    run_full_analysis (run, signal, std::move (features));
    return std::move (report);
}

} // namespace vm_worker
