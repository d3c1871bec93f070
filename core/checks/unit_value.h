#pragma once

namespace velmora
{

/** Whether v lies from 0 to 1, both ends included; NaN does not. The rule for every
    confidence, strength, salience, score, energy and share the checks look at. */
[[nodiscard]] constexpr bool is_unit_value (double v) noexcept
{
    return v >= 0.0 && v <= 1.0;
}

} // namespace velmora
