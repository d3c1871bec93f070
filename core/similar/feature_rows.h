#pragma once

// The row arithmetic of the find-similar features: pooling an onset envelope down to feature
// frames, smoothing a row and bringing it to mean 0 and standard deviation 1.

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** frames values, value f the loudest byte / 255 of envelope frames 4f to 4f + 3 (0 where
    the envelope holds none); envelope frames beyond 4 x frames are left out. */
[[nodiscard]] std::vector<double> pool_envelope (std::span<const std::uint8_t> bytes, std::uint64_t frames);

/** Replaces the row by its convolution with a Gaussian of sigma frames, radius ceil (3 sigma).
    Terms outside the row are left out without renormalising, so the ends fall off. Does
    nothing unless sigma > 0 and the row holds at least 2 values. */
void gaussian_smooth (std::vector<double>& row, double sigma);

/** Brings the row to mean 0 and standard deviation 1 (over the count, not count - 1); a row
    whose deviation is not above 1e-9 becomes all zeros. An empty row is left alone. */
void normalise_features (std::vector<double>& row);

} // namespace velmora
