#pragma once

#include "core/editing/tempo_types.h"
#include "core/params/decoder_params.h"

namespace velmora
{

struct BeatMap;
struct BeatSearchRecord;

/** Fits one tempo correction into the map: merges its constraints with the map's
    (merge_tempo_constraints, new ids from the range's id + pins + 1), has the bar decoder
    re-fit the map under the merged list, and measures the fit. ok is true; range, pins and
    beatLength are the correction's. The given map is not changed. `earlier` is handed to the
    re-decode (redecode_with_constraints).
    @throws the decoder's failures, and std::overflow_error when constraint ids run out. */
[[nodiscard]] TempoResult refit_after_tempo (const BeatMap& map, const DecoderParams& params,
                                             const TempoCorrection& correction,
                                             const BeatSearchRecord* earlier = nullptr);

} // namespace velmora
