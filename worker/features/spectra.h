#pragma once

// The short-time spectra every front-end feature is made from: 1024-point frames of the
// 22050 Hz signal under a periodic Hann window, and the shared tables (bin frequencies, mel
// filterbank, window), built once per process and read-only afterwards.

#include <array>
#include <bit>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Samples in one analysis frame. */
inline constexpr std::size_t frame_length = 1024;
/** Bins of the magnitude spectrum of one frame. */
inline constexpr std::size_t spectrum_bins = 513;
/** Bands of the mel spectrogram. */
inline constexpr std::size_t mel_band_count = 128;

/** Centre frequency in Hz of each bin: k x 21.533203125, the last exactly 11025.0. */
[[nodiscard]] const std::array<double, spectrum_bins>& fft_bin_frequencies();

/** The mel filterbank, 513 x 128 weights between 0 and 1: row k (a bin), column m (a band) at
    k x 128 + m. Triangles between 130 mel points from 30 Hz to 11000 Hz, without area
    normalisation. */
[[nodiscard]] const std::vector<double>& mel_filterbank();

/** The periodic Hann window of 1024 points. */
[[nodiscard]] const std::array<double, frame_length>& hann_window();

/** An inclusive range of FFT bins. */
struct BinRange
{
    std::uint64_t first = 0; ///< lowest bin
    std::uint64_t last = 0;  ///< highest bin, included

    /** Number of bins in the range. */
    [[nodiscard]] std::uint64_t count() const noexcept { return last - first + 1; }
};

/** The bins whose centre frequency lies in [low_hz, high_hz].
    @throws std::invalid_argument "band_bins: no FFT bin lies in the band." when none does. */
[[nodiscard]] BinRange band_bins (double low_hz, double high_hz);

/** Throws TooShortError ("The audio has N samples at 22 050 Hz; at least 513 are needed (about
    23 ms).") unless there are at least 513 samples, the fewest a padded frame can reflect. */
void require_front_end_length (std::size_t sample_count);

/** The signal widened to doubles with 512 samples reflected at each end (the edge samples not
    repeated), n + 1024 values in all. @throws TooShortError below 513 samples. */
[[nodiscard]] std::vector<double> reflect_pad (std::span<const float> signal);

/** Working space of frame_magnitudes. A caller that transforms many blocks keeps one, so that
    it is allocated once rather than on every call; what it holds between calls means nothing. */
struct FrameWorkspace
{
    std::vector<double> windowed;
    std::vector<std::complex<double>> spectra;
};

/** Fills `out` with the 513 magnitudes (|X[k]| / 32) of each frame f in [first, end), frame
    after frame; frame f is the 1024 padded samples from f x hop, windowed.
    @throws std::logic_error when a frame reaches past the padded signal or `out` is too small. */
void frame_magnitudes (std::span<const double> padded, std::size_t hop, std::uint64_t first, std::uint64_t end,
                       std::span<double> out);

/** frame_magnitudes with the caller's working space, which grows as needed. */
void frame_magnitudes (std::span<const double> padded, std::size_t hop, std::uint64_t first, std::uint64_t end,
                       std::span<double> out, FrameWorkspace& workspace);

/** d when d > 0, else +0.0 (a NaN too): the growth the flux curves add up. Written with a bit
    mask so that it compiles without a branch; the signs of spectral differences are too
    unpredictable for one. */
[[nodiscard]] inline double positive_part (double d) noexcept
{
    const std::uint64_t keep = 0 - static_cast<std::uint64_t> (d > 0.0);
    return std::bit_cast<double> (std::bit_cast<std::uint64_t> (d) & keep);
}

} // namespace velmora
