/*
 * Measures how much the music changes at each bar start. Frame features are averaged into one
 * vector a bar and standardised, so that no dimension dominates by its scale; a checkerboard
 * kernel then slides over the bars' similarities and is high where each side resembles itself but
 * not the other. The raw result can be negative, and normalising brings it to 0 to 1. Vectors lie
 * bar after bar in one array, so dimension d of bar i is at i * dims + d.
 */
#include "core/structure/section_novelty.h"

#include "core/structure/energy_curve.h"
#include "core/structure/mel_bands.h"
#include "core/structure/structure_features.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{

// Lengths and spreads below this count as zero.
constexpr double tiny = 1e-9;
constexpr std::size_t chroma_count = 12;
constexpr double novelty_percent = 95.0;

double dot (const double* a, const double* b, std::size_t dims) noexcept
{
    double sum = 0.0;
    for (std::size_t d = 0; d < dims; ++d)
        sum += a[d] * b[d];
    return sum;
}

// Works on one dimension at a time across the bars and needs at least one bar, as it divides by
// their number. With a single bar every spread is 0, so all its values become 0.
void standardise (BarVectors& vectors)
{
    const std::size_t n = vectors.count();
    for (std::size_t d = 0; d < vectors.dims; ++d)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            sum += vectors.values[i * vectors.dims + d];
        const double mean = sum / static_cast<double> (n);
        double squares = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            const double x = vectors.values[i * vectors.dims + d] - mean;
            squares += x * x;
        }
        const double sigma = std::sqrt (squares / static_cast<double> (n));
        for (std::size_t i = 0; i < n; ++i)
        {
            double& x = vectors.values[i * vectors.dims + d];
            x = sigma > tiny ? (x - mean) / sigma : 0.0;
        }
    }
}

} // namespace

double cosine_similarity (const double* a, const double* b, std::size_t dims) noexcept
{
    const double aa = dot (a, a, dims);
    const double bb = dot (b, b, dims);
    // Written as negated comparisons so that a NaN length also gives 0.
    if (! (aa > tiny) || ! (bb > tiny))
        return 0.0;
    return dot (a, b, dims) / std::sqrt (aa * bb);
}

BarVectors bar_features (const std::vector<BarSpan>& bars, const StructureFeatures& features)
{
    const bool chroma = ! features.chroma.empty();
    BarVectors vectors;
    // The width is fixed for all bars at once: each row must hold exactly dims values, or count()
    // and row() would point into the wrong bars.
    vectors.dims = cepstral_count + (chroma ? chroma_count : 0);
    vectors.values.reserve (bars.size() * vectors.dims);
    for (const BarSpan& bar : bars)
    {
        const FrameRange frames = frames_of_span (features, bar.start, bar.end);
        for (std::size_t k = 0; k < cepstral_count; ++k)
            vectors.values.push_back (mean_over_frames (features.mfcc, frames, cepstral_count, k));
        if (chroma)
            for (std::size_t k = 0; k < chroma_count; ++k)
                vectors.values.push_back (mean_over_frames (features.chroma, frames, chroma_count, k));
    }
    if (! bars.empty())
        standardise (vectors);
    return vectors;
}

std::vector<double> checkerboard_novelty (const BarVectors& bars, std::int64_t half_width)
{
    const std::size_t n = bars.count();
    std::vector<double> novelty (n, 0.0);
    if (n < 2 || half_width <= 0)
        return novelty;
    const auto k = static_cast<std::size_t> (half_width);
    const std::size_t dims = bars.dims;

    // With rows scaled to length 1, a plain dot product is the cosine. A row of almost no length
    // becomes all 0 and so has similarity 0 to every bar.
    BarVectors unit = bars;
    for (std::size_t i = 0; i < n; ++i)
    {
        double* x = unit.values.data() + i * dims;
        const double length = std::sqrt (dot (x, x, dims));
        for (std::size_t d = 0; d < dims; ++d)
            x[d] = length > tiny ? x[d] / length : 0.0;
    }

    // Offsets -k ... k-1 are stored at 0 ... 2k-1; offset o lies at o + k.
    const std::size_t width = 2 * k;
    std::vector<double> taper (width);
    for (std::size_t i = 0; i < width; ++i)
    {
        // The half centres the taper on the boundary between offsets -1 and 0, so both sides weigh
        // the same. For k = 2 the offsets are -1.5, -0.5, 0.5, 1.5 and the weights about 0.32,
        // 0.88, 0.88, 0.32.
        const double o = static_cast<double> (i) - static_cast<double> (k) + 0.5;
        taper[i] = std::exp (-(o * o) / (0.5 * static_cast<double> (k) * static_cast<double> (k)));
    }

    // The similarity of bars a and a + gap for every gap up to 2k - 1, computed once: each bar
    // pair is met by up to 2k kernel positions.
    std::vector<double> similar (n * width, 0.0);
    // Gap 0 is left out because a bar is never paired with itself below. The table holds n * 2k
    // values, so it grows with the kernel and not with the square of the song's length.
    for (std::size_t a = 0; a < n; ++a)
        for (std::size_t gap = 1; gap < width && a + gap < n; ++gap)
            similar[a * width + gap] = dot (unit.row (a), unit.row (a + gap), dims);

    for (std::size_t bar = 1; bar < n; ++bar)
    {
        double same = 0.0, same_weight = 0.0, cross = 0.0, cross_weight = 0.0;
        // Offsets whose bars exist: bar + i - k from 0 to n - 1.
        const std::size_t first = bar >= k ? 0 : k - bar;
        // The kernel is cut off at the song's ends. With n = 10 and k = 4, bar 2 uses i from 2 to
        // 7, which are bars 0 to 5, and bar 9 uses i from 0 to 4, which are bars 5 to 9.
        const std::size_t end = std::min (width, n - bar + k);
        for (std::size_t i = first; i < end; ++i)
            for (std::size_t j = i + 1; j < end; ++j)
            {
                const double s = similar[(bar + i - k) * width + (j - i)];
                const double w = taper[i] * taper[j];
                // Index k is the bar itself, so i < k lies before the boundary; a pair is on one
                // side when both indices agree on that.
                if ((i < k) == (j < k))
                {
                    same += s * w;
                    same_weight += w;
                }
                else
                {
                    cross += s * w;
                    cross_weight += w;
                }
            }
        // Dividing by the weights actually met keeps cut-off kernels comparable with whole ones.
        // With only two bars there is no pair on one side, and the novelty stays 0.
        if (same_weight > 0.0 && cross_weight > 0.0)
            novelty[bar] = 0.5 * (same / same_weight - cross / cross_weight);
    }
    return novelty;
}

std::vector<double> normalise_novelty (const std::vector<double>& values)
{
    std::vector<double> positive;
    for (const double v : values)
        if (v > 0.0)
            positive.push_back (v);
    std::vector<double> out (values.size(), 0.0);
    if (positive.empty())
        return out;
    // Scaling by a high percentile rather than the maximum keeps one extreme bar from flattening
    // the rest. With p = 0.4, the values -0.1, 0.2 and 0.6 become 0, 0.5 and 1.
    const double p = percentile (std::move (positive), novelty_percent);
    if (! (p > tiny))
        return out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = std::min (1.0, std::max (0.0, values[i]) / p);
    return out;
}

} // namespace velmora
