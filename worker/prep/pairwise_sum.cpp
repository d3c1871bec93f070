#include "worker/prep/pairwise_sum.h"

namespace velmora
{
namespace
{

// The stride is a template argument so that the common contiguous case compiles to vector
// code; each partial sum still adds its own values in the same order, so the result is the same.
template <bool contiguous>
double sum_values (const double* a, std::size_t n, std::size_t stride) noexcept
{
    const auto at = [a, stride] (std::size_t i) { return contiguous ? a[i] : a[i * stride]; };

    if (n < 8)
    {
        double sum = -0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += at (i);
        return sum;
    }

    if (n <= 128)
    {
        double r[8];
        for (std::size_t j = 0; j < 8; ++j)
            r[j] = at (j);

        std::size_t i = 8;
        for (; i < n - (n % 8); i += 8)
            for (std::size_t j = 0; j < 8; ++j)
                r[j] += at (i + j);

        double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            sum += at (i);
        return sum;
    }

    std::size_t half = n / 2;
    half -= half % 8;
    return sum_values<contiguous> (a, half, stride)
           + sum_values<contiguous> (contiguous ? a + half : a + half * stride, n - half, stride);
}

} // namespace

double pairwise_sum (const double* a, std::size_t n, std::size_t stride) noexcept
{
    return stride == 1 ? sum_values<true> (a, n, 1) : sum_values<false> (a, n, stride);
}

} // namespace velmora
