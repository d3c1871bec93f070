#pragma once

// Numbers read back from the parameter set stored with a map's lanes.

#include <string_view>

namespace velmora
{

struct Lanes;

/** The number stored under key in the lanes' params (the first member of that name), as a
    double; fallback when params is no object, the member is missing or no number, or a big
    whole number does not fit a finite double. Never throws. */
[[nodiscard]] double lane_param (const Lanes& lanes, std::string_view key, double fallback) noexcept;

/** The level, 0 to 1, at which hits are shown by default: lane_param of "default_level",
    falling back to the built-in 0.5. */
[[nodiscard]] double default_hit_level (const Lanes& lanes) noexcept;

} // namespace velmora
