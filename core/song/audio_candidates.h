#pragma once

// Where a beat map's audio may lie, and the path texts an open needs.

#include "core/beatmap/beat_map.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

/** The lower-case extension of a path's file name, dot included: the part of the last component
    after its last dot; a name whose only dot is its first character, "." and ".." have none.
    Only ASCII letters are lowered; never throws for a name that is not UTF-8. */
[[nodiscard]] std::string audio_extension (const std::filesystem::path& path);

/** Whether the path names a regular file, links followed; false for an empty path and for one
    whose status cannot be told. */
[[nodiscard]] bool is_existing_file (const std::filesystem::path& path);

/** The path made absolute, then lexically normal; as given when it cannot be made absolute. */
[[nodiscard]] std::filesystem::path normalised_path (const std::filesystem::path& path);

/** The file name of a path recorded in a map (UTF-8), on any system: the text after its last
    "/" or "\", so "C:\Music\a.flac" gives "a.flac". */
[[nodiscard]] std::string recorded_file_name (const std::string& recordedPath);

/** The audio files to try for a map, in order: the given audio alone when there is one;
    otherwise the hint, the map's recorded source, the folder joined with the source's file name,
    then the map path with each of ".wav", ".flac", ".mp3", ".aiff", ".aif" in place of its
    extension, each right before the same in upper case. A recorded source or a hint is tried as
    it stands only when it is absolute; a relative one counts only by its file name in the
    folder, never against the program's working folder. A path may appear twice. */
[[nodiscard]] std::vector<std::filesystem::path> audio_candidates (const BeatMap& map,
                                                                   const std::filesystem::path& mapPath,
                                                                   const std::optional<std::filesystem::path>& audioPath,
                                                                   const std::filesystem::path& folder,
                                                                   const std::filesystem::path& audioHint);

} // namespace velmora
