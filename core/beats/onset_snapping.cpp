/*
 * Looks for an onset peak near a beat and returns its refined time, or the beat's own time when
 * none qualifies. Candidate frames are limited to a window, the best local maximum is chosen, and
 * its prominence is tested before the position is refined between frames. Prominence is tested on
 * the winner alone, so a lower peak is not tried when the highest one fails.
 */
#include "core/beats/onset_snapping.h"

#include "core/decoder/onset_codes.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
// Frame numbers are kept well inside 64 bits so the +-1 widening below cannot overflow;
// any real view is far shorter.
constexpr double frame_limit = 4.0e18;

// Converting a double outside the integer's range is undefined, so the value is limited first. The
// negated comparisons also catch NaN, which becomes the lower limit.
std::int64_t to_frame (double x) noexcept
{
    if (! (x > -frame_limit))
        return static_cast<std::int64_t> (-frame_limit);
    if (! (x < frame_limit))
        return static_cast<std::int64_t> (frame_limit);
    return static_cast<std::int64_t> (x);
}
} // namespace

OnsetSnap snap_to_onset (double x, const OnsetCodes& onset, const DecoderParams& params)
{
    const std::int64_t n = onset.count;
    if (n < 3 || onset.hop <= 0 || onset.rate <= 0 || onset.codes == nullptr)
        return { x, false };

    const auto o = [&] (std::int64_t k) { return static_cast<std::int64_t> (onset.codes[static_cast<std::size_t> (k)]); };
    const double hop = static_cast<double> (onset.hop);
    const double rate = static_cast<double> (onset.rate);
    const double frame_rate = rate / hop;
    const double window = params.snap_win;

    // One extra frame on each side absorbs rounding in the frame conversion, and the distance test
    // in the loop decides exactly. The limits 1 and n - 2 keep k - 1 and k + 1 inside the codes.
    const std::int64_t lo = std::max<std::int64_t> (to_frame (std::floor ((x - window) * frame_rate)) - 1, 1);
    const std::int64_t hi = std::min<std::int64_t> (to_frame (std::ceil ((x + window) * frame_rate)) + 1, n - 2);

    std::int64_t best = -1;
    double best_distance = 0.0;
    for (std::int64_t k = lo; k <= hi; ++k)
    {
        const double distance = std::fabs (static_cast<double> (k * onset.hop) / rate - x);
        // A peak must rise strictly before it but may stay level after it, so codes 5, 9, 9, 4
        // yield one peak, at the first 9.
        if (! (distance <= window) || ! (o (k - 1) < o (k) && o (k) >= o (k + 1)))
            continue;
        if (best < 0 || o (k) > o (best) || (o (k) == o (best) && distance < best_distance))
        {
            best = k;
            best_distance = distance;
        }
    }
    if (best < 0)
        return { x, false };

    const std::int64_t m = best;
    std::int64_t left = o (m);
    for (std::int64_t k = std::max<std::int64_t> (0, m - params.W_prom); k <= m; ++k)
        left = std::min (left, o (k));
    std::int64_t right = o (m);
    for (std::int64_t k = m; k <= std::min (m + params.W_prom, n - 1); ++k)
        right = std::min (right, o (k));
    // Prominence is measured from the higher of the two side minima. A peak of 120 with minima 40
    // and 70 has a prominence of 50.
    if (o (m) - std::max (left, right) < params.theta_snap)
        return { x, false };

    // Codes 60, 100, 80 give den = -60 and an offset of 0.17 frames, towards the higher neighbour.
    // The clamp keeps the result within half a frame of m.
    const std::int64_t den = o (m - 1) - 2 * o (m) + o (m + 1);
    double offset = 0.0;
    if (den < 0)
        offset = std::clamp (static_cast<double> (o (m - 1) - o (m + 1)) * 0.5 / static_cast<double> (den), -0.5, 0.5);
    return { ((static_cast<double> (m) + offset) * hop) / rate, true };
}

} // namespace velmora
