/*
 * Words the notice for a sample rate outside the measured range; the rate is not tested here, so
 * callers decide when it applies.
 */
#include "core/audio/measured_rate.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace velmora
{

std::string unmeasured_rate_sentence (std::string_view subject, double hz)
{
    std::string shown;
    // Below 1e15 the cast fits int64_t; 0.5, NaN or 1e300 go to to_chars.
    if (std::isfinite (hz) && hz == std::floor (hz) && std::abs (hz) < 1e15)
        shown = std::to_string (static_cast<std::int64_t> (hz));
    else
    {
        char digits[32];
        const auto end = std::to_chars (digits, digits + sizeof digits, hz).ptr;
        shown.assign (digits, end);
    }
    return std::string (subject) + " declares a sample rate of " + shown
         + " Hz, outside the 1 kHz to 768 kHz whose sound can be measured.";
}

} // namespace velmora
