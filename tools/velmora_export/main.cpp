// velmora-export: a developer tool that writes every kind of export file of a .velmora file
// into a folder, so that the files can be read back by the programs they are meant for. The
// song's audio is read from the map's source path (as written, else beside the map) when it is
// there; then the click track carries the song. The markers go out three times: for REAPER, as a
// cue list and for MagicQ. The hits are those the map opens with in Velmora (its lanes' default
// sensitivity). Prints each export's message, and a line for each file the map gives nothing to
// write (no markers, no hit at that sensitivity), which is the map's content and no failure. The
// folder must be there. Exit status: 0 when every file with something in it was written, 3 when
// one of them was not (or the folder is not there), 1 when the map cannot be read, 2 for a wrong
// command line.

#include "core/document/beat_map_file.h"
#include "core/export/export_names.h"
#include "core/export/export_plan.h"
#include "core/export/export_writing.h"
#include "core/files/files.h"
#include "core/hits/hit_names.h"
#include "core/hits/stored_lane_params.h"
#include "core/song/playback_audio.h"
#include "tools/tool_texts.h"

#include "core/numbers/reference_numbers.h"

#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
        // Decoded a block at a time from the file straight into floats, as the program does:
        // the song is never held as bytes or as doubles beside them.
        return velmora::load_playback_audio (audio_path);
    }
    catch (const std::exception& e)
    {
        std::cerr << "velmora-export: the click track is written without the song: " << e.what() << "\n";
        return nullptr;
    }
}

const char* const usage = "usage: velmora-export MAP FOLDER\n"
                          "Writes every kind of export file of the beat map MAP into FOLDER, which must be there.\n"
                          "Ends with 0 when every file with something in it was written, 3 when one of them could not be written,\n"
                          "1 when MAP cannot be read and 2 for a wrong command line.\n";

/** The map's project offset as the lines below name it: with the 6 decimals of the export's own
    sentences, which stand beside it. */
std::string offset_text (const velmora::BeatMap& map)
{
    return velmora::py_fixed (map.source.projectOffsetSec, 6) + " s";
}

/** The line for a file that the tool leaves out, in words of what this tool can do: the
    export's own advice names controls of Velmora's Export box and of the DAW, which the tool
    does not have. */
std::string left_out_line (const velmora::PlannedFile& file, const velmora::BeatMap& map, const velmora::ExportSettings& settings)
{
    const std::string name = velmora::file_name_text (file.path);
    if (file.cause == velmora::NoteCause::placement)
        return name + " is not written: " + file.noteFact
               + (file.kind == velmora::ExportKind::timecode
                      ? " velmora-export starts the timecode at 00:00:00:00 at the start of the timeline, where the map's project offset ("
                            + offset_text (map) + ") places the song; Velmora's Export box can set another start."
                      : " velmora-export places the song where the map's project offset (" + offset_text (map) + ") puts it, which it cannot change.");
    if (file.kind == velmora::ExportKind::hits)
        return name + " is not written, since no hit stands out at sensitivity "
               + std::to_string (velmora::hit_level_percent (settings.hitSensitivity))
               + ", the sensitivity this map opens with; velmora-export writes only the hits shown there, so for more, "
                 "raise Sensitivity in Velmora and export them from its Export box.";
    if (file.kind == velmora::ExportKind::magicq && ! map.cues.empty())
        return name + " is not written, since no marker lies within 00:00:00:00 to 24:00:00:00 of the timecode velmora-export "
               "writes (30 fps, 00:00:00:00 at the start of the song, moved by the map's project offset); Velmora's Export box "
               "can set another start.";
    if (file.kind == velmora::ExportKind::markers && ! map.cues.empty())
        return name + " is not written, since every marker lies before the start of the timeline where the map's project offset ("
               + offset_text (map) + ") puts the song, which velmora-export cannot change.";
    return name + " is not written: " + file.noteFact;
}

/** Whether the tool leaves the file out of what it writes and says so itself. */
bool left_out (const velmora::PlannedFile& file)
{
    return file.cause == velmora::NoteCause::nothing || file.cause == velmora::NoteCause::placement;
}

} // namespace

int main (int argc, char** argv)
{
    if (const bool asked = velmora_tools::asks_for_usage (argc, argv); asked || argc != 3)
        return velmora_tools::print_usage (usage, asked, exit_usage);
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
        std::cerr << "velmora-export: " << map_path.string() << ": " << velmora_tools::failure_words (e) << "\n";
        return exit_unreadable;
    }
    // Said once, in the tool's words, rather than by each of the three exports below.
    const std::filesystem::path folder = argv[2];
    if (std::error_code error; ! std::filesystem::is_directory (folder, error))
    {
        std::cerr << "velmora-export: the folder " << velmora::message_path_text (folder)
                  << (std::filesystem::exists (std::filesystem::symlink_status (folder, error)) ? " is not a folder" : " is not there")
                  << ", so nothing was written: name a folder that is there.\n";
        return exit_not_written;
    }
    const auto audio = song_audio (map, map_path);

    velmora::ExportSettings settings;
    settings.folder = folder;
    settings.nameStart = velmora::export_name_start (map.source.path.empty() ? map_path.string() : map.source.path);
    settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = true;
    settings.clickWithSong = audio != nullptr;
    settings.hitSensitivity = velmora::default_hit_level (*map.lanes);

    bool all_written = true;
    for (const int format : { velmora::markers_format_reaper, velmora::markers_format_cue_list, velmora::markers_format_magicq })
    {
        settings.markersFormat = format;
        auto plan = velmora::plan_export (map, settings, audio);
        std::vector<std::string> nothing;
        std::erase_if (plan.files, [&] (const velmora::PlannedFile& file)
                       {
                           if (! left_out (file))
                               return false;
                           nothing.push_back (left_out_line (file, map, settings));
                           all_written = all_written && file.cause == velmora::NoteCause::nothing;
                           return true;
                       });
        if (! plan.files.empty() || ! plan.problem.empty())
        {
            const auto outcome = velmora::write_export (plan, {}, nullptr);
            std::cout << outcome.message << "\n";
            all_written = all_written && outcome.notWritten.empty() && ! outcome.written.empty();
        }
        for (const auto& line : nothing)
            std::cout << line << "\n";
        // The other files go out once, with the REAPER markers.
        settings.bars = settings.hits = settings.midi = settings.ltc = settings.click = false;
    }
    return all_written ? 0 : exit_not_written;
}
