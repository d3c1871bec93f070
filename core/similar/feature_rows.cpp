/*
 * Makes and reshapes single rows of feature values. pool_envelope creates a row from bytes; the
 * other two functions change a row in place, and no state is kept between calls. A caller that
 * wants both should smooth first, because smoothing afterwards would alter the deviation that
 * normalising has set.
 */
#include "core/similar/feature_rows.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

std::vector<double> pool_envelope (std::span<const std::uint8_t> bytes, std::uint64_t frames)
{
    std::vector<double> row (frames, 0.0);
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        const std::size_t f = i / 4;
        // Frame numbers do not decrease, so the first byte past the end finishes the work.
        if (f >= row.size())
            break;
        row[f] = std::max (row[f], bytes[i] / 255.0);
    }
    return row;
}

void gaussian_smooth (std::vector<double>& row, double sigma)
{
    // Written as a negation so that a NaN sigma also returns here.
    if (! (sigma > 0.0) || row.size() < 2)
        return;
    const auto radius = static_cast<std::ptrdiff_t> (std::ceil (3.0 * sigma));
    std::vector<double> weights;
    double total = 0.0;
    for (std::ptrdiff_t i = -radius; i <= radius; ++i)
    {
        const auto d = static_cast<double> (i);
        weights.push_back (std::exp (-d * d / (2.0 * sigma * sigma)));
        total += weights.back();
    }
    for (double& w : weights)
        w /= total;

    const auto size = static_cast<std::ptrdiff_t> (row.size());
    // Sums go to a second row because later positions still need the unsmoothed neighbours.
    std::vector<double> out (row.size(), 0.0);
    for (std::ptrdiff_t j = 0; j < size; ++j)
    {
        // Clips the kernel at the row's ends: with sigma 2 the radius is 6, and at j = 0 the
        // offsets run from 0 to 6.
        const std::ptrdiff_t first = std::max (-radius, -j);
        const std::ptrdiff_t last = std::min (radius, size - 1 - j);
        double sum = 0.0;
        for (std::ptrdiff_t i = first; i <= last; ++i)
            sum += weights[static_cast<std::size_t> (i + radius)] * row[static_cast<std::size_t> (j + i)];
        out[static_cast<std::size_t> (j)] = sum;
    }
    row = std::move (out);
}

void normalise_features (std::vector<double>& row)
{
    if (row.empty())
        return;
    const auto count = static_cast<double> (row.size());
    double mean = 0.0;
    for (const double v : row)
        mean += v;
    mean /= count;
    double square_sum = 0.0;
    for (const double v : row)
        square_sum += (v - mean) * (v - mean);
    const double sd = std::sqrt (square_sum / count);
    for (double& v : row)
        v = sd > 1e-9 ? (v - mean) / sd : 0.0;
}

} // namespace velmora
