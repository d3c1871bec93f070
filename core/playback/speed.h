#pragma once

// The playback speed in whole percent, as the editor's speed field and the text commands step
// and show it.

#include <string>

namespace velmora
{

/** The percent clamped to 1..200. */
[[nodiscard]] int clamp_speed (int percent) noexcept;

/** The next ten above: 95 gives 100, 100 gives 110; at most 200. */
[[nodiscard]] int speed_step_up (int percent) noexcept;

/** The next ten below: 100 and 95 give 90, 11 gives 10; 10 and below give 1. */
[[nodiscard]] int speed_step_down (int percent) noexcept;

/** "100 %": the number, a blank, the percent sign. */
[[nodiscard]] std::string speed_text (int percent);

} // namespace velmora
