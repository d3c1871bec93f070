#pragma once

// The beat-map file at a path: who may write over it, what it holds, and where a song's own
// file lies. A save never writes over a file the program did not itself last read or write
// there unless the user agreed.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmora
{

/** What stood at the target of a save. */
enum class SaveKind : std::uint32_t
{
    NewFile = 0,       ///< nothing was at the path
    SameDocument = 1,  ///< the file held the expected revision
    OtherDocument = 2  ///< anything else: another document, another revision, no beat map
};

/** The result of save_map_file. */
struct SaveOutcome
{
    bool written = false;
    SaveKind kind = SaveKind::NewFile;
    std::string error; ///< one sentence naming the file; empty unless the write failed
};

/** Which document and revision a beat-map file holds (its "doc" object). */
struct MapHeader
{
    std::string docId;      ///< never empty
    std::string revisionId; ///< never empty
    std::string modified;   ///< empty when the file has none
};

/** Writes the map to path (durably, through a temporary file beside it) when nothing is there,
    when the file there holds expectedRevisionId (empty: nothing is expected), or when
    replaceOther is set; otherwise writes nothing and says OtherDocument without an error. A
    path whose status cannot be told counts as another document, never as a new file. A
    symbolic link is written through to the file it names, so the link stays. A failure is
    the outcome's error, "The beat map could not be saved to <P>. <reason>"; only running out of
    memory throws (std::bad_alloc), since then no sentence can be made, also while the file
    there is read to tell whose it is: that is no sign of another version. ownFileWithoutIds,
    with an empty expectedRevisionId, says that the program last read or wrote there a file whose
    revision id was empty: a beat map there without a revision id and with the map's document id
    is then the same document, rather than another program's. */
[[nodiscard]] SaveOutcome save_map_file (const BeatMap& map, const std::filesystem::path& path,
                                         const std::string& expectedRevisionId, bool replaceOther,
                                         bool ownFileWithoutIds = false);

/** The header of the beat-map file at path, or nothing when the path is no regular file, cannot
    be read, is not UTF-8, not JSON, not a "velmora.beatmap" object, or its "doc" lacks a
    non-empty text "docId" or "revisionId". The schema version is not looked at. Never throws. */
[[nodiscard]] std::optional<MapHeader> read_map_header (const std::filesystem::path& path) noexcept;

/** The beat-map file of a song: the audio file's whole path with ".velmora" appended, its own
    extension and letter case kept (song.WAV gives song.WAV.velmora). */
[[nodiscard]] std::filesystem::path map_path_beside (const std::filesystem::path& audioPath);

/** The header of the file beside the song when it holds another revision of the map's own
    document; nothing for an empty audio path, no file, another document or the same revision.
    Never throws. */
[[nodiscard]] std::optional<MapHeader> find_map_beside (const BeatMap& map, const std::filesystem::path& audioPath) noexcept;

} // namespace velmora
