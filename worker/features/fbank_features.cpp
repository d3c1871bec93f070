/*
 * Cuts a signal into overlapping 400-sample frames and turns each one into 80 log band energies.
 * fbank_features drives the work: prepare_frame centres, pre-emphasises and windows a frame into a
 * zeroed row, one FFT call transforms up to 256 such rows, and the power of the bins is summed
 * through the triangles from fbank_filters. The filters and the window are built on first use and
 * only read afterwards.
 */
#include "worker/features/fbank_features.h"

#include <gemmi/third_party/pocketfft_hdronly.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <stdexcept>

namespace vm_worker
{
namespace
{

constexpr std::size_t fft_length = 512;
constexpr std::size_t fft_bins = fft_length / 2 + 1;
// Bins 0..255 carry the filters; 256, the Nyquist bin, is left out.
constexpr std::size_t used_bins = fft_length / 2;
// Frames transformed by one pocketfft call: 256 x 512 doubles in, 256 x 257 complex out.
constexpr std::size_t fft_group = 256;
// The float epsilon: the floor of a band's energy before its logarithm.
constexpr float energy_floor = 1.1920928955078125e-07f;

std::vector<FbankFilter> make_filters()
{
    const float low_mel = 1127.0f * std::log (1.0285714864730835f);   // 20 Hz
    const float high_mel = 1127.0f * std::log (12.428571701049805f);  // 8000 Hz
    // 80 overlapping triangles need 82 edge points, hence 81 equal steps between the limits:
    // (2840.0 - 31.7) / 81 is about 34.67 mel.
    const float delta = (high_mel - low_mel) / 81.0f;

    std::array<float, used_bins> bin_mel {};
    // Bins are 16000 / 512 = 31.25 Hz apart. Bin 0 lands on mel 0, below low_mel, so no filter
    // takes in the DC bin.
    for (std::size_t j = 0; j < used_bins; ++j)
        bin_mel[j] = 1127.0f * std::log ((static_cast<float> (j) * 31.25f) / 700.0f + 1.0f);

    std::vector<FbankFilter> filters (fbank_bands);
    for (std::size_t i = 0; i < fbank_bands; ++i)
    {
        // A filter's centre is the left edge of the next one. Filter 0 spans about 31.7 to 101.1
        // mel with its peak at 66.4; bins 1 (49.2) and 2 (96.4) fall inside, giving first_bin 1
        // and weights of about 0.50 and 0.14.
        const float left = static_cast<float> (i) * delta + low_mel;
        const float centre = static_cast<float> (i + 1) * delta + low_mel;
        const float right = static_cast<float> (i + 2) * delta + low_mel;
        std::array<float, used_bins> weights {};
        std::size_t first = used_bins;
        std::size_t last = 0;
        for (std::size_t j = 0; j < used_bins; ++j)
        {
            const float m = bin_mel[j];
            if (! (m > left && m < right))
                continue;
            weights[j] = m <= centre ? (m - left) / (centre - left) : (right - m) / (right - centre);
            first = std::min (first, j);
            last = j;
        }
        // first keeps its start value, one past the last usable bin, only when no bin lay strictly
        // between the edges.
        if (first == used_bins)
            throw std::logic_error ("fbank_filters: a mel filter covers no FFT bin.");
        filters[i].first_bin = static_cast<std::int64_t> (first);
        filters[i].weights.assign (weights.begin() + static_cast<std::ptrdiff_t> (first),
                                   weights.begin() + static_cast<std::ptrdiff_t> (last + 1));
    }
    return filters;
}

const std::array<float, fbank_frame_samples>& frame_window()
{
    static const auto window = [] {
        std::array<float, fbank_frame_samples> w {};
        // 0.01574733159694132 is 2 pi / 399; the exponent is the float 0.85 widened.
        for (std::size_t i = 0; i < fbank_frame_samples; ++i)
            w[i] = static_cast<float> (
                std::pow (0.5 - std::cos (static_cast<double> (i) * 0.01574733159694132) * 0.5, 0.8500000238418579));
        return w;
    }();
    return window;
}

// The frame's DC removed, pre-emphasised from its last sample down and windowed, widened to
// doubles into `out` (fft_length values, the tail already zero).
void prepare_frame (const float* samples, double* out)
{
    const auto& window = frame_window();
    std::array<float, fbank_frame_samples> x {};
    std::copy (samples, samples + fbank_frame_samples, x.begin());
    float sum = 0.0f;
    for (const float s : x)
        sum += s;
    const float mean = sum / static_cast<float> (fbank_frame_samples);
    for (auto& s : x)
        s -= mean;
    constexpr float emphasis = 0.97f;
    // Runs downwards so that x[i - 1] is still the unfiltered sample; going upwards would feed
    // each result into the next.
    for (std::size_t i = fbank_frame_samples - 1; i >= 1; --i)
        x[i] = x[i] - emphasis * x[i - 1];
    // The first sample stands in for its missing predecessor, which leaves 0.03 of it. This must
    // follow the loop, which needs the old x[0] for x[1].
    x[0] = x[0] - emphasis * x[0];
    for (std::size_t i = 0; i < fbank_frame_samples; ++i)
        out[i] = static_cast<double> (x[i] * window[i]);
}

} // namespace

const std::vector<FbankFilter>& fbank_filters()
{
    static const auto filters = make_filters();
    return filters;
}

FbankFeatures fbank_features (std::span<const float> signal)
{
    FbankFeatures features;
    // Must come before the frame count: the sizes are unsigned, so 399 - 400 would wrap to a huge
    // number.
    if (signal.size() < fbank_frame_samples)
        return features;
    // Division drops an incomplete last frame: 720 samples give 320 / 160 + 1 = 3 frames, 719 give
    // 2. The last frame therefore never reads past the signal.
    features.frames = (signal.size() - fbank_frame_samples) / fbank_hop_samples + 1;
    features.values.resize (features.frames * fbank_bands);
    const auto& filters = fbank_filters();

    std::vector<double> frames_in (fft_group * fft_length);
    std::vector<std::complex<double>> spectra (fft_group * fft_bins);
    std::array<float, used_bins> power {};
    for (std::uint64_t group = 0; group < features.frames; group += fft_group)
    {
        const auto count = static_cast<std::size_t> (std::min<std::uint64_t> (fft_group, features.frames - group));
        // prepare_frame writes 400 of a row's 512 values and relies on the other 112 being zero.
        std::fill (frames_in.begin(), frames_in.end(), 0.0);
        for (std::size_t f = 0; f < count; ++f)
            prepare_frame (signal.data() + (group + f) * fbank_hop_samples, frames_in.data() + f * fft_length);

        const pocketfft::shape_t shape { count, fft_length };
        // pocketfft takes strides in bytes: first from row to row, then from value to value.
        const pocketfft::stride_t stride_in { static_cast<std::ptrdiff_t> (fft_length * sizeof (double)),
                                              static_cast<std::ptrdiff_t> (sizeof (double)) };
        const pocketfft::stride_t stride_out { static_cast<std::ptrdiff_t> (fft_bins * sizeof (std::complex<double>)),
                                               static_cast<std::ptrdiff_t> (sizeof (std::complex<double>)) };
        // Transforms along axis 1, each frame by itself, unscaled and on one thread. A short last
        // group passes a smaller count, so the unused rows are skipped.
        pocketfft::r2c (shape, stride_in, stride_out, std::size_t { 1 }, pocketfft::FORWARD, frames_in.data(),
                        spectra.data(), 1.0, 1);

        for (std::size_t f = 0; f < count; ++f)
        {
            const std::complex<double>* spectrum = spectra.data() + f * fft_bins;
            for (std::size_t k = 0; k < used_bins; ++k)
            {
                const auto re = static_cast<float> (spectrum[k].real());
                const auto im = static_cast<float> (spectrum[k].imag());
                power[k] = im * im + re * re;
            }
            float* target = features.values.data() + (group + f) * fbank_bands;
            for (std::size_t b = 0; b < fbank_bands; ++b)
            {
                const FbankFilter& filter = filters[b];
                float energy = 0.0f;
                for (std::size_t w = 0; w < filter.weights.size(); ++w)
                    energy += filter.weights[w] * power[static_cast<std::size_t> (filter.first_bin) + w];
                // The floor keeps the logarithm finite: a silent frame has energy 0 and gets about
                // -15.94 in every band.
                target[b] = std::log (energy < energy_floor ? energy_floor : energy);
            }
        }
    }
    return features;
}

} // namespace vm_worker
