/*
 * Computes a log-compressed mel spectrogram with a frame every 441 samples, and condenses such a
 * spectrogram into coarser bands. mel_spectrogram pads the signal, then worker threads take blocks
 * of up to 256 frames, get their magnitudes and weigh them with a table built once and shared
 * read-only. mel_bands works on the same row layout, frame after frame, and averages groups of
 * four neighbouring bands.
 */
#include "worker/features/mel_spectrogram.h"

#include "worker/features/block_threads.h"
#include "worker/features/spectra.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora
{
namespace
{

constexpr std::size_t mel_hop = 441;
// Frames whose spectra one thread holds at once: 256 x 513 doubles, about 1 MiB.
constexpr std::uint64_t mel_block = 256;

/** One band's non-zero weights, in ascending bin order. */
struct BandWeights
{
    std::size_t first_bin = 0;
    std::vector<double> weights;
};

// Summing only the non-zero weights gives the same energy as the full sum: the other terms
// add +0.0 to a value that starts at +0.0.
std::vector<BandWeights> make_band_weights()
{
    // The bank is stored bin by bin: the weight of bin k in band m is at k x mel_band_count + m.
    const auto& bank = mel_filterbank();
    std::vector<BandWeights> bands (mel_band_count);
    for (std::size_t m = 0; m < mel_band_count; ++m)
    {
        std::size_t lo = spectrum_bins;
        std::size_t hi = 0;
        for (std::size_t k = 0; k < spectrum_bins; ++k)
            if (bank[k * mel_band_count + m] != 0.0)
            {
                lo = std::min (lo, k);
                hi = k + 1;
            }
        // A band without weights keeps an empty list, so its energy stays 0 and its output is
        // log1p(0) = 0.
        if (lo >= hi)
            continue;
        bands[m].first_bin = lo;
        // Copies the whole range, zeros inside it included, because the weights are matched to
        // bins by position alone.
        for (std::size_t k = lo; k < hi; ++k)
            bands[m].weights.push_back (bank[k * mel_band_count + m]);
    }
    return bands;
}

const std::vector<BandWeights>& band_weights()
{
    static const auto table = make_band_weights();
    return table;
}

} // namespace

MelSpectrogram mel_spectrogram (std::span<const float> signal, unsigned threads)
{
    const std::vector<double> padded = reflect_pad (signal);
    const std::uint64_t frames = signal.size() / mel_hop + 1;
    const auto& bands = band_weights();

    MelSpectrogram result;
    result.frames = frames;
    result.values.resize (frames * mel_band_count);

    // Rounds up so that a partial block counts: 257 frames make two blocks, the second holding one
    // frame.
    const std::uint64_t block_count = (frames + mel_block - 1) / mel_block;
    const unsigned workers = vm_worker::front_end_threads (threads);
    struct Scratch
    {
        FrameWorkspace transform;
        std::vector<double> magnitudes;
    };
    // One scratch per worker lets its buffers be reused from block to block. The indexing below
    // relies on worker numbers staying under the smaller of the worker and block counts.
    std::vector<Scratch> scratch (static_cast<std::size_t> (std::min<std::uint64_t> (workers, block_count)));
    vm_worker::for_each_block (block_count, workers, [&] (std::size_t index, unsigned worker) {
        const std::uint64_t block = index * mel_block;
        const std::uint64_t end = std::min (frames, block + mel_block);
        std::vector<double>& m_block = scratch[worker].magnitudes;
        m_block.resize (static_cast<std::size_t> (end - block) * spectrum_bins);
        frame_magnitudes (padded, mel_hop, block, end, m_block, scratch[worker].transform);

        for (std::uint64_t f = block; f < end; ++f)
        {
            const double* m = m_block.data() + (f - block) * spectrum_bins;
            // Each frame has its own row in the presized result, so threads write to separate
            // places and need no lock.
            float* out = result.values.data() + f * mel_band_count;
            for (std::size_t b = 0; b < mel_band_count; ++b)
            {
                const BandWeights& band = bands[b];
                double energy = 0.0;
                for (std::size_t i = 0; i < band.weights.size(); ++i)
                    energy = energy + m[band.first_bin + i] * band.weights[i];
                out[b] = static_cast<float> (std::log1p (energy * 1000.0));
            }
        }
    });
    return result;
}

MelBands mel_bands (std::span<const float> values, std::uint64_t frames)
{
    // Checks the remainder as well as the quotient, since 300 values would otherwise pass as 2
    // rows. Dividing also avoids a product of frames and 128 that could overflow.
    if (values.size() % mel_band_count != 0 || values.size() / mel_band_count != frames)
        throw std::invalid_argument ("The spectrogram has " + std::to_string (values.size()) + " values, not "
                                     + std::to_string (frames) + " rows of 128.");

    MelBands bands;
    bands.rows = frames;
    bands.values.resize (frames * bands.columns);
    for (std::uint64_t f = 0; f < frames; ++f)
    {
        const float* s = values.data() + f * mel_band_count;
        float* out = bands.values.data() + f * bands.columns;
        for (std::size_t b = 0; b < bands.columns; ++b)
        {
            // Starting from the double 0.0 makes every addition a double one, with a single
            // rounding to float at the end. Column 1 averages bands 4 to 7.
            const double sum = (((0.0 + s[4 * b]) + s[4 * b + 1]) + s[4 * b + 2]) + s[4 * b + 3];
            out[b] = static_cast<float> (sum * 0.25);
        }
    }
    return bands;
}

} // namespace velmora
