#pragma once

#include "core/bars/meter_range.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct Constraint;

/** The meter spans the user holds: one per TempoRange of origin "user" (or of the engine's
    relevel step) that lists meters, in list order, with an unset t0 or t1 taken as 0. */
[[nodiscard]] std::vector<MeterRange> meter_ranges (const std::vector<Constraint>& constraints);

/** A meter stored as a 64-bit number, as the bar stage takes it. A value beyond 32 bits
    becomes the nearest 32-bit one, which the bar lattice refuses with its own sentence,
    rather than wrapping round to a meter that looks valid. */
[[nodiscard]] std::int32_t stored_meter (std::int64_t m) noexcept;

} // namespace velmora
