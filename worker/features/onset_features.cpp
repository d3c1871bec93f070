#include "worker/features/onset_features.h"

#include "worker/features/spectra.h"
#include "worker/prep/pairwise_sum.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace velmora
{
namespace
{

constexpr std::size_t onset_hop = 64;
constexpr std::size_t lane_hop = 256;
constexpr std::uint64_t onset_lag = 4;
// Frames whose flux is computed from one set of spectra; each block also computes the
// 4 frames before it, so the blocks are independent.
constexpr std::uint64_t onset_block = 1024;

/** log1p(scale x m) for the bins of `bins` of each frame, frame after frame. */
void log_spectra (const std::vector<double>& magnitudes, std::size_t frames, BinRange bins, double gain,
                  bool scaled, std::vector<double>& out)
{
    const std::size_t width = bins.count();
    out.resize (frames * width);
    for (std::size_t f = 0; f < frames; ++f)
    {
        const double* m = magnitudes.data() + f * spectrum_bins + bins.first;
        double* s = out.data() + f * width;
        if (scaled)
            for (std::size_t i = 0; i < width; ++i)
                s[i] = std::log1p ((gain * m[i]) * 100.0);
        else
            for (std::size_t i = 0; i < width; ++i)
                s[i] = std::log1p (m[i] * 100.0);
    }
}

/** Positive growth from `before` to `now`, bin by bin; a NaN difference counts as none. */
void growth (const double* now, const double* before, std::size_t width, double* diff)
{
    for (std::size_t i = 0; i < width; ++i)
        diff[i] = positive_part (now[i] - before[i]);
}

} // namespace

std::vector<double> lane_pad (std::span<const float> x)
{
    const std::size_t n = x.size();
    require_front_end_length (n);

    constexpr std::size_t edge = frame_length / 2;
    std::vector<double> out (n + frame_length, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        out[edge + i] = x[i];
    for (std::size_t j = 1; j <= edge; ++j)
        out[edge - 1 + n + j] = x[n - 1 - j];
    return out;
}

double level_gain (std::span<const double> padded, std::uint64_t frames)
{
    if (frames > 0 && (frames - 1) * lane_hop + frame_length > padded.size())
        throw std::logic_error ("level_gain: a frame reaches past the padded signal.");

    const auto& w = hann_window();
    std::array<double, frame_length> products {};
    for (std::size_t j = 0; j < frame_length; ++j)
        products[j] = w[j] * w[j];
    const double window_energy = pairwise_sum (products.data(), frame_length, 1);

    std::vector<double> energies (frames);
    for (std::uint64_t i = 0; i < frames; ++i)
    {
        const double* frame = padded.data() + i * lane_hop;
        for (std::size_t j = 0; j < frame_length; ++j)
        {
            const double v = frame[j] * w[j];
            products[j] = v * v;
        }
        energies[i] = pairwise_sum (products.data(), frame_length, 1) / window_energy;
    }

    const double total = pairwise_sum (energies.data(), energies.size(), 1);
    if (! (total > 0.0))
        return 0.0;

    std::vector<double> squares (frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        squares[i] = energies[i] * energies[i];
    const double level = std::sqrt (pairwise_sum (squares.data(), squares.size(), 1) / total);
    return level > 0.0 ? 0.19 / level : 0.0;
}

double song_level_gain (std::span<const float> signal)
{
    const std::vector<double> padded = lane_pad (signal);
    return level_gain (padded, signal.size() / lane_hop + 1);
}

OnsetFeatures onset_features (std::span<const float> signal, const LevelGain& gain)
{
    const std::vector<double> padded = reflect_pad (signal);
    const std::uint64_t frames = signal.size() / onset_hop + 1;
    const BinRange full = band_bins (30.0, 11000.0);
    const BinRange low = band_bins (30.0, 200.0);
    const std::size_t width = full.count();
    const std::size_t low_offset = low.first - full.first;

    OnsetFeatures result;
    result.onset.assign (frames, 0.0f);
    result.onsetLow.assign (frames, 0.0f);
    if (gain.known)
        result.laneFlux.assign (frames, 0.0);

    std::vector<double> magnitudes;
    std::vector<double> logs;
    std::vector<double> diff (width);
    for (std::uint64_t block = onset_lag; block < frames; block += onset_block)
    {
        const std::uint64_t end = std::min (frames, block + onset_block);
        const std::uint64_t first = block - onset_lag;
        const auto count = static_cast<std::size_t> (end - first);
        magnitudes.resize (count * spectrum_bins);
        frame_magnitudes (padded, onset_hop, first, end, magnitudes);

        log_spectra (magnitudes, count, full, 0.0, false, logs);
        for (std::uint64_t t = block; t < end; ++t)
        {
            const double* now = logs.data() + (t - first) * width;
            growth (now, now - onset_lag * width, width, diff.data());
            result.onset[t] = static_cast<float> (pairwise_sum (diff.data(), width, 1));
            result.onsetLow[t] = static_cast<float> (pairwise_sum (diff.data() + low_offset, low.count(), 1));
        }

        if (! gain.known)
            continue;
        log_spectra (magnitudes, count, full, gain.gain, true, logs);
        for (std::uint64_t t = block; t < end; ++t)
        {
            const double* now = logs.data() + (t - first) * width;
            growth (now, now - onset_lag * width, width, diff.data());
            result.laneFlux[t] = pairwise_sum (diff.data(), width, 1);
        }
    }
    return result;
}

} // namespace velmora
