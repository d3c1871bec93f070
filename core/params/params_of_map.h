#pragma once

#include "core/beatmap/beat_map.h"
#include "core/params/decoder_params.h"

namespace velmora
{

/** The parameter set a map was decoded with: its engine params read as a set when they are an
    object with a "schema" member and read without fault; the built-in "stage-ab-4" in every
    other case. Never fails for a reason of the map. */
[[nodiscard]] DecoderParams params_of_map (const BeatMap& map);

} // namespace velmora
