#pragma once

// Re-fitting an edited map: the decoder runs again on the evidence and parameter set the map
// keeps, under a new list of constraints, and the ids of what did not move are carried over.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"
#include "core/params/decoder_params.h"

#include <string>
#include <vector>

namespace velmora
{

struct BeatSearchRecord;
struct FullDecode;

/** The bar decoder's parameter set stored in the map's engine.
    @throws std::invalid_argument "This beat map was made by an older analysis without the bar
    decoder; Re-analyse the song first." unless the engine params hold "decoder": "full";
    ParamsError (an invalid_argument too) for a stored set that cannot be used. */
[[nodiscard]] DecoderParams full_params_of_map (const BeatMap& map);

/** The map decoded again from its own evidence and parameter set under `constraints`, with
    the meters its first decode found (so no regrid step runs and no engine constraint is
    added); beats and bars that did not move keep their ids. The beat stage's warnings are
    appended to `warnings` when it is given. The map is not changed, and the re-decode cannot
    be cancelled. `earlier`, when set, is the path search of an earlier decode of the same
    evidence, whose states the re-decode takes where its graph agrees; the result is the same.
    @throws as full_params_of_map, and every error of the decode. */
[[nodiscard]] BeatMap redecode_with_constraints (const BeatMap& map, const std::vector<Constraint>& constraints,
                                                 std::vector<std::string>* warnings = nullptr,
                                                 const BeatSearchRecord* earlier = nullptr);

/** A copy of the old map with the decode's beats, bars and constraints, tempo segments made
    afresh (mode, mode source and further keys kept), cues and sections anchored to the new
    bars, and the next free ids raised above every id. The old map is not changed.
    @throws std::invalid_argument from the Grid when the decode's bars do not fit its beats. */
[[nodiscard]] BeatMap apply_decode (const BeatMap& old_map, const FullDecode& decode);

} // namespace velmora
