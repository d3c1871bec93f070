/*
 * Builds the tables that lead from a transform's bins to mel bands and from bands to cepstral
 * coefficients, and reduces one frame's log-mel values to the features kept. The filters are
 * spaced by converting to mel, dividing evenly and converting back. The matrix given to
 * add_frame_summary must be built for the same number of bands as the frame.
 */
#include "core/structure/mel_bands.h"

#include "core/structure/structure_features.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace velmora
{
namespace
{

constexpr double lowest_filter_hz = 30.0;
constexpr double highest_filter_hz = 11000.0;
constexpr double linear_top_hz = 1000.0;
// Equals 3 * 1000 / 200, so the linear and logarithmic parts meet at 1000 Hz. Changing one
// constant alone would leave a jump and break the inverse.
constexpr double linear_top_mel = 15.0;
constexpr double log_step_mels = 27.0;

// The logarithmic part spends 27 mels on each factor of 6.4: 6400 Hz lies at 15 + 27 = 42 mels.
double log_step() noexcept
{
    return std::log (6.4);
}

} // namespace

double hz_to_mel (double hz) noexcept
{
    if (hz < linear_top_hz)
        return 3.0 * hz / 200.0;
    return linear_top_mel + log_step_mels * std::log (hz / linear_top_hz) / log_step();
}

double mel_to_hz (double mel) noexcept
{
    if (mel < linear_top_mel)
        return 200.0 * mel / 3.0;
    return linear_top_hz * std::exp (log_step() * (mel - linear_top_mel) / log_step_mels);
}

std::vector<MelFilter> mel_filterbank (std::size_t transform_size, double sample_rate_hz)
{
    constexpr std::size_t edge_count = mel_band_total + 2;
    const double lo = hz_to_mel (lowest_filter_hz);
    const double hi = hz_to_mel (std::min (sample_rate_hz / 2.0, highest_filter_hz));
    std::vector<double> edges (edge_count);
    // Filter j rises from edge j to a peak at edge j + 1 and falls to edge j + 2, so each peak is
    // where its neighbours end. The upper limit must lie above 30 Hz, or edges coincide and the
    // slopes divide by 0.
    for (std::size_t i = 0; i < edge_count; ++i)
        edges[i] = mel_to_hz (lo + static_cast<double> (i) * (hi - lo) / static_cast<double> (edge_count - 1));

    const std::size_t bins = transform_size / 2 + 1;
    std::vector<MelFilter> filters (mel_band_total);
    for (std::size_t j = 0; j < mel_band_total; ++j)
    {
        const double left = edges[j], centre = edges[j + 1], right = edges[j + 2];
        MelFilter& filter = filters[j];
        bool started = false;
        for (std::size_t k = 0; k < bins; ++k)
        {
            const double f = static_cast<double> (k) * sample_rate_hz / static_cast<double> (transform_size);
            // The lower of the rising and falling lines forms the triangle; outside it one of them
            // is negative and the weight becomes 0.
            const double w = std::max (0.0, std::min ((f - left) / (centre - left), (right - f) / (right - centre)));
            if (w > 0.0)
            {
                // The positive weights form one unbroken run, so weights[i] belongs to bin
                // first_bin + i and the scan can stop at the first 0 after it.
                if (! started)
                    filter.first_bin = k;
                started = true;
                filter.weights.push_back (w);
            }
            else if (started)
                break;
        }
    }
    return filters;
}

std::vector<double> cepstrum_matrix (std::size_t bands)
{
    std::vector<double> rows (cepstral_count * bands);
    const double norm = std::sqrt (2.0 / static_cast<double> (bands));
    // Starts at 1 because row 0 would be constant and measure only the overall level.
    for (std::size_t k = 1; k <= cepstral_count; ++k)
        for (std::size_t j = 0; j < bands; ++j)
            rows[(k - 1) * bands + j] = std::cos (static_cast<double> (k) * std::numbers::pi
                                                  * (static_cast<double> (j) + 0.5) / static_cast<double> (bands))
                                        * norm;
    return rows;
}

void add_frame_summary (StructureFeatures& features, std::span<const double> log_mel, std::span<const double> cepstrum)
{
    const std::size_t bands = log_mel.size();
    assert (bands > 1 && cepstrum.size() == cepstral_count * bands);
    for (std::size_t k = 0; k < cepstral_count; ++k)
    {
        double c = 0.0;
        for (std::size_t j = 0; j < bands; ++j)
            c += log_mel[j] * cepstrum[k * bands + j];
        features.mfcc.push_back (static_cast<float> (c));
    }

    // Brightness is the centre of the values along the bands, divided by the last band index.
    // Values 0, 1, 1 give a sum of 2 and a moment of 3, so 3 / 2 / 2 = 0.75. It stays within 0 ...
    // 1 as long as no log-mel value is negative.
    double sum = 0.0;
    double moment = 0.0;
    for (std::size_t j = 0; j < bands; ++j)
    {
        sum += log_mel[j];
        moment += static_cast<double> (j) * log_mel[j];
    }
    // Below this the frame is silent and has no place on the band axis.
    constexpr double silent_sum = 1e-9;
    features.loudness.push_back (static_cast<float> (sum / static_cast<double> (bands)));
    features.brightness.push_back (
        static_cast<float> (sum > silent_sum ? moment / sum / static_cast<double> (bands - 1) : 0.0));
}

} // namespace velmora
