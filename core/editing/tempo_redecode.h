#pragma once

// Where the tempo corrections meet the bar decoder: the parameter set a map was decoded with,
// and the re-decode of a map under a new list of constraints.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"
#include "core/params/decoder_params.h"

#include <string>
#include <vector>

namespace velmora
{

/** The bar decoder's parameter set stored in the map's engine, which the tempo corrections
    work with: present only when the engine's params hold "decoder" with the text "full".
    @throws std::invalid_argument "This beat map was made by an older analysis without the bar
    decoder; Re-analyse the song first." for any other map, and ParamsError (an
    invalid_argument too) for a stored set that cannot be used. */
[[nodiscard]] DecoderParams tempo_decoder_params (const BeatMap& map);

/** The map's grid fitted again from its stored evidence under constraints, by the bar decoder:
    new beats, bars and tempo segments, the constraints as the decoder returns them, and every
    next free id raised above the ids in use. The decoder's warning texts are appended to
    warnings. The given map is not changed.
    @throws the decoder's failures (a standard exception with one sentence). */
[[nodiscard]] BeatMap redecode_for_tempo (const BeatMap& map, const std::vector<Constraint>& constraints,
                                          std::vector<std::string>& warnings);

} // namespace velmora
