#include "core/text/clock_text.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

std::string format_clock (double seconds, int decimals)
{
    decimals = std::clamp (decimals, 0, 9);
    const double a = std::pow (10.0, decimals);
    // Not finite would poison every step below; it reads as the start of the song.
    const double shown = std::isfinite (seconds) ? std::max (seconds, 0.0) : 0.0;
    // The arithmetic stays in doubles and the minutes are written by py_fixed, so even a time
    // far beyond 64 bits of minutes gives a text without an integer conversion.
    const double b = std::floor (shown * a + 0.5);
    const double minutes = std::floor (b / a / 60.0);
    const double s = b / a - 60.0 * minutes;
    std::string text = py_fixed (minutes, 0) + ":";
    if (s < 10.0)
        text += "0";
    return text + py_fixed (s, decimals);
}

} // namespace velmora
