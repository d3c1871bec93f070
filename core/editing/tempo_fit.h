#pragma once

#include "core/beatmap/constraint.h"
#include "core/editing/tempo_types.h"
#include "core/params/decoder_params.h"

namespace velmora
{

struct BeatMap;

/** How well new_map, re-fitted from old_map under range, fills range: the beats it has in
    range's t0..t1, the fewest it should have there (from old_map's runs of beats and range's
    pMax), the segment starts at or near the range (within delta_c) that old_map does not
    explain (within delta_pin), and the gaps that old_map bridged across a quiet passage. A
    range without a positive pMax expects no beats rather than dividing by it. */
[[nodiscard]] TempoFit check_tempo_fit (const BeatMap& new_map, const BeatMap& old_map, const Constraint& range,
                                        const DecoderParams& params);

} // namespace velmora
