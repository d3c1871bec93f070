/*
 * Clamps, steps and formats a percentage; both step functions clamp first, so their results stay
 * within 1..200.
 */
#include "core/playback/speed.h"

#include <algorithm>

namespace velmora
{

int clamp_speed (int percent) noexcept
{
    return std::clamp (percent, 1, 200);
}

int speed_step_up (int percent) noexcept
{
    return std::min ((clamp_speed (percent) / 10 + 1) * 10, 200);
}

int speed_step_down (int percent) noexcept
{
    const int value = clamp_speed (percent);
    // Taking 1 off first makes 100 give 90.
    return value <= 10 ? 1 : (value - 1) / 10 * 10;
}

std::string speed_text (int percent)
{
    return std::to_string (percent) + " %";
}

} // namespace velmora
