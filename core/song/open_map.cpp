#include "core/song/song_job.h"

#include "core/checks/map_checks.h"
#include "core/params/params_of_map.h"
#include "core/saving/map_file.h"
#include "core/song/audio_candidates.h"
#include "core/song/open_error.h"
#include "core/song/problem_summary.h"
#include "core/song/song_texts.h"
#include "core/structure/section_detection.h"
#include "core/text/utf8.h"


namespace velmora
{

namespace
{

struct AcceptedAudio
{
    std::shared_ptr<const PlaybackAudio> audio;
    std::filesystem::path path;
    std::string mismatchName; ///< the first candidate whose hashes differ, when none was accepted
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

std::string missing_audio_notice (const std::string& mismatchName, const std::string& sourceName)
{
    if (! mismatchName.empty())
        return mismatchName + " is not the audio this beat map was made from, so it is not used."
                              " The map is shown without waveform and without sound.";
    return "The audio of this beat map" + (sourceName.empty() ? std::string() : " (" + sourceName + ")")
           + " was not found. The map is shown without waveform and without sound: use Find audio.";
}

} // namespace

LoadedSong SongJob::open_map (BeatMap map, const std::filesystem::path& mapPath,
                              const std::optional<std::filesystem::path>& audioPath,
                              const std::filesystem::path& folder, const OpenOptions& options,
                              const ProgressFn& progress, const std::filesystem::path& audioHint)
{
    if (const auto problems = check_beat_map (map); ! problems.empty())
        throw OpenError ("E_IO", "This beat map file is not valid and is not opened. " + describe_problems (problems));

    LoadedSong song;
    song.mapPath = mapPath;
    const auto shared = std::make_shared<const BeatMap> (std::move (map));
    song.map = shared;
    if (! mapPath.empty())
        song.savedRevision = shared->doc.revisionId;
    throw_if_cancelled();

    const Source& source = shared->source;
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
            decoded = load_playback_audio (candidate, source.pcmSha256.has_value() ? &pcmSha : nullptr, &fileSha);
        }
        catch (const std::exception&)
        {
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
        song.notice = missing_audio_notice (accepted.mismatchName, sourceName);
    }
    throw_if_cancelled();

    std::string songName;
    if (! song.audioPath.empty())
        songName = song.audioPath.filename().native();
    else if (! sourceName.empty())
        songName = sourceName;
    else
        songName = make_valid_utf8 (mapPath.filename().native());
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
