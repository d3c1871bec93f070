#pragma once

// Fitting one new tempo correction into a map's constraints: earlier corrections that the new
// range overlaps are cut back to what lies outside it, and the pins and engine constraints
// that the new range makes stale are dropped.

#include "core/beatmap/constraint.h"
#include "core/editing/tempo_types.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The merged list: the kept constraints (left pieces of cut corrections in place), then the
    right pieces that follow a left piece, then new pins for the surviving pieces of cut
    halvings, then a copy of range, then pins. Ids for the constraints made here count up from
    next_id.
    @throws std::overflow_error from constraint_id_after when the ids run out. */
[[nodiscard]] ConstraintMerge merge_tempo_constraints (const std::vector<Constraint>& constraints, const Constraint& range,
                                                       const std::vector<Constraint>& pins, std::int64_t next_id,
                                                       const BeatMap& map);

/** The times at which a surviving piece of a cut halving needs new pins: the first beat of each
    run of beats within piece's t0..t1 that holds no pin of known_pins (within 0.5 ms of the
    run's ends), in run order. */
[[nodiscard]] std::vector<double> pins_for_piece (const BeatMap& map, const Constraint& piece,
                                                  const std::vector<Constraint>& known_pins);

} // namespace velmora
