/*
 * Measures how strongly the spectrum grows over time and how loud the song is, as one flux value
 * per frame and one gain number. Both jobs pad the signal, cut its frames into blocks, and let
 * each block write only its own frames' entries of a shared result, so the blocks need no lock and
 * can run in any order. The paddings differ: the gain path puts zeros in front, the flux path
 * reflects samples there, so the padded signals are not interchangeable. A caller that wants the
 * lane flux must have the gain before it calls onset_features, because the gain acts inside the
 * logarithm.
 */
#include "worker/features/onset_features.h"

#include "worker/features/block_threads.h"
#include "worker/features/spectra.h"
#include "worker/prep/pairwise_sum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace velmora
{
namespace
{

constexpr std::size_t onset_hop = 64;
constexpr std::size_t lane_hop = 256;
// At hop 64 this lag is 256 samples, about 11.6 ms at 22050 Hz, the same distance as one lane_hop.
constexpr std::uint64_t onset_lag = 4;
// Frames whose flux one thread computes from one set of spectra. Each block also transforms
// the 4 frames before it, so the blocks are independent; with those a block is 256 frames, and
// each thread's working space stays near 4 MiB.
constexpr std::uint64_t onset_block = 252;
// Frames whose level one thread measures at a time.
constexpr std::uint64_t energy_block = 512;

/** One thread's working space for the onset curves. */
struct OnsetScratch
{
    FrameWorkspace transform;
    // Rows here hold all 513 bins, while rows of the two log buffers hold only the full band, so
    // the two kinds of row have different strides.
    std::vector<double> magnitudes;
    std::vector<double> logs;      // log1p(100 x m) over the full band, frame after frame
    std::vector<double> gain_logs; // log1p(100 x gain x m), only with a known gain
    std::vector<double> diff;
};

/** Positive growth from `before` to `now`, bin by bin; a NaN difference counts as none. */
void growth (const double* now, const double* before, std::size_t width, double* diff)
{
    for (std::size_t i = 0; i < width; ++i)
        diff[i] = positive_part (now[i] - before[i]);
}

// Division rounded up, so a partly filled last block still counts: 996 frames in blocks of 252
// give 1247 / 252 = 4 blocks. A count of 0 gives none.
std::uint64_t blocks_of (std::uint64_t count, std::uint64_t block) noexcept
{
    return (count + block - 1) / block;
}

} // namespace

std::vector<double> lane_pad (std::span<const float> x)
{
    const std::size_t n = x.size();
    // Must come before the reflection below, whose last index n - 1 - 512 would wrap for fewer
    // than 513 samples; at 513 it is exactly 0.
    require_front_end_length (n);

    // Built front to back, so that each value is written once.
    constexpr std::size_t edge = frame_length / 2;
    std::vector<double> out;
    out.reserve (n + frame_length);
    out.assign (edge, 0.0);
    out.insert (out.end(), x.begin(), x.end());
    for (std::size_t j = 1; j <= edge; ++j)
        out.push_back (x[n - 1 - j]);
    return out;
}

double level_gain (std::span<const double> padded, std::uint64_t frames, unsigned threads)
{
    // Testing frames > 0 first keeps frames - 1 from wrapping. For 513 samples song_level_gain
    // asks for 3 frames, the last ending at 2 x 256 + 1024 = 1536 of 1537 padded values.
    if (frames > 0 && (frames - 1) * lane_hop + frame_length > padded.size())
        throw std::logic_error ("level_gain: a frame reaches past the padded signal.");

    const auto& w = hann_window();
    std::array<double, frame_length> window_products {};
    for (std::size_t j = 0; j < frame_length; ++j)
        window_products[j] = w[j] * w[j];
    // Dividing by this sum turns a frame's energy into a weighted mean square: a constant signal c
    // gives c squared, whatever the window.
    const double window_energy = pairwise_sum (window_products.data(), frame_length, 1);

    std::vector<double> energies (frames);
    const auto measure = [&] (std::size_t block, unsigned) {
        const std::uint64_t first = block * energy_block;
        const std::uint64_t end = std::min (frames, first + energy_block);
        std::array<double, frame_length> products;
        for (std::uint64_t i = first; i < end; ++i)
        {
            const double* frame = padded.data() + i * lane_hop;
            for (std::size_t j = 0; j < frame_length; ++j)
            {
                const double v = frame[j] * w[j];
                products[j] = v * v;
            }
            // Indexed by the frame's absolute number, so no two blocks touch the same entry and
            // the sums below see the same order for any thread count.
            energies[i] = pairwise_sum (products.data(), frame_length, 1) / window_energy;
        }
    };
    vm_worker::for_each_block (blocks_of (frames, energy_block), vm_worker::front_end_threads (threads), measure);

    const double total = pairwise_sum (energies.data(), energies.size(), 1);
    // Written as a negation so that a NaN total returns 0 as well, and silence never reaches the
    // division by total.
    if (! (total > 0.0))
        return 0.0;

    std::vector<double> squares (frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        squares[i] = energies[i] * energies[i];
    // Loud frames dominate: energies 0.04 and 0 give sqrt(0.0016 / 0.04) = 0.2 and so a gain of
    // 0.95, the same as without the silent frame. A plain mean would let pauses lower the level.
    const double level = std::sqrt (pairwise_sum (squares.data(), squares.size(), 1) / total);
    // The squares of very small energies can underflow to 0 although their total is positive; the
    // gain is then 0 instead of infinity.
    return level > 0.0 ? 0.19 / level : 0.0;
}

double song_level_gain (std::span<const float> signal, unsigned threads)
{
    const std::vector<double> padded = lane_pad (signal);
    return level_gain (padded, signal.size() / lane_hop + 1, threads);
}

OnsetFeatures onset_features (std::span<const float> signal, const LevelGain& gain, unsigned threads)
{
    const std::vector<double> padded = reflect_pad (signal);
    const std::uint64_t frames = signal.size() / onset_hop + 1;
    const BinRange full = band_bins (30.0, 11000.0);
    const BinRange low = band_bins (30.0, 200.0);
    const std::size_t width = full.count();
    // onsetLow is summed from part of the full band's differences, so the low band must lie inside
    // the full one. Here 30..11000 Hz is bins 2 to 510 and 30..200 Hz is bins 2 to 9, which makes
    // the offset 0.
    const std::size_t low_offset = low.first - full.first;

    OnsetFeatures result;
    result.onset.assign (frames, 0.0f);
    result.onsetLow.assign (frames, 0.0f);
    if (gain.known)
        result.laneFlux.assign (frames, 0.0);
    // Keeps frames - onset_lag below from wrapping.
    if (frames <= onset_lag)
        return result;

    const std::uint64_t block_count = blocks_of (frames - onset_lag, onset_block);
    const unsigned workers = vm_worker::front_end_threads (threads);
    // One entry per worker that can be busy at once. The worker number indexes this vector, so two
    // blocks running together never share buffers.
    std::vector<OnsetScratch> scratch (static_cast<std::size_t> (std::min<std::uint64_t> (workers, block_count)));

    vm_worker::for_each_block (block_count, workers, [&] (std::size_t index, unsigned worker) {
        OnsetScratch& s = scratch[worker];
        const std::uint64_t block = onset_lag + index * onset_block;
        const std::uint64_t end = std::min (frames, block + onset_block);
        // The block's spectra start 4 frames before its first output. Block 1 writes frames 256 to
        // 507 and transforms 252 to 507, which is 256 rows.
        const std::uint64_t first = block - onset_lag;
        const auto count = static_cast<std::size_t> (end - first);
        s.magnitudes.resize (count * spectrum_bins);
        frame_magnitudes (padded, onset_hop, first, end, s.magnitudes, s.transform);

        s.logs.resize (count * width);
        if (gain.known)
            s.gain_logs.resize (count * width);
        s.diff.resize (width);
        for (std::size_t f = 0; f < count; ++f)
        {
            const double* m = s.magnitudes.data() + f * spectrum_bins + full.first;
            double* logs = s.logs.data() + f * width;
            for (std::size_t i = 0; i < width; ++i)
                logs[i] = std::log1p (m[i] * 100.0);
            if (gain.known)
            {
                double* gain_logs = s.gain_logs.data() + f * width;
                // The gain multiplies the magnitude before the logarithm, so these values cannot
                // be derived from logs and need their own pass.
                for (std::size_t i = 0; i < width; ++i)
                    gain_logs[i] = std::log1p ((gain.gain * m[i]) * 100.0);
            }
        }

        for (std::uint64_t t = block; t < end; ++t)
        {
            const std::size_t row = static_cast<std::size_t> (t - first) * width;
            const double* now = s.logs.data() + row;
            // t is at least first + 4, so the row 4 frames back is always inside this block's own
            // buffer.
            growth (now, now - onset_lag * width, width, s.diff.data());
            result.onset[t] = static_cast<float> (pairwise_sum (s.diff.data(), width, 1));
            result.onsetLow[t] = static_cast<float> (pairwise_sum (s.diff.data() + low_offset, low.count(), 1));
            if (gain.known)
            {
                const double* gain_now = s.gain_logs.data() + row;
                // Overwrites diff, which is possible only because both onset sums have already
                // been taken from it.
                growth (gain_now, gain_now - onset_lag * width, width, s.diff.data());
                result.laneFlux[t] = pairwise_sum (s.diff.data(), width, 1);
            }
        }
    });
    return result;
}

} // namespace velmora
