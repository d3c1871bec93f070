#pragma once

// The names of the drum-hit lanes: the five standard lanes in their fixed order and the names
// their hits are called by.

#include <array>
#include <string>
#include <string_view>

namespace velmora
{

/** The full-mix lane: hits found in the whole mix rather than in one drum. */
inline constexpr std::string_view full_mix_lane = "all";

/** The standard lanes in the order every picked map lists them. */
inline constexpr std::array<std::string_view, 5> standard_lane_names { "kick", "snare", "hihat", "bass", full_mix_lane };

/** Whether name is exactly one of standard_lane_names. */
[[nodiscard]] bool is_standard_lane (std::string_view name) noexcept;

/** The name a lane has inside hit names: "Kick", "Snare", "Hi-hat", "Bass", "Hit" for the full
    mix; any other name comes back unchanged. */
[[nodiscard]] std::string hit_lane_name (std::string_view name);

} // namespace velmora
