/*
 * Carries one tempo correction through merge, re-decode and measurement, collecting each step's
 * output in a single TempoResult.
 */
#include "core/editing/tempo_refit.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/constraint_ids.h"
#include "core/editing/constraint_merge.h"
#include "core/editing/tempo_fit.h"
#include "core/decoder/redecode.h"

namespace velmora
{

TempoResult refit_after_tempo (const BeatMap& map, const DecoderParams& params, const TempoCorrection& correction,
                               const BeatSearchRecord* earlier)
{
    // Steps past the ids the correction itself uses: a range with id 12 and pins 13 and 14
    // advances by 3, to 15.
    const std::int64_t next_id = constraint_id_after (correction.range.id, correction.pins.size() + 1);
    ConstraintMerge merge = merge_tempo_constraints (map.constraints, correction.range, correction.pins, next_id, map);

    TempoResult result;
    result.map = redecode_with_constraints (map, merge.constraints, &result.warnings, earlier);
    result.ok = true;
    result.range = correction.range;
    result.pins = correction.pins;
    result.beatLength = correction.beatLength;
    result.droppedIds = std::move (merge.droppedIds);
    // Has to follow the re-decode, since it compares the new beats in result.map with those of the
    // untouched original.
    result.fit = check_tempo_fit (result.map, map, correction.range, params);
    return result;
}

} // namespace velmora
