#include "core/checks/map_checks.h"
#include "core/decoder/analysis_params.h"
#include "core/decoder/decode_full.h"
#include "core/platform/cpu_cores.h"
#include "core/platform/text_conversion.h"
#include "core/song/open_error.h"
#include "core/song/helper_client.h"
#include "core/song/problem_summary.h"
#include "core/song/song_job.h"
#include "core/song/song_texts.h"
#include "core/structure/section_merging.h"
#include "core/text/utf8.h"
#include "core/vocals/cached_vocals.h"
#include "core/vocals/vocals_block.h"

#include <future>
#include <stdexcept>
#include <string>

namespace velmora
{

namespace
{

/** The song's audio for playback and what the sections are found from, made while the helper
    and the decoder work: the features need the audio only, not the map. */
struct SongSound
{
    std::shared_ptr<const PlaybackAudio> audio;
    std::shared_ptr<const StructureFeatures> features; ///< empty when they could not be measured
    std::string featuresError;                          ///< why not
};

using AudioFuture = std::future<SongSound>;

SongSound hear_song (const std::filesystem::path& audioPath, const StopAsked& stop)
{
    SongSound sound;
    // The helper decodes the same song at the same time: each takes half of the memory.
    sound.audio = load_playback_audio (audioPath, nullptr, nullptr, 2, stop);
    if (stop())
        throw OpenCancelled();
    try
    {
        const auto& audio = *sound.audio;
        const int channels = audio.channels == 0 ? 1 : static_cast<int> (audio.channels);
        sound.features = std::make_shared<const StructureFeatures> (
            structure_features (audio.samples, channels, static_cast<double> (audio.sampleRate)));
    }
    catch (const std::exception& error)
    {
        sound.featuresError = error.what();
    }
    return sound;
}

/** The playback decode beside the helper, which stops when the job is cancelled or when the
    job leaves without it. */
struct PlaybackDecode
{
    PlaybackDecode() = default;
    PlaybackDecode (const PlaybackDecode&) = delete;
    PlaybackDecode& operator= (const PlaybackDecode&) = delete;
    // The future's own end waits for the task: on any way out, stopped first.
    ~PlaybackDecode() { abandoned.store (true); }

    std::atomic<bool> abandoned { false };
    AudioFuture future;
};

// Every way out before the audio is collected stops the decode and waits for it to end, so
// that no decode outlives the job and none holds a cancelled job for longer than a read.
void settle (PlaybackDecode& decode) noexcept
{
    decode.abandoned.store (true);
    if (decode.future.valid())
        decode.future.wait();
}

void add_sentence (std::string& notice, const std::string& sentence)
{
    notice = notice.empty() ? sentence : notice + " " + sentence;
}

BeatMap decode_analysis (const HelperResult& helper, const std::filesystem::path& audioPath,
                         const OpenOptions& options, const std::atomic<bool>& cancelled)
{
    const auto analysis = read_cached_analysis (helper.cache_dir, helper.published);
    AudioSource source { to_utf8 (audioPath), std::nullopt };
    if (! helper.file_sha.empty())
        source.fileSha256 = helper.file_sha;
    else if (const Json* sha = analysis.manifest.find ("fileSha"); sha != nullptr && sha->kind() == Json::Kind::text)
        source.fileSha256 = sha->as_text();
    DecodeIdentity identity;
    identity.appVersion = options.appVersion;
    identity.engineName = "libvelmora";
    const auto params = params_for_analysis (analysis.manifest);
    const auto check = [&cancelled] {
        if (cancelled.load())
            throw OpenCancelled();
    };
    // The helper has ended, so the decode may use the threads it was given.
    const auto threads = static_cast<unsigned> (helper_thread_count (options.threads, usable_core_count()));
    return decode_full (analysis, source, params, identity, analysis.lanes.has_value(), check, {}, threads).map;
}

} // namespace

LoadedSong SongJob::analyse (const std::filesystem::path& audioPath, const OpenOptions& options,
                             const ProgressFn& progress)
{
    PlaybackDecode decode;
    const StopAsked stop = [this, &decode] { return cancelled.load() || decode.abandoned.load(); };
    decode.future = std::async (std::launch::async, [audioPath, stop] { return hear_song (audioPath, stop); });

    HelperResult helper;
    try
    {
        helper = run_helper (audioPath, options, progress);
    }
    catch (...)
    {
        settle (decode);
        throw;
    }

    report (progress, "Finding the bars and time signatures");
    LoadedSong song;
    song.analysed = true;
    song.fromCache = helper.from_cache;
    song.audioPath = audioPath;

    BeatMap map;
    try
    {
        map = decode_analysis (helper, audioPath, options, cancelled);
    }
    catch (const OpenError&)
    {
        settle (decode);
        throw;
    }
    catch (const OpenCancelled&)
    {
        settle (decode);
        throw;
    }
    catch (const std::exception& error)
    {
        settle (decode);
        throw OpenError ("E_IO", "The analysis could not be turned into a beat map. " + make_valid_utf8 (error.what()));
    }
    catch (...)
    {
        settle (decode);
        throw;
    }

    if (cancelled.load())
    {
        settle (decode);
        throw OpenCancelled();
    }
    SongSound sound;
    try
    {
        sound = decode.future.get();
        song.audio = std::move (sound.audio);
    }
    catch (const OpenCancelled&)
    {
        throw;
    }
    catch (const std::exception& error)
    {
        song.notice = "The audio could not be read for playback. " + make_valid_utf8 (error.what());
    }
    throw_if_cancelled();

    if (song.audio != nullptr)
    {
        report (progress, "Finding the sections");
        // A finished analysis is not thrown away for its sections: the song then opens as a
        // map does whose structure could not be measured.
        try
        {
            if (sound.features == nullptr)
                throw std::runtime_error (sound.featuresError);
            map = redetect_sections (map, *sound.features, options.detectSections); // a copy: map stays whole on failure
            song.features = std::move (sound.features);
        }
        catch (const std::exception& error)
        {
            add_sentence (song.notice, "The sections could not be worked out. " + make_valid_utf8 (error.what()));
        }
    }

    if (helper.vocals_dir.has_value())
    {
        try
        {
            const auto vocals = read_cached_vocals (*helper.vocals_dir, helper.vocals_published);
            auto block = make_vocals (map, vocals.values, vocals.fps, vocals.model, vocals.model_sha256, VocalRules {});
            map = with_vocals (map, std::move (block));
        }
        catch (const std::exception& error)
        {
            song.vocalsNotice = "The vocals could not be read from the analysis. " + make_valid_utf8 (error.what());
        }
    }
    else if (options.findVocals)
        song.vocalsNotice = helper.vocals_missing.empty() ? "The analysis helper did not find the vocals."
                                                          : helper.vocals_missing;

    if (const auto problems = check_beat_map (map); ! problems.empty())
        throw OpenError ("E_IO", "This beat map file is not valid, which is a fault in Velmora. Please send it to us "
                                 "with Send feedback. " + describe_problems (problems));
    const auto shared = std::make_shared<const BeatMap> (std::move (map));
    song.map = shared;
    throw_if_cancelled();

    report (progress, "Drawing the waveform");
    if (song.audio != nullptr)
    {
        const auto& audio = *song.audio;
        song.waveform = std::make_shared<const WaveformMips> (audio.samples, audio.channels, audio.sampleRate);
        song.hasAudio = true;
        if (! options.keepAudio)
            song.audio.reset();
    }
    throw_if_cancelled();

    song.view = make_song_view (shared, to_utf8 (audioPath.filename()), options.shownBy);
    if (! song.vocalsNotice.empty())
        add_sentence (song.notice, song.vocalsNotice);
    return song;
}

} // namespace velmora
