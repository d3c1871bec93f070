#pragma once

// The road from a .velmora file to a BeatMap and back. Reading refuses anything that breaks
// the schema with one SchemaError whose sentence says where and what; it never runs the rule
// checks. Writing gives an indented document ending in one line feed, and what it writes reads
// back into a map with the same document.

#include "core/beatmap/beat_map.h"
#include "core/document/schema_error.h"
#include "core/json/json.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora
{

/** The nesting limit passed to the JSON reader: 64 open containers are accepted, a 65th is too
    deep. */
inline constexpr std::uint64_t beat_map_nesting_limit = 65;

/** The refusal of a document nested too deep. */
inline constexpr const char* nesting_message = "The file is nested more than 64 levels deep, so it is not a beat map.";

/** The most JSON values (every number, text, flag, null, list and object; member names are not
    counted) that one document may hold. The dense three-hour map of the tests holds 1,263,040
    (756,021 of them in its lanes; bench_state_bombs prints them). A list of this many zeros
    costs about 130 MB while it is read, and a value's 40 bytes are doubled while its list grows,
    so a higher bound would let a small crafted text take more than the 200 MB a state may cost
    beyond its map. A saved state's records share the one bound. */
inline constexpr std::uint64_t beat_map_value_limit = 2'000'000;

/** The refusal of a document that holds more than beat_map_value_limit values, thrown as soon
    as the reader passes the bound. A container of documents (the saved plug-in state) says it
    in its own words. */
class ValueBoundError : public SchemaError
{
public:
    using SchemaError::SchemaError;
};

/** Reads the whole file, checks it is UTF-8, drops one byte-order mark, parses, migrates and
    reads the map.
    @throws FileError when the file cannot be read, SchemaError for everything else
    ("The file is not UTF-8 text, so it is not a beat map." and the reading refusals). */
[[nodiscard]] BeatMap read_beat_map_file (const std::filesystem::path& path);

/** Parses text with the nesting limit and beat_map_value_limit, turning each JsonError into its
    SchemaError sentence ("The file is not valid JSON: <message> at line <l>, column <c>." and
    the like). Does not check UTF-8 and does not skip a byte-order mark.
    @throws SchemaError, ValueBoundError past the bound */
[[nodiscard]] Json parse_beat_map_text (std::string_view text);

/** As above, spending values_left, for several texts that together make one document.
    @throws SchemaError, ValueBoundError once values_left is spent */
[[nodiscard]] Json parse_beat_map_text (std::string_view text, std::uint64_t& values_left);

/** Reads a migrated document object (schema "velmora.beatmap", version 3) into a map; works
    on its own copy of the value.
    @throws SchemaError "file.schemaVersion: expected 3 after migration, found <n>.", the
    members' refusals in reading order, and the rest. */
[[nodiscard]] BeatMap beat_map_from_json (const Json& document);

/** As above, taking the caller's value instead of copying it (a long map's tree is most of
    what reading it costs). */
[[nodiscard]] BeatMap beat_map_from_json (Json&& document);

/** Reads "nextIds" (path "nextIds"): the five counters, every whole number accepted.
    @throws SchemaError */
[[nodiscard]] NextIds next_ids_from_json (Json value, std::string_view path);

/** The document's text: indented, UTF-8 kept, one final line feed.
    @throws SchemaError "The beat map contains a number that is not finite.", a
    check_writable refusal ("..., so the beat map cannot be written.") or "The beat map cannot
    be written: <reason>". */
[[nodiscard]] std::string beat_map_to_text (const BeatMap& map);

/** Writes beat_map_to_text to path through a temporary file beside it; durable asks for the
    data to reach the disk before the rename. A refusal of the text is thrown before anything
    is written, and a failed write leaves an earlier file at the path as it was.
    @throws SchemaError as beat_map_to_text, FileError from the write. */
void save_beat_map (const BeatMap& map, const std::filesystem::path& path, bool durable);

} // namespace velmora
