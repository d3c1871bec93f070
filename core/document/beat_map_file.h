#pragma once

// The road from a .velmora file to a BeatMap and back. Reading refuses anything that breaks
// the schema with one SchemaError whose sentence says where and what; it never runs the rule
// checks. Writing gives an indented document ending in one line feed, and what it writes reads
// back into a map with the same document.

#include "core/beatmap/beat_map.h"
#include "core/document/schema_error.h"
#include "core/json/json.h"
#include "core/json/read_budget.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora
{

class LaneStream;

/** The nesting limit passed to the JSON reader: 64 open containers are accepted, a 65th is too
    deep. */
inline constexpr std::uint64_t beat_map_nesting_limit = 65;

/** The refusal of a document nested too deep. */
inline constexpr const char* nesting_message = "The file is nested more than 64 levels deep, so it is not a beat map.";

/** The memory, in bytes, that reading one document may take: what its JSON tree keeps (every
    value and member name at what it takes from the heap) and the bytes its binary fields unpack
    to, plus the most it holds for a while at once (a list's old block while the larger one
    fills). A map file, a saved state's three records together and an analysis result each get
    one budget, and the same members cost the same in any order. It is sized from the longest
    song a map's evidence admits, twelve hours, at the densest real map's density (the tests'
    dense map, bench_state_bombs prints it): such a map charges 430.2 MiB as a file and as a
    state (its tree 397.7 MiB at its peak, 410.2 MiB kept with its unpacked fields, 20 MiB held
    for a while), so the budget is 1.19 times what the longest real map needs. */
inline constexpr std::uint64_t beat_map_read_budget = std::uint64_t (512) << 20;

/** The budget in MiB, as the refusals give it. */
inline constexpr std::uint64_t beat_map_read_budget_mib = beat_map_read_budget >> 20;

/** The longest map file, in bytes, that is read or written. Reading holds the whole text
    beside the tree it makes, and blanks cost the tree nothing, so only the length bounds what
    a text costs: the longest real map (twelve hours at the densest real map's density) is
    60.1 MiB as a file, and a longer file is refused from its length before any of it is read. */
inline constexpr std::uint64_t beat_map_file_limit = beat_map_read_budget;
static_assert (beat_map_file_limit == std::uint64_t (512) << 20, "the refusals name 512 MiB");

/** The refusal of a file longer than beat_map_file_limit. */
inline constexpr const char* file_length_refusal
    = "The file is larger than 512 MiB, far more than any real beat map needs, so it is not read.";

/** What ran out of the budget, for a sentence: "its member "zz"" (owner "its") for the tree
    of a top-level member, "<owner> text" for a tree without one, or the path of a binary
    field ("evidence.novelty.v"). */
[[nodiscard]] std::string budget_subject (const ReadBudgetError& error, std::string_view owner);

/** The refusal of a map file past the budget: "The file holds more than any real beat map
    needs: <subject> would take the reading past 512 MiB of memory, so it is not read." */
[[nodiscard]] SchemaError budget_refusal (const ReadBudgetError& error);

/** Reads the whole file, checks it is UTF-8, drops one byte-order mark, parses, migrates and
    reads the map.
    @throws FileError when the file cannot be read, SchemaError for everything else
    (file_length_refusal, "The file is not UTF-8 text, so it is not a beat map." and the
    reading refusals). */
[[nodiscard]] BeatMap read_beat_map_file (const std::filesystem::path& path);

/** Parses text with the nesting limit and a budget of its own (beat_map_read_budget), turning
    each JsonError into its SchemaError sentence ("The file is not valid JSON: <message> at line
    <l>, column <c>." and the like) and the budget's refusal into budget_refusal's. Does not
    check UTF-8 and does not skip a byte-order mark.
    @throws SchemaError */
[[nodiscard]] Json parse_beat_map_text (std::string_view text);

/** As above, charging budget, for several texts that together make one document; sink, when
    not null, takes the members of the objects it streams (Json::parse). A text that stands for
    a member of the document is read with the limit one less for each level it sits below the
    document's top in a file.
    @throws SchemaError, and ReadBudgetError for the caller to put in its words */
[[nodiscard]] Json parse_beat_map_text (std::string_view text, ReadBudget& budget, JsonMemberSink* sink = nullptr,
                                        std::uint64_t nesting = beat_map_nesting_limit);

/** Reads a migrated document object (schema "velmora.beatmap", version 3) into a map; works
    on its own copy of the value. Its binary fields charge the thread's current ReadBudget, when
    there is one (ReadBudgetError passes through).
    @throws SchemaError "file.schemaVersion: expected 3 after migration, found <n>.", the
    members' refusals in reading order, and the rest. */
[[nodiscard]] BeatMap beat_map_from_json (const Json& document);

/** As above, taking the caller's value instead of copying it (a long map's tree is most of
    what reading it costs). */
[[nodiscard]] BeatMap beat_map_from_json (Json&& document);

/** As above for a document whose "lanes" text was parsed through lanes (lanes_from_json). */
[[nodiscard]] BeatMap beat_map_from_json (Json&& document, LaneStream& lanes);

/** Reads "nextIds" (path "nextIds"): the five counters, every whole number accepted.
    @throws SchemaError */
[[nodiscard]] NextIds next_ids_from_json (Json value, std::string_view path);

/** The document's text: indented, UTF-8 kept, one final line feed.
    @throws SchemaError "The beat map contains a number that is not finite.", a
    check_writable refusal ("..., so the beat map cannot be written.") or "The beat map cannot
    be written: <reason>" or "The beat map would make a file larger than 512 MiB, more than
    Velmora reads back, so it cannot be written.". */
[[nodiscard]] std::string beat_map_to_text (const BeatMap& map);

/** Writes beat_map_to_text to path through a temporary file beside it; durable asks for the
    data to reach the disk before the rename. A refusal of the text is thrown before anything
    is written, and a failed write leaves an earlier file at the path as it was.
    @throws SchemaError as beat_map_to_text, FileError from the write. */
void save_beat_map (const BeatMap& map, const std::filesystem::path& path, bool durable);

} // namespace velmora
