#pragma once

// The singing model's input: 80 log mel filterbank energies per 10 ms of a 16000 Hz signal,
// computed as the Kaldi toolkit computes its filterbank features (25 ms frames, DC removal,
// pre-emphasis 0.97, the 0.85-power Hann window, a 512-point FFT, 80 triangular filters on the
// 1127 ln(1 + f / 700) mel scale from 20 to 8000 Hz, natural log with a floor). Everything is
// computed in 32-bit floats, except the FFT itself, in the order the model's own front end
// computes it, so that the model sees the values it was trained on.

#include <cstdint>
#include <span>
#include <vector>

namespace vm_worker
{

/** Filterbank bands a frame. */
inline constexpr std::size_t fbank_bands = 80;
/** Samples a frame: 25 ms at 16000 Hz. */
inline constexpr std::size_t fbank_frame_samples = 400;
/** Samples between frame starts: 10 ms, 100 frames a second. */
inline constexpr std::size_t fbank_hop_samples = 160;

/** One triangular mel filter over the power spectrum's bins. */
struct FbankFilter
{
    /** The first FFT bin with a weight. */
    std::int64_t first_bin = 0;
    /** One weight per bin from the first bin to the last one with a weight. */
    std::vector<float> weights;
};

/** The 80 filters, in order of rising frequency, over bins 0..255 of the 512-point FFT (the
    Nyquist bin is not used). Built once, thread-safely, on first use.
    @throws std::logic_error "fbank_filters: a mel filter covers no FFT bin." when a filter would
    have no bin (never with these constants; a guard). */
[[nodiscard]] const std::vector<FbankFilter>& fbank_filters();

/** Filterbank features of a signal. */
struct FbankFeatures
{
    /** Frames: (n - 400) / 160 + 1 for n >= 400 samples, else 0; frame t covers samples
        160 t .. 160 t + 399, none padded. */
    std::uint64_t frames = 0;
    /** frames x 80 values, frame after frame, each the natural log of a band's energy, at least
        ln(1.1920928955078125e-07). */
    std::vector<float> values;
};

/** The features of `signal`, 16000 Hz samples in the 16-bit range (whole numbers from -32768
    to 32767 as floats). Frames are transformed 256 at a time; the result does not depend on
    the grouping. */
[[nodiscard]] FbankFeatures fbank_features (std::span<const float> signal);

} // namespace vm_worker
