/*
 * Slides a selection over a whole song and measures, for each position, how well it lines up and
 * how much the window itself varies. centred_query cuts the slice and removes its mean;
 * correlate_rows then takes that query with the same features. The products come from spectra
 * summed over the rows and one inverse transform at the end, while the window energies come from
 * running sums. Both results are indexed by lag, the window's first frame.
 */
#include "core/similar/similar_correlation.h"

#include <gemmi/third_party/pocketfft_hdronly.h>

#include <algorithm>
#include <complex>

namespace velmora
{

namespace
{
    using Spectrum = std::vector<std::complex<double>>;

    bool stop_asked (const std::atomic<bool>* cancel) noexcept
    {
        return cancel != nullptr && cancel->load();
    }

    /** The unscaled forward transform of values zero-padded to size, on one thread. */
    void forward (const std::vector<double>& padded, Spectrum& spectrum)
    {
        const pocketfft::shape_t shape { padded.size() };
        const pocketfft::stride_t stride_in { static_cast<std::ptrdiff_t> (sizeof (double)) };
        const pocketfft::stride_t stride_out { static_cast<std::ptrdiff_t> (sizeof (std::complex<double>)) };
        pocketfft::r2c (shape, stride_in, stride_out, std::size_t { 0 }, pocketfft::FORWARD, padded.data(), spectrum.data(),
                        1.0, std::size_t { 1 });
    }
} // namespace

// The centred slice sums to zero over each span that shares a mean, so a window's own mean drops
// out of its product with the slice. That is why correlate_rows can transform the rows as they
// are, without centring each window.
SimilarQuery centred_query (const SimilarFeatures& features, std::uint64_t q0, std::uint64_t m)
{
    SimilarQuery query;
    query.first = q0;
    query.length = m;
    const std::uint64_t rows = features.names.size();
    for (std::uint64_t r = 0; r < rows; ++r)
    {
        const auto begin = features.values.begin() + static_cast<std::ptrdiff_t> (r * features.frames + q0);
        query.values.insert (query.values.end(), begin, begin + static_cast<std::ptrdiff_t> (m));
    }

    const auto centre = [] (auto first, auto last) {
        double mean = 0.0;
        for (auto v = first; v != last; ++v)
            mean += *v;
        mean /= static_cast<double> (last - first);
        for (auto v = first; v != last; ++v)
            *v -= mean;
    };
    if (features.centre_rows)
        for (std::uint64_t r = 0; r < rows; ++r)
            centre (query.values.begin() + static_cast<std::ptrdiff_t> (r * m),
                    query.values.begin() + static_cast<std::ptrdiff_t> ((r + 1) * m));
    else
        centre (query.values.begin(), query.values.end());

    for (const double v : query.values)
        query.energy += v * v;
    return query;
}

std::optional<SimilarCorrelation> correlate_rows (const SimilarFeatures& features, const SimilarQuery& query,
                                                  const std::atomic<bool>* cancel,
                                                  const std::function<void (std::uint64_t)>& row_done)
{
    const std::uint64_t rows = features.names.size();
    const std::uint64_t frames = features.frames;
    const std::uint64_t m = query.length;
    // The subtraction is unsigned, so m must not exceed frames. With 10 frames and m = 4 there are
    // 7 lags, 0 to 6.
    const std::uint64_t lags = frames - m + 1;
    // Every product x[j + n] q[n] of a lag j <= F - m lies within the first F points, so the
    // circular correlation of size N >= F is the linear one there without further padding.
    const std::size_t size = pocketfft::detail::util::good_size_real (frames);
    // The spectrum of real input is conjugate-symmetric, so size / 2 + 1 bins hold all of it.
    const std::size_t bins = size / 2 + 1;

    Spectrum cross (bins);
    Spectrum row_spectrum (bins);
    Spectrum query_spectrum (bins);
    std::vector<double> padded (size, 0.0);
    std::vector<double> sums (lags, 0.0);
    std::vector<double> square_sums (lags, 0.0);
    SimilarCorrelation out;
    out.window_energy.assign (lags, 0.0);
    std::vector<double> prefix (frames + 1);
    std::vector<double> square_prefix (frames + 1);

    for (std::uint64_t r = 0; r < rows; ++r)
    {
        if (stop_asked (cancel))
            return std::nullopt;
        const auto row = features.values.begin() + static_cast<std::ptrdiff_t> (r * frames);

        // padded serves both transforms. The copy covers at least the m values left by the
        // previous row's query, and the points past frames stay zero.
        std::copy (row, row + static_cast<std::ptrdiff_t> (frames), padded.begin());
        forward (padded, row_spectrum);
        std::fill (padded.begin(), padded.end(), 0.0);
        const auto slice = query.values.begin() + static_cast<std::ptrdiff_t> (r * m);
        std::copy (slice, slice + static_cast<std::ptrdiff_t> (m), padded.begin());
        forward (padded, query_spectrum);
        // The conjugate makes this a correlation rather than a convolution. The transform is
        // linear, so adding the rows here lets one inverse transform serve them all.
        for (std::size_t k = 0; k < bins; ++k)
            cross[k] += row_spectrum[k] * std::conj (query_spectrum[k]);

        // Running sums give any window's sum by one subtraction: for the row 1, 2, 3, 4 prefix is
        // 0, 1, 3, 6, 10, and the window of 2 at j = 1 sums to 6 - 1 = 5.
        prefix[0] = 0.0;
        square_prefix[0] = 0.0;
        for (std::uint64_t i = 0; i < frames; ++i)
        {
            const double x = row[static_cast<std::ptrdiff_t> (i)];
            prefix[i + 1] = prefix[i] + x;
            square_prefix[i + 1] = square_prefix[i] + x * x;
        }
        for (std::uint64_t j = 0; j < lags; ++j)
        {
            // s2 - s1 * s1 / m is the sum of squared deviations: for the values 2 and 3 it is 13 -
            // 25 / 2 = 0.5. Rounding can push a flat window slightly below zero, hence the max.
            const double s1 = prefix[j + m] - prefix[j];
            const double s2 = square_prefix[j + m] - square_prefix[j];
            if (features.centre_rows)
                out.window_energy[j] += std::max (s2 - s1 * s1 / static_cast<double> (m), 0.0);
            else
            {
                // One mean spans all rows here, so the energy cannot be finished until each row
                // has added its sums.
                sums[j] += s1;
                square_sums[j] += s2;
            }
        }
        if (row_done)
            row_done (r + 1);
    }
    if (! features.centre_rows)
    {
        const auto values = static_cast<double> (rows * m);
        for (std::uint64_t j = 0; j < lags; ++j)
            out.window_energy[j] = std::max (square_sums[j] - sums[j] * sums[j] / values, 0.0);
    }

    // The forward transforms are unscaled, so the factor 1 / size here restores the true products.
    std::vector<double> correlation (size);
    const pocketfft::shape_t shape { size };
    const pocketfft::stride_t stride_in { static_cast<std::ptrdiff_t> (sizeof (std::complex<double>)) };
    const pocketfft::stride_t stride_out { static_cast<std::ptrdiff_t> (sizeof (double)) };
    pocketfft::c2r (shape, stride_in, stride_out, std::size_t { 0 }, pocketfft::BACKWARD, cross.data(), correlation.data(),
                    1.0 / static_cast<double> (size), std::size_t { 1 });
    if (stop_asked (cancel))
        return std::nullopt;

    // Points from lags onwards belong to windows that would run past the song's last frame, into
    // the padding or round to the start.
    correlation.resize (lags);
    out.products = std::move (correlation);
    return out;
}

} // namespace velmora
