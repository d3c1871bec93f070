#pragma once

// The export plan: every file one export would write, worked out in one pass before anything
// is written. Small files are rendered whole, WAV files are checked and sized, and each file
// carries its title and, when it will not be written, the sentence saying why.

#include "core/export/export_settings.h"
#include "core/export/ltc_track.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;
struct PlaybackAudio;

/** What keeps a planned file from being written. */
enum class NoteCause
{
    refused,   ///< the export cannot write it: a failure
    nothing,   ///< the map holds nothing for it (no markers, no hit): no failure
    placement, ///< where the song lies in time (project offset, timecode start) is beyond the format
};

/** One file of a plan. */
struct PlannedFile
{
    ExportKind kind = ExportKind::markers;
    std::filesystem::path path;
    std::string bytes;      ///< a rendered file's whole content; empty when streamed or noted
    std::string title;      ///< what the file holds, for the export box and the outcome
    std::string note;       ///< empty when the file can be written; else the sentence why not
    NoteCause cause = NoteCause::refused; ///< what the note is about
    std::string noteFact;   ///< the note without its advice (the whole note when it has none)
    bool present = false;   ///< an entry of that path existed when the plan was made
    bool streamed = false;  ///< a WAV rendered while the export is written
    std::uint64_t samples = 0; ///< a streamed file's channels x frames
};

struct ExportPlan
{
    std::vector<PlannedFile> files;              ///< in kind order
    std::string problem;                         ///< a sentence that stops the whole export
    std::shared_ptr<const BeatMap> map;          ///< kept only when a WAV kind is chosen
    std::shared_ptr<const PlaybackAudio> audio;  ///< likewise; may be null
    ExportSettings settings;

    /** The file names (no folder, UTF-8) of the files that are present and will be written. */
    [[nodiscard]] std::vector<std::string> files_to_replace() const;
};

/** Plans the export of the map with the settings; reads the file system, writes nothing. A
    writer's refusal becomes its file's note and never stops the other files. */
[[nodiscard]] ExportPlan plan_export (const BeatMap& map, const ExportSettings& settings,
                                      std::shared_ptr<const PlaybackAudio> audio);

/** The LTC options of this export: the timecode with its start moved by the project offset
    (the settings', else the map's own), and the ltc fields. */
[[nodiscard]] LtcOptions ltc_options_for (const BeatMap& map, const ExportSettings& settings);

/** A path as UTF-8 text for messages; a name that is not UTF-8 keeps its bytes as they are. */
[[nodiscard]] std::string message_path_text (const std::filesystem::path& path);

/** The last component of a path as message_path_text. */
[[nodiscard]] std::string file_name_text (const std::filesystem::path& path);

} // namespace velmora
