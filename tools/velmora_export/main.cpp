// velmora-export: a developer tool that writes every kind of export file of a .velmora file
// into a folder, so that the files can be read back by the programs they are meant for. The
// song's audio is read from the map's source path (as written, else beside the map) when it is
// there; then the click track carries the song. The markers go out three times: for REAPER, as a
// cue list and for MagicQ. Prints each export's message. Exit status: 0 when every file was
// written, 3 when some was not, 1 when the map cannot be read, 2 for a wrong command line.

#include "core/audio/audio_file.h"
#include "core/document/beat_map_file.h"
#include "core/export/export_names.h"
#include "core/export/export_plan.h"
#include "core/export/export_writing.h"
#include "core/files/files.h"
#include "core/song/playback_audio.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace
{

constexpr int exit_unreadable = 1;
constexpr int exit_usage = 2;
constexpr int exit_not_written = 3;

/** The song's audio for the click track, or null when it is not found or not readable. */
std::shared_ptr<const velmora::PlaybackAudio> song_audio (const velmora::BeatMap& map, const std::filesystem::path& map_path)
{
    if (map.source.path.empty())
        return nullptr;
    std::filesystem::path audio_path = map.source.path;
    std::error_code error;
    if (! std::filesystem::is_regular_file (audio_path, error))
        audio_path = map_path.parent_path() / audio_path.filename();
    try
    {
        const auto pcm = velmora::read_audio_file (velmora::read_file (audio_path), audio_path.filename().string());
        auto audio = std::make_shared<velmora::PlaybackAudio>();
        audio->sampleRate = pcm.sampleRate;
        audio->channels = pcm.channels;
        audio->frames = pcm.frames;
        audio->samples.assign (pcm.samples.begin(), pcm.samples.end());
        return audio;
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-export: the click track is written without the song: " << e.what() << "\n";
        return nullptr;
    }
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: velmora-export MAP FOLDER\n";
        return exit_usage;
    }
    const std::filesystem::path map_path = argv[1];
    velmora::BeatMap map;
    try
    {
        map = velmora::read_beat_map_file (map_path);
    }
    catch (const velmora::FileError& e)
    {
        std::cerr << "velmora-export: " << e.what() << "\n";
        return exit_unreadable;
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-export: " << map_path.string() << ": " << e.what() << "\n";
        return exit_unreadable;
    }
    const auto audio = song_audio (map, map_path);

    velmora::ExportSettings settings;
    settings.folder = argv[2];
    settings.nameStart = velmora::export_name_start (map.source.path.empty() ? map_path.string() : map.source.path);
    settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = true;
    settings.clickWithSong = audio != nullptr;

    bool all_written = true;
    for (const int format : { velmora::markers_format_reaper, velmora::markers_format_cue_list, velmora::markers_format_magicq })
    {
        settings.markersFormat = format;
        const auto outcome = velmora::write_export (velmora::plan_export (map, settings, audio), {}, nullptr);
        std::cout << outcome.message << "\n";
        all_written = all_written && outcome.notWritten.empty();
        // The other files go out once, with the REAPER markers.
        settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = false;
    }
    return all_written ? 0 : exit_not_written;
}
