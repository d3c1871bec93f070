/*
 * Turns padded samples into magnitude spectra and supplies the constant tables used around them. A
 * caller pads the signal first, then asks for a range of frames; each is windowed, transformed in
 * groups and scaled into the caller's output. The tables are built on first use and shared by all
 * threads, and the mel filterbank and band_bins both take their bin positions from the same
 * frequency table. Apart from those tables nothing outlives a call except the workspace a caller
 * passes in, so threads that transform at the same time each need their own.
 */
#include "worker/features/spectra.h"

#include "core/spectral/too_short_error.h"

#include <gemmi/third_party/pocketfft_hdronly.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <string>

namespace velmora
{
namespace
{

// Frames transformed by one pocketfft call: 64 x 1024 doubles in, 64 x 513 complex out, about
// 1 MiB together, for each of the threads that may be computing spectra at once.
constexpr std::size_t fft_group = 64;

std::array<double, spectrum_bins> make_bin_frequencies()
{
    std::array<double, spectrum_bins> f {};
    // The step is 22050 / 1024, which a double holds exactly.
    for (std::size_t k = 0; k + 1 < spectrum_bins; ++k)
        f[k] = static_cast<double> (k) * 21.533203125 + 0.0;
    f[spectrum_bins - 1] = 11025.0;
    return f;
}

std::vector<double> make_mel_filterbank()
{
    const double lower_log = std::log (6.4);
    const double upper_log = std::log (11.0);
    // The mel value of 11000 Hz, the inverse of the logarithmic branch below: 27 x ln(11) /
    // ln(6.4) + 15, about 49.88.
    const double max_mel = (upper_log * 27.0) / lower_log + 15.0;
    constexpr double min_mel = 0.45; // 30 Hz

    // Band m uses points m, m + 1 and m + 2 as its lower edge, peak and upper edge, so 128 bands
    // need 130 points with 129 steps between them.
    constexpr std::size_t points = mel_band_count + 2;
    std::array<double, points> hz {};
    const double step = (max_mel - min_mel) / 129.0;
    for (std::size_t i = 0; i < points; ++i)
    {
        // The last point takes max_mel itself, so that it carries no rounding from the multiplied
        // step.
        const double mel = i + 1 == points ? max_mel : static_cast<double> (i) * step + min_mel;
        // Linear below 1 kHz (15 mel), logarithmic above.
        hz[i] = mel < 15.0 ? (mel * 200.0) / 3.0 : std::exp (((mel - 15.0) * lower_log) / 27.0) * 1000.0;
    }

    const auto& f = fft_bin_frequencies();
    std::vector<double> weights (spectrum_bins * mel_band_count, 0.0);
    for (std::size_t k = 0; k < spectrum_bins; ++k)
        for (std::size_t m = 0; m < mel_band_count; ++m)
        {
            // The rising side is 0 at the lower edge and 1 at the peak, the falling side the
            // reverse; the smaller of the two, cut off at 0, is the triangle. Band 0 has points
            // near 30, 55.5 and 81.1 Hz, so bin 2 at 43.07 Hz gets min(0.51, 1.49) = 0.51.
            const double lower = -(hz[m] - f[k]) / (hz[m + 1] - hz[m]);
            const double upper = (hz[m + 2] - f[k]) / (hz[m + 2] - hz[m + 1]);
            const double w = lower > upper ? upper : lower;
            weights[k * mel_band_count + m] = w > 0.0 ? w : 0.0;
        }
    return weights;
}

std::array<double, frame_length> make_hann_window()
{
    std::array<double, frame_length> w {};
    // The last factor is 1 / 1024, not 1 / 1023: the window is 0 at i = 0 and 1 at i = 512, and
    // its closing zero would fall on the next frame's first sample.
    for (std::size_t i = 0; i < frame_length; ++i)
        w[i] = 0.5 - std::cos ((static_cast<double> (i) * 6.283185307179586) * 0.0009765625) * 0.5;
    return w;
}

} // namespace

const std::array<double, spectrum_bins>& fft_bin_frequencies()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // worker threads may be the first to ask.
    static const auto table = make_bin_frequencies();
    return table;
}

const std::vector<double>& mel_filterbank()
{
    static const auto table = make_mel_filterbank();
    return table;
}

const std::array<double, frame_length>& hann_window()
{
    static const auto table = make_hann_window();
    return table;
}

BinRange band_bins (double low_hz, double high_hz)
{
    const auto& f = fft_bin_frequencies();
    bool found = false;
    BinRange range;
    // Frequencies rise with k, so the first match is the lowest bin and the latest match the
    // highest. For 30..200 Hz these are bins 2 (43.07 Hz) and 9 (193.80 Hz).
    for (std::size_t k = 0; k < spectrum_bins; ++k)
        if (low_hz <= f[k] && f[k] <= high_hz)
        {
            if (! found)
                range.first = k;
            range.last = k;
            found = true;
        }
    if (! found)
        throw std::invalid_argument ("band_bins: no FFT bin lies in the band.");
    return range;
}

void require_front_end_length (std::size_t sample_count)
{
    // Reflecting 512 samples without repeating the edge reads x[512], which exists only from 513
    // samples on.
    constexpr std::size_t minimum = frame_length / 2 + 1;
    if (sample_count < minimum)
        throw TooShortError ("The audio has " + std::to_string (sample_count) + " samples at 22 050 Hz; at least "
                             + std::to_string (minimum) + " are needed (about 23 ms).");
}

std::vector<double> reflect_pad (std::span<const float> x)
{
    const std::size_t n = x.size();
    require_front_end_length (n);

    // Built front to back, so that each value is written once.
    constexpr std::size_t edge = frame_length / 2;
    std::vector<double> out;
    out.reserve (n + frame_length);
    // Sample i ends up at index i + 512, which centres the frame that starts at f x hop on sample
    // f x hop.
    for (std::size_t j = edge; j >= 1; --j)
        out.push_back (x[j]);
    out.insert (out.end(), x.begin(), x.end());
    for (std::size_t j = 1; j <= edge; ++j)
        out.push_back (x[n - 1 - j]);
    return out;
}

void frame_magnitudes (std::span<const double> padded, std::size_t hop, std::uint64_t first, std::uint64_t end,
                       std::span<double> out)
{
    FrameWorkspace workspace;
    frame_magnitudes (padded, hop, first, end, out, workspace);
}

void frame_magnitudes (std::span<const double> padded, std::size_t hop, std::uint64_t first, std::uint64_t end,
                       std::span<double> out, FrameWorkspace& workspace)
{
    // An empty range must leave before end - 1 is computed, which would wrap for end = 0.
    if (end <= first)
        return;
    if ((end - 1) * hop + frame_length > padded.size())
        throw std::logic_error ("frame_magnitudes: a frame reaches past the padded signal.");
    if (out.size() < (end - first) * spectrum_bins)
        throw std::logic_error ("frame_magnitudes: the output area is too small.");

    const auto& w = hann_window();
    const auto group_frames = static_cast<std::size_t> (std::min<std::uint64_t> (fft_group, end - first));
    std::vector<double>& windowed = workspace.windowed;
    std::vector<std::complex<double>>& spectra = workspace.spectra;
    // The buffers grow but never shrink, so they may be larger than this call needs; the parts
    // used are overwritten before they are read.
    if (windowed.size() < group_frames * frame_length)
        windowed.resize (group_frames * frame_length);
    if (spectra.size() < group_frames * spectrum_bins)
        spectra.resize (group_frames * spectrum_bins);

    for (std::uint64_t group = first; group < end; group += fft_group)
    {
        const std::size_t count = static_cast<std::size_t> (std::min<std::uint64_t> (fft_group, end - group));
        for (std::size_t g = 0; g < count; ++g)
        {
            const double* frame = padded.data() + (group + g) * hop;
            double* target = windowed.data() + g * frame_length;
            for (std::size_t i = 0; i < frame_length; ++i)
                target[i] = frame[i] * w[i];
        }

        // Each row is one frame and only axis 1 is transformed, so axis 0 is a batch. pocketfft
        // takes strides in bytes. The closing arguments are a scale of 1 and one thread, since
        // callers already spread blocks over threads.
        const pocketfft::shape_t shape { count, frame_length };
        const pocketfft::stride_t stride_in { static_cast<std::ptrdiff_t> (frame_length * sizeof (double)),
                                              static_cast<std::ptrdiff_t> (sizeof (double)) };
        const pocketfft::stride_t stride_out {
            static_cast<std::ptrdiff_t> (spectrum_bins * sizeof (std::complex<double>)),
            static_cast<std::ptrdiff_t> (sizeof (std::complex<double>)) };
        pocketfft::r2c (shape, stride_in, stride_out, std::size_t { 1 }, pocketfft::FORWARD, windowed.data(),
                        spectra.data(), 1.0, 1);

        // Output rows count from first, not from frame 0 of the song, so a caller can pass a
        // buffer for just its block.
        double* target = out.data() + (group - first) * spectrum_bins;
        for (std::size_t i = 0; i < count * spectrum_bins; ++i)
            // 1 / sqrt(1024), exactly.
            target[i] = std::hypot (spectra[i].real(), spectra[i].imag()) * 0.03125;
    }
}

} // namespace velmora
