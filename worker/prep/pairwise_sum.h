#pragma once

#include <cstddef>

namespace velmora
{

/** The sum of `count` values taken every `stride` elements from `first`, added in exactly the
    order of the reference arithmetic's pairwise summation (eight running partial sums for 8 to
    128 values, halves split on a multiple of 8 above that), so that sums and means agree with
    it bit for bit. Fewer than 8 values are added left to right starting from -0.0; no values
    give -0.0. */
[[nodiscard]] double pairwise_sum (const double* first, std::size_t count, std::size_t stride) noexcept;

} // namespace velmora
