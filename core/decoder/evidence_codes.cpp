#include "core/decoder/evidence_codes.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace velmora
{

namespace
{
    /** A rounded code as a byte. The arithmetic keeps finite input inside 0..255; a negative
        envelope value (which the helper never writes) becomes 0 instead of wrapping round, and
        so does a NaN. */
    std::uint8_t to_code (double rounded)
    {
        if (! (rounded > 0.0))
            return 0;
        return static_cast<std::uint8_t> (std::min (rounded, 255.0));
    }
} // namespace

std::vector<std::uint8_t> quantise_logits (std::span<const float> logits, double zLo, double zHi)
{
    assert (zLo < zHi);
    const double width = zHi - zLo;
    std::vector<std::uint8_t> codes;
    codes.reserve (logits.size());
    for (const float f : logits)
    {
        const double v = f;
        const double clamped = v > zHi ? zHi : (v < zLo ? zLo : v);
        // Subtract, multiply, divide: the order the stored codes were made with.
        codes.push_back (to_code (round_even ((clamped - zLo) * 255.0 / width)));
    }
    return codes;
}

double percentile_999 (std::span<const float> values)
{
    if (values.empty())
        return 0.0;
    std::vector<double> order (values.begin(), values.end());
    const std::size_t last = order.size() - 1;
    const double p = 0.999 * static_cast<double> (last);
    const double floor_p = std::floor (p);
    const auto i = static_cast<std::size_t> (floor_p);
    const std::size_t j = std::min (i + 1, last);

    // Only the two order statistics at i and j are needed, not the whole sorted list: after the
    // selection, the one at i + 1 is the least of those behind i.
    const auto at_i = order.begin() + static_cast<std::ptrdiff_t> (i);
    std::nth_element (order.begin(), at_i, order.end());
    const double value_i = *at_i;
    const double value_j = j == i ? value_i : *std::min_element (at_i + 1, order.end());
    return (value_j - value_i) * (p - floor_p) + value_i;
}

ScaledEnvelope scale_envelope (std::span<const float> envelope)
{
    ScaledEnvelope scaled;
    scaled.codes.assign (envelope.size(), 0);
    const double s = percentile_999 (envelope);
    if (! (s > 0.0))
        return scaled;

    scaled.scale = s;
    for (std::size_t k = 0; k < envelope.size(); ++k)
        scaled.codes[k] = to_code (round_even (std::min (static_cast<double> (envelope[k]) / s, 1.0) * 255.0));
    return scaled;
}

} // namespace velmora
