/*
 * Finds the largest onset code near a time by converting the window's edges to frame numbers and
 * scanning between them.
 */
#include "core/bars/onset_window.h"

#include "core/decoder/onset_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{

namespace
{
    std::int64_t to_whole (double v)
    {
        constexpr double limit = 9223372036854775808.0; // 2^63
        // The negated test also catches NaN; casting such values would be undefined behaviour.
        if (! (v >= -limit && v < limit))
            return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t> (v);
    }
} // namespace

double onset_frame_rate (const OnsetCodes& codes)
{
    return static_cast<double> (codes.rate) / static_cast<double> (codes.hop);
}

std::int32_t max_in_window (const OnsetCodes& codes, double t, double w)
{
    const double rate = onset_frame_rate (codes);
    const std::int64_t lo = std::max<std::int64_t> (to_whole (std::ceil ((t - w) * rate)), 0);
    const std::int64_t hi = std::min (to_whole (std::floor ((t + w) * rate)), codes.count - 1);
    // At 100 frames a second, t = 1 and w = 0.25 scan frames 75 to 125.
    std::int32_t best = 0;
    for (std::int64_t f = lo; f <= hi; ++f)
        best = std::max<std::int32_t> (best, codes.codes[f]);
    return best;
}

} // namespace velmora
