#pragma once

// Turning the analysis's floating-point arrays into the one-byte codes the evidence stores.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** A scaled envelope: the value that code 255 stands for, and one code per value. */
struct ScaledEnvelope
{
    double scale = 0.0;
    std::vector<std::uint8_t> codes;
};

/** One code per logit: each value clamped to [zLo, zHi], then round ((v - zLo) x 255 / (zHi - zLo))
    with ties to even, so with [-8, 8] the logit 0 codes to 128. Requires zLo < zHi; a NaN
    codes to 0. */
[[nodiscard]] std::vector<std::uint8_t> quantise_logits (std::span<const float> logits, double zLo, double zHi);

/** The 99.9th percentile by linear interpolation between the sorted values at
    p = 0.999 x (n - 1); 0 for no values. The values must be finite. */
[[nodiscard]] double percentile_999 (std::span<const float> values);

/** The envelope coded against its 99.9th percentile s: code = round (min (v / s, 1) x 255), ties to
    even; a negative value codes to 0. When s is not above 0 the scale is 0 and every code 0.
    The values must be finite. */
[[nodiscard]] ScaledEnvelope scale_envelope (std::span<const float> envelope);

} // namespace velmora
