#pragma once

// Small questions about lists of constraints that the tempo corrections ask. A missing t, t0
// or t1 is read as 0 wherever it is compared.

#include "core/beatmap/constraint.h"

#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;

/** Whether some constraint of the list has t0 <= time <= t1. */
[[nodiscard]] bool any_range_covers (const std::vector<Constraint>& constraints, double time) noexcept;

/** Whether some PinBeat of the list has its t within range's t0..t1 (ends included). */
[[nodiscard]] bool any_pin_inside (const std::vector<Constraint>& constraints, const Constraint& range) noexcept;

/** Copies of the PinBeat constraints of the list whose origin is exactly origin, in order. */
[[nodiscard]] std::vector<Constraint> pins_with_origin (const std::vector<Constraint>& constraints, std::string_view origin);

/** Copies of the map's TempoRange constraints of origin "user", in order. */
[[nodiscard]] std::vector<Constraint> user_tempo_ranges (const BeatMap& map);

/** Whether the map holds a correction of the user's that the tempo commands cannot carry: a
    constraint of origin "user" whose kind is neither "TempoRange" nor "PinBeat". */
[[nodiscard]] bool has_outside_corrections (const BeatMap& map) noexcept;

} // namespace velmora
