#include "core/structure/structure_features.h"

#include "core/audio/measured_rate.h"
#include "core/structure/mel_bands.h"
#include "core/threads/shared_work.h"
#include "core/threads/usable_processors.h"

#include <gemmi/third_party/pocketfft_hdronly.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora
{
namespace
{

// Frames transformed by one pocketfft call; bounds the memory at 64 x N doubles and their
// 64 x (N/2 + 1) spectra whatever the song's length.
constexpr std::size_t fft_block = 64;
// Up to four threads, each with at least this many blocks (about 100 s at 10 frames a second).
constexpr std::size_t max_threads = 4;
constexpr std::size_t min_blocks_per_thread = 16;
constexpr double frames_per_second = 10.0;
// The transform covers at least 150 ms, from 256 points up.
constexpr std::size_t smallest_transform = 256;
constexpr double transform_seconds = 0.15;
constexpr std::size_t pitch_classes = 12;
constexpr double chroma_low_hz = 100.0;
constexpr double chroma_high_hz = 5000.0;
constexpr double power_floor = 1e-6;
constexpr double mel_gain = 1000.0;

struct Layout
{
    std::size_t hop = 0;
    std::size_t size = 0; ///< N
    std::size_t bins = 0; ///< N / 2 + 1
};

Layout layout_for (double rate)
{
    Layout layout;
    layout.hop = std::max<std::size_t> (1, static_cast<std::size_t> (std::llround (rate / frames_per_second)));
    layout.size = smallest_transform;
    while (transform_seconds * rate > static_cast<double> (layout.size))
        layout.size *= 2;
    layout.bins = layout.size / 2 + 1;
    return layout;
}

/** Interleaved samples read as their mono mix, one sample frame at a time, so that a long song
    is never held a second time as a whole. */
struct MonoView
{
    std::span<const float> samples;
    std::size_t channels = 1;
    std::size_t frames = 0;

    [[nodiscard]] double operator[] (std::size_t i) const noexcept
    {
        double sum = 0.0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += static_cast<double> (samples[i * channels + c]);
        return sum / static_cast<double> (channels);
    }
};

std::vector<double> hann_window (std::size_t size)
{
    std::vector<double> w (size);
    for (std::size_t i = 0; i < size; ++i)
        w[i] = 0.5 - 0.5 * std::cos (2.0 * std::numbers::pi * static_cast<double> (i) / static_cast<double> (size));
    return w;
}

/** The pitch class of every bin, or -1 for a bin outside the chroma band (bin 0 always). */
std::vector<int> bin_classes (const Layout& layout, double rate)
{
    std::vector<int> classes (layout.bins, -1);
    const double top = std::min (rate / 2.0, chroma_high_hz);
    for (std::size_t k = 1; k < layout.bins; ++k)
    {
        const double f = static_cast<double> (k) * rate / static_cast<double> (layout.size);
        if (f < chroma_low_hz || f > top)
            continue;
        const long p = std::lround (12.0 * std::log2 (f / 440.0) + 69.0);
        classes[k] = static_cast<int> (((p % 12) + 12) % 12);
    }
    return classes;
}

/** |z| without an overflow or underflow in the squares: the plain square root where the parts
    are well inside the range of a double (every spectrum of audio samples), hypot elsewhere. */
double magnitude_of (std::complex<double> z) noexcept
{
    constexpr double small = 1e-150;
    constexpr double large = 1e150;
    const double a = std::abs (z.real());
    const double b = std::abs (z.imag());
    const double top = std::max (a, b);
    if (top < large && (top > small || top == 0.0))
        return std::sqrt (a * a + b * b);
    return std::hypot (a, b);
}

/** Fills block with the windowed frames first ... first + count - 1, padded with silence. */
void window_frames (const MonoView& mono, const std::vector<double>& window, const Layout& layout,
                    std::uint64_t first, std::size_t count, std::vector<double>& block)
{
    const auto n = static_cast<std::int64_t> (mono.frames);
    const auto size = static_cast<std::int64_t> (layout.size);
    for (std::size_t g = 0; g < count; ++g)
    {
        const auto start = static_cast<std::int64_t> ((first + g) * layout.hop) - size / 2;
        double* out = block.data() + g * layout.size;
        // Samples i in [from, to) lie inside the song; the rest is silence.
        const std::int64_t from = std::clamp<std::int64_t> (-start, 0, size);
        const std::int64_t to = std::clamp<std::int64_t> (n - start, from, size);
        std::fill (out, out + from, 0.0);
        for (std::int64_t i = from; i < to; ++i)
            out[i] = mono[static_cast<std::size_t> (start + i)] * window[static_cast<std::size_t> (i)];
        std::fill (out + to, out + size, 0.0);
    }
}

/** What every frame's features are made from. */
struct Frames
{
    const MonoView& mono;
    const std::vector<double>& window;
    const std::vector<int>& classes;
    const std::vector<MelFilter>& filters;
    const std::vector<double>& cepstrum;
    const Layout& layout;
    std::size_t used_bins = 0;
};

/** Appends the features of frames first ... end - 1 to out. */
void add_frames (const Frames& f, std::uint64_t first_frame, std::uint64_t end_frame, StructureFeatures& out)
{
    const Layout& layout = f.layout;
    const auto frame_count = static_cast<std::size_t> (end_frame - first_frame);
    if (frame_count == 0)
        return;
    out.mfcc.reserve (frame_count * cepstral_count);
    out.chroma.reserve (frame_count * pitch_classes);
    out.loudness.reserve (frame_count);
    out.brightness.reserve (frame_count);

    const std::size_t block_frames = std::min (fft_block, frame_count);
    std::vector<double> block (block_frames * layout.size);
    std::vector<std::complex<double>> spectra (block_frames * layout.bins);
    std::vector<double> magnitude (f.used_bins);
    std::vector<double> log_mel (mel_band_total);
    const double magnitude_scale = 32.0 / static_cast<double> (layout.size);

    for (std::uint64_t first = first_frame; first < end_frame; first += fft_block)
    {
        const auto count = static_cast<std::size_t> (std::min<std::uint64_t> (fft_block, end_frame - first));
        window_frames (f.mono, f.window, layout, first, count, block);

        // One thread: pocketfft's pool is never started here. Each row of the batch is
        // transformed on its own, so the block size changes no value.
        const pocketfft::shape_t shape { count, layout.size };
        const pocketfft::stride_t stride_in { static_cast<std::ptrdiff_t> (layout.size * sizeof (double)),
                                              static_cast<std::ptrdiff_t> (sizeof (double)) };
        const pocketfft::stride_t stride_out { static_cast<std::ptrdiff_t> (layout.bins * sizeof (std::complex<double>)),
                                               static_cast<std::ptrdiff_t> (sizeof (std::complex<double>)) };
        pocketfft::r2c (shape, stride_in, stride_out, std::size_t { 1 }, pocketfft::FORWARD, block.data(),
                        spectra.data(), 1.0, 1);

        for (std::size_t g = 0; g < count; ++g)
        {
            const std::complex<double>* spectrum = spectra.data() + g * layout.bins;
            for (std::size_t k = 0; k < f.used_bins; ++k)
                magnitude[k] = magnitude_of (spectrum[k]) * magnitude_scale;

            std::array<double, pitch_classes> class_power {};
            double power = 0.0;
            for (std::size_t k = 1; k < f.used_bins; ++k)
                if (f.classes[k] >= 0)
                {
                    const double p = magnitude[k] * magnitude[k];
                    class_power[static_cast<std::size_t> (f.classes[k])] += p;
                    power += p;
                }

            for (std::size_t j = 0; j < mel_band_total; ++j)
            {
                const MelFilter& filter = f.filters[j];
                double sum = 0.0;
                for (std::size_t i = 0; i < filter.weights.size(); ++i)
                    sum += filter.weights[i] * magnitude[filter.first_bin + i];
                log_mel[j] = std::log1p (mel_gain * sum);
            }

            add_frame_summary (out, log_mel, f.cepstrum);
            for (const double p : class_power)
                out.chroma.push_back (static_cast<float> (p / (power + power_floor)));
        }
    }
}

} // namespace

StructureFeatures structure_features (std::span<const float> samples, int channels, double sample_rate_hz)
{
    constexpr double highest_rate = std::numeric_limits<std::uint32_t>::max();
    if (channels <= 0 || ! (sample_rate_hz > 0.0) || ! (sample_rate_hz <= highest_rate))
        throw std::invalid_argument ("structure_features: the audio has no channels or no sample rate.");
    if (! is_measured_rate (sample_rate_hz))
        throw std::invalid_argument (unmeasured_rate_sentence ("The audio", sample_rate_hz));

    StructureFeatures features;
    const auto channel_count = static_cast<std::size_t> (channels);
    const std::size_t n = samples.size() / channel_count;
    if (n == 0)
        return features;

    const MonoView mono { samples, channel_count, n };
    const Layout layout = layout_for (sample_rate_hz);
    features.rate = sample_rate_hz / static_cast<double> (layout.hop);
    features.frames = n / layout.hop + 1;

    const std::vector<double> window = hann_window (layout.size);
    const std::vector<int> classes = bin_classes (layout, sample_rate_hz);
    const std::vector<MelFilter> filters = mel_filterbank (layout.size, sample_rate_hz);
    const std::vector<double> cepstrum = cepstrum_matrix (mel_band_total);

    // Only the bins some filter or pitch class reads need a magnitude.
    std::size_t used_bins = 0;
    for (std::size_t k = 0; k < layout.bins; ++k)
        if (classes[k] >= 0)
            used_bins = k + 1;
    for (const MelFilter& filter : filters)
        if (! filter.weights.empty())
            used_bins = std::max (used_bins, filter.first_bin + filter.weights.size());

    const Frames frames { mono, window, classes, filters, cepstrum, layout, used_bins };
    const auto frame_count = static_cast<std::size_t> (features.frames);
    // The frames are independent, so a long song is shared out in whole blocks between a few
    // threads, each filling lists of its own that are joined in order: every value is the one
    // of a single pass.
    const std::size_t blocks = (frame_count + fft_block - 1) / fft_block;
    const std::size_t parts = std::clamp<std::size_t> (std::min<std::size_t> (usable_processor_count(), max_threads), 1,
                                                       std::max<std::size_t> (1, blocks / min_blocks_per_thread));
    std::vector<StructureFeatures> pieces (parts);
    share_work (parts, static_cast<unsigned> (parts), [&] (std::size_t part) {
        const std::uint64_t first = part * blocks / parts * fft_block;
        const std::uint64_t end = std::min<std::uint64_t> ((part + 1) * blocks / parts * fft_block, features.frames);
        add_frames (frames, first, end, pieces[part]);
    });
    features.mfcc.reserve (frame_count * cepstral_count);
    features.chroma.reserve (frame_count * pitch_classes);
    features.loudness.reserve (frame_count);
    features.brightness.reserve (frame_count);
    for (const StructureFeatures& piece : pieces)
    {
        features.mfcc.insert (features.mfcc.end(), piece.mfcc.begin(), piece.mfcc.end());
        features.chroma.insert (features.chroma.end(), piece.chroma.begin(), piece.chroma.end());
        features.loudness.insert (features.loudness.end(), piece.loudness.begin(), piece.loudness.end());
        features.brightness.insert (features.brightness.end(), piece.brightness.begin(), piece.brightness.end());
    }
    return features;
}

} // namespace velmora
