#pragma once

// The relevel pass of a fresh decode: where the finished map still holds a run of beats at
// half or double the song's beat rate, the tempo there is doubled or halved with the editor's
// own tempo edit, kept only when it leaves the user's corrections alone and really fills the
// range.

#include "core/beatmap/beat_map.h"
#include "core/decoder/relevel_report.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velmora
{

/** Whether a set asks for the relevel pass: kind "full" and relevel not 0. */
[[nodiscard]] bool relevel_enabled (const DecoderParams& params) noexcept;

struct BeatSearchRecord;

/** The beat a halving keeps, and how it was chosen. */
struct RelevelKeep
{
    std::optional<double> time; ///< seconds; none when no beat could be chosen
    std::string from;           ///< "logits" or "default"
};

/** Relevels a copy of map: resets report, screens the map's runs and tries every allowed one
    in order on the working copy, recording one step each; cancel (when set) is called before
    every try. When an edit was kept the result is finished by finish_relevel, otherwise it is
    an unchanged copy (also when the set does not enable the pass, the map has fewer than two
    beats, or no interval is usable). The given map is not changed.
    @throws whatever cancel throws, and the failures of the tempo edits' re-fits, of the
    finishing re-decode and of renumbering. `earlier`, when set, is the path search of the
    decode the map came from, handed to every re-decode (redecode_with_constraints). With
    `threads` above 1 the tries are made ahead on up to that many threads and taken in order,
    so the map and the report are the same for every count; cancel is then called on the
    calling thread before every try it makes itself. */
[[nodiscard]] BeatMap relevel_map (const BeatMap& map, const DecoderParams& params, RelevelReport& report,
                                   const std::function<void()>& cancel, const BeatSearchRecord* earlier = nullptr,
                                   unsigned threads = 1);

/** The beat that halving t0..t1 keeps. With four or more beats in the range, the positions
    of the same parity whose strongest beat code (within -2..+2 frames of its model time, else
    its time) is on average the larger win, the even ones on a tie, and their first beat that is
    not "bridged" is kept ("logits"); otherwise the halving command's default choice
    ("default").
    @throws std::range_error when a beat's frame does not fit 64 bits. */
[[nodiscard]] RelevelKeep relevel_keep_beat (const BeatMap& map, double t0, double t1);

/** Finishes a relevelled map: the constraints from first_new_id on become the engine's with
    step "relevel" (and the map is decoded once more under its constraints when one of them is
    a PinBeat), ids are renumbered, the next free ids are given's raised above the ids in use,
    bars inside the relevel ranges carry "relevelled" (after "regridded"; stale ones lose it),
    and cue and section positions are refreshed.
    @throws the re-decode's failures and renumber_ids' std::out_of_range. */
[[nodiscard]] BeatMap finish_relevel (const BeatMap& edited, const BeatMap& given, std::int64_t first_new_id,
                                      const DecoderParams& params, const BeatSearchRecord* earlier = nullptr);

} // namespace velmora
