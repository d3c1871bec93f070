#pragma once

#include "core/beatmap/chunked_list.h"
#include "core/beatmap/grid_position.h"
#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace velmora
{

/** One marker at one time. Which optional facts a source may carry is judged by the rule
    checks, not by the record or its reader. */
struct Cue
{
    std::int64_t id = 0;                   ///< unique among the map's cues, from 1
    double t = 0.0;                        ///< seconds
    std::string name;                      ///< shown for the cue
    std::string kind;                      ///< "marker" from the editing commands; any text is kept
    std::optional<std::string> colour;     ///< "#RRGGBB"; absent for no colour of its own
    Json data;                             ///< free JSON carried along; an object's text "note" is the cue's note
    std::optional<GridPosition> pos;       ///< where t falls in the grid; absent off the grid
    std::string src = "user";              ///< one of cue_source_names
    std::optional<std::string> lane;       ///< src "hits": the drum lane of the hit
    std::optional<double> salience;        ///< src "hits": how much the hit stands out, 0 to 1
    std::optional<double> score;           ///< src "similar": the match's score, 0 to 1
    std::optional<std::string> suggestion; ///< src "suggested": what it was suggested for
    KeptMembers extras;                    ///< members the reader did not consume

    /** "id", "t", "name", "kind", "colour", "data", "src", "lane", "salience" (null when
        absent), "score" and "suggestion" only when present, "pos" (null when absent), then
        extras. */
    [[nodiscard]] Json to_json() const;

    /** Writes the note into data: a non-empty note makes data an object first when it is
        not one, then sets "note"; an empty note erases "note" from an object data, and an
        object left empty becomes null; an empty note on data that is no object changes
        nothing. */
    void set_note (std::string_view note);
};

/** A map's cues; copies share their storage, so the undo history's snapshots share the
    markers an edit leaves alone. */
using MapCues = ChunkedList<Cue>;

/** The cue's note: data's text member "note", or the empty text. */
[[nodiscard]] std::string cue_note (const Cue& cue);

/** Reads a cue ("cues[i]"); "score" and "suggestion" may be missing, every other member is
    required ("pos" may be null).
    @throws SchemaError */
[[nodiscard]] Cue cue_from_json (Json value, std::string_view path);

/** Refuses a cue its reader would not take back: src outside its list, texts (also in data)
    or kept members that are not UTF-8, a kept "score" or "suggestion" while the member is
    absent.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Cue& cue, std::string_view path);

/** The element reader hook for top_level<Cue>() (list_reader.h). */
[[nodiscard]] inline Cue read_record (std::type_identity<Cue>, Json value, std::string_view path)
{
    return cue_from_json (std::move (value), path);
}

} // namespace velmora
