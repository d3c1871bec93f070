#include "core/song/song_job.h"

#include "core/checks/map_checks.h"
#include "core/params/params_of_map.h"
#include "core/platform/text_conversion.h"
#include "core/saving/map_file.h"
#include "core/song/audio_candidates.h"
#include "core/song/open_error.h"
#include "core/song/problem_summary.h"
#include "core/song/song_texts.h"
#include "core/structure/section_detection.h"
#include "core/text/clock_text.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <new>


namespace velmora
{

namespace
{

struct AcceptedAudio
{
    std::shared_ptr<const PlaybackAudio> audio;
    std::filesystem::path path;
    std::string mismatchName; ///< the first candidate whose hashes differ, when none was accepted
    std::string failure;      ///< why the first candidate that is there could not be read
};

bool is_openable (const std::filesystem::path& candidate)
{
    // A name that is not UTF-8 could not be named to the user or recorded in the map.
    return is_existing_file (candidate) && is_valid_utf8 (candidate.native());
}

void add_structure (LoadedSong& song, const BeatMap& map, const PlaybackAudio& audio)
{
    try
    {
        const int channels = audio.channels == 0 ? 1 : static_cast<int> (audio.channels);
        auto features = std::make_shared<const StructureFeatures> (
            structure_features (audio.samples, channels, static_cast<double> (audio.sampleRate)));
        if (map.structure->version < 1 && ! map.beats->empty())
        {
            auto detection = detect_sections (map, *features, params_of_map (map));
            song.detectedStructure = std::make_shared<const Structure> (std::move (detection.structure));
        }
        song.features = std::move (features);
    }
    catch (const std::exception&)
    {
        // The song opens without them: they only feed section detection and the energy lane.
        song.features.reset();
        song.detectedStructure.reset();
    }
}

std::string missing_audio_notice (const AcceptedAudio& accepted, const std::string& sourceName)
{
    const auto& mismatchName = accepted.mismatchName;
    // Audio that is there but fails to read is told as what it is, never as missing.
    if (! accepted.failure.empty())
        return accepted.failure + " The map is shown without waveform and without sound.";
    if (! mismatchName.empty())
        return mismatchName + " is not the audio this beat map was made from, so it is not used."
                              " The map is shown without waveform and without sound.";
    return "The audio of this beat map" + (sourceName.empty() ? std::string() : " (" + sourceName + ")")
           + " was not found. The map is shown without waveform and without sound: use Find audio.";
}

// Decoders of one file may differ by their padding; a map longer than its audio by more is
// wrong about its song.
constexpr double audio_length_slack_seconds = 1.0;

/** The first values of a field, its text dropped since the bytes changed. */
void keep_first (BinaryField& field, std::int64_t count)
{
    const auto n = static_cast<std::size_t> (std::max<std::int64_t> (count, 0));
    if (field.bytes.size() > n)
    {
        field.bytes.resize (n);
        field.text.reset();
    }
}

// Values past the audio's end that are still taken for the audio's own, as the reader allows.
constexpr std::int64_t spare_values = 4;

/** The count of values at rate_hz that seconds of audio hold. */
std::int64_t values_of (double seconds, double rate_hz)
{
    return static_cast<std::int64_t> (std::ceil (seconds * rate_hz));
}

/** The evidence of the seconds of audio alone, or null when it reaches no further. */
std::shared_ptr<const Evidence> evidence_within (const Evidence& evidence, double seconds)
{
    const auto frames = values_of (seconds, evidence.fps);
    const OnsetEvidence& onset = evidence.onset;
    const auto values = onset.n > 0 && onset.hop > 0
                            ? values_of (seconds, static_cast<double> (onset.sampleRate) / static_cast<double> (onset.hop))
                            : onset.n;
    if (evidence.nFrames <= frames + spare_values && onset.n <= values + spare_values)
        return nullptr;
    auto cut = std::make_shared<Evidence> (evidence);
    if (cut->nFrames > frames)
    {
        cut->nFrames = frames;
        keep_first (cut->beat, frames);
        keep_first (cut->downbeat, frames);
    }
    if (cut->onset.n > values)
    {
        cut->onset.n = values;
        keep_first (cut->onset.full.data, values);
        keep_first (cut->onset.low.data, values);
    }
    return cut;
}

/** A map that says its song lasts longer than the audio accepted for it, and holds evidence
    past the audio's end, takes the audio's length, or, when beats or markers lie past that end,
    keeps its own and loses only its evidence there: whatever reads the evidence (find similar,
    a new decode) would otherwise work through hours of a song that is not there. Unchanged when
    neither passes the rule checks; the sentence says what was done. */
std::shared_ptr<const BeatMap> fitted_to_audio (std::shared_ptr<const BeatMap> map, const PlaybackAudio& audio, std::string& sentence)
{
    if (audio.sampleRate == 0)
        return map;
    const double seconds = static_cast<double> (audio.frames) / static_cast<double> (audio.sampleRate);
    const double declared = map->source.durationSec;
    if (! (declared > seconds + audio_length_slack_seconds))
        return map;
    auto evidence = evidence_within (*map->evidence, seconds);
    if (evidence == nullptr)
        return map;

    const std::string said = "The beat map says its song lasts " + format_clock (declared, 1) + ", but the audio lasts "
                             + format_clock (seconds, 1) + ": ";
    auto fitted = *map;
    fitted.evidence = std::move (evidence);
    fitted.source.durationSec = seconds;
    // The rule checks leave beat times to the grid; a beat past the end would be out of sight.
    const bool beats_inside = map->beats->empty() || map->beats->back().t <= seconds;
    if (beats_inside && check_beat_map (fitted).empty())
    {
        sentence = said + "the map is shown as long as the audio, without its analysis past the audio's end.";
        return std::make_shared<const BeatMap> (std::move (fitted));
    }
    fitted.source.durationSec = declared;
    if (check_beat_map (fitted).empty())
    {
        // Only the evidence is cut; what the screen draws of the map runs on, and is named.
        sentence = said + "its beats, markers and hits and its Energy and Vocals rows run on past the audio's end, where there is "
                          "no waveform and no sound, and find similar looks only within the audio.";
        return std::make_shared<const BeatMap> (std::move (fitted));
    }
    return map;
}

} // namespace

LoadedSong SongJob::open_map (BeatMap map, const std::filesystem::path& mapPath,
                              const std::optional<std::filesystem::path>& audioPath,
                              const std::filesystem::path& folder, const OpenOptions& options,
                              const ProgressFn& progress, const std::filesystem::path& audioHint,
                              const ShownView& shown)
{
    if (const auto problems = check_beat_map (map); ! problems.empty())
        throw OpenError ("E_IO", "This beat map file is not valid and is not opened. " + describe_problems (problems));

    LoadedSong song;
    song.mapPath = mapPath;
    auto shared = std::make_shared<const BeatMap> (std::move (map));
    if (! mapPath.empty())
        song.savedRevision = shared->doc.revisionId;
    throw_if_cancelled();

    const Source source = shared->source;
    const bool recordsHash = source.fileSha256.has_value() || source.pcmSha256.has_value();
    AcceptedAudio accepted;
    for (const auto& candidate : audio_candidates (*shared, mapPath, audioPath, folder, audioHint))
    {
        if (! is_openable (candidate))
            continue;
        throw_if_cancelled();
        report (progress, "Reading the audio");
        std::string pcmSha;
        std::string fileSha;
        std::shared_ptr<const PlaybackAudio> decoded;
        try
        {
            decoded = load_playback_audio (candidate, source.pcmSha256.has_value() ? &pcmSha : nullptr, &fileSha, 1,
                                          [this] { return cancelled.load(); });
        }
        catch (const OpenCancelled&)
        {
            throw;
        }
        catch (const std::bad_alloc&)
        {
            if (accepted.failure.empty())
                accepted.failure = to_utf8 (candidate.filename()) + " is too large to decode in the memory available.";
            continue;
        }
        catch (const std::exception& error)
        {
            if (accepted.failure.empty())
                accepted.failure = make_valid_utf8 (error.what());
            continue;
        }
        const bool matches = (source.fileSha256.has_value() && *source.fileSha256 == fileSha)
                             || (source.pcmSha256.has_value() && *source.pcmSha256 == pcmSha);
        if (matches || ! recordsHash)
        {
            accepted.audio = std::move (decoded);
            accepted.path = normalised_path (candidate);
            break;
        }
        if (accepted.mismatchName.empty())
            accepted.mismatchName = candidate.filename().native();
    }

    const auto sourceName = recorded_file_name (source.path);
    if (accepted.audio != nullptr)
    {
        song.audioPath = accepted.path;
        if (! recordsHash)
            song.notice = "The beat map does not say which audio it was made from, so the markers may not line up with this file.";
        std::string fitting;
        shared = fitted_to_audio (std::move (shared), *accepted.audio, fitting);
        if (! fitting.empty())
            song.notice += (song.notice.empty() ? "" : " ") + fitting;
        report (progress, "Drawing the waveform");
        const auto& audio = *accepted.audio;
        song.waveform = std::make_shared<const WaveformMips> (audio.samples, audio.channels, audio.sampleRate);
        song.hasAudio = true;
        report (progress, "Measuring the song's energy");
        add_structure (song, *shared, audio);
        if (options.keepAudio)
            song.audio = std::move (accepted.audio);
    }
    else
    {
        song.wantedAudioPath = audioHint;
        song.notice = missing_audio_notice (accepted, sourceName);
    }
    song.map = shared;
    throw_if_cancelled();

    std::string songName;
    if (! song.audioPath.empty())
        songName = song.audioPath.filename().native();
    else if (! sourceName.empty())
        songName = sourceName;
    else
        songName = make_valid_utf8 (mapPath.filename().native());
    // Without audio the map is not fitted to any, so the view shown already shows this map.
    if (accepted.audio == nullptr && shown.view != nullptr && shown.songName == songName && shown.shownBy == options.shownBy)
        song.view = shown.view;
    else
        song.view = make_song_view (shared, songName, options.shownBy);

    if (options.checkOtherVersion && ! song.audioPath.empty())
    {
        song.otherVersion = find_map_beside (*shared, song.audioPath);
        if (song.otherVersion.has_value())
            song.otherVersionPath = map_path_beside (song.audioPath);
    }
    return song;
}

} // namespace velmora
