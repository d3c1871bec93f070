#include "core/text/clock_text.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    /** A non-negative finite magnitude rounded to the decimals, halves up, as whole minutes and
        the seconds left over. The arithmetic stays in doubles and the texts are written by
        py_fixed, so even a time far beyond 64 bits of minutes needs no integer conversion. */
    struct MinutesAndSeconds
    {
        double minutes = 0.0;
        double seconds = 0.0;
        double rounded = 0.0; ///< the whole magnitude after rounding
    };

    MinutesAndSeconds split_minutes (double magnitude, int decimals)
    {
        const double scale = std::pow (10.0, decimals);
        const double rounded = std::floor (magnitude * scale + 0.5) / scale;
        const double minutes = std::floor (rounded / 60.0);
        return { minutes, rounded - 60.0 * minutes, rounded };
    }

    std::string two_digit_seconds (double seconds, int decimals)
    {
        return (seconds < 10.0 ? "0" : "") + py_fixed (seconds, decimals);
    }
} // namespace

std::string format_clock (double seconds, int decimals)
{
    decimals = std::clamp (decimals, 0, 9);
    // Not finite would poison every step below; it reads as the start of the song.
    const double shown = std::isfinite (seconds) ? std::max (seconds, 0.0) : 0.0;
    const MinutesAndSeconds parts = split_minutes (shown, decimals);
    return py_fixed (parts.minutes, 0) + ":" + two_digit_seconds (parts.seconds, decimals);
}

std::string clock_text (double seconds, int decimals)
{
    decimals = std::clamp (decimals, 0, 9);
    const double shown = std::isfinite (seconds) ? seconds : 0.0;
    const MinutesAndSeconds parts = split_minutes (std::fabs (shown), decimals);
    const double hours = std::floor (parts.minutes / 60.0);
    const double minutes = parts.minutes - 60.0 * hours;
    const std::string sign = shown < 0.0 && parts.rounded > 0.0 ? "-" : "";
    return sign + py_fixed (hours, 0) + ":" + (minutes < 10.0 ? "0" : "") + py_fixed (minutes, 0) + ":"
           + two_digit_seconds (parts.seconds, decimals);
}

} // namespace velmora
