#include "worker/features/lane_envelopes.h"

#include "worker/features/block_threads.h"
#include "worker/features/onset_features.h"
#include "worker/features/spectra.h"
#include "worker/prep/pairwise_sum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velmora
{
namespace
{

constexpr std::size_t lane_hop = 256;
constexpr std::uint64_t coarse_step = 4;   // fine frames per coarse frame of the time median
constexpr std::int64_t median_reach = 4;   // the medians span +-4 frames or bins
// Frames one thread splits and measures at a time, a multiple of the coarse step so that every
// block starts on a coarse frame; it bounds memory and shares the work among the threads.
constexpr std::uint64_t lane_block = 256;
// Frames whose double-precision magnitudes are held before they are scaled to floats.
constexpr std::uint64_t magnitude_group = 64;

// Four floats processed as one value: the median loops below run over 513 bins a frame and
// the compiler does not vectorise their compare-exchanges by itself.
using FourFloats = float __attribute__ ((vector_size (16)));

/** Puts the smaller value in a and the larger in b (lane by lane for FourFloats). */
template <typename T>
[[gnu::always_inline]] inline void sort_pair (T& a, T& b) noexcept
{
    const T lo = b < a ? b : a;
    const T hi = a < b ? b : a;
    a = lo;
    b = hi;
}

/** A 19-exchange selection network; p[4] ends as the fifth smallest of the nine. */
template <typename T>
[[gnu::always_inline]] inline T median_network (T (&p)[9]) noexcept
{
    sort_pair (p[1], p[2]); sort_pair (p[4], p[5]); sort_pair (p[7], p[8]);
    sort_pair (p[0], p[1]); sort_pair (p[3], p[4]); sort_pair (p[6], p[7]);
    sort_pair (p[1], p[2]); sort_pair (p[4], p[5]); sort_pair (p[7], p[8]);
    sort_pair (p[0], p[3]); sort_pair (p[5], p[8]); sort_pair (p[4], p[7]);
    sort_pair (p[3], p[6]); sort_pair (p[1], p[4]); sort_pair (p[2], p[5]);
    sort_pair (p[4], p[7]); sort_pair (p[4], p[2]); sort_pair (p[6], p[4]);
    sort_pair (p[4], p[2]);
    return p[4];
}

/** out[k] = the median of rows[0][k] .. rows[8][k], for k < n. */
void median_rows (const std::array<const float*, 9>& rows, float* out, std::size_t n) noexcept
{
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
    {
        FourFloats p[9];
        for (std::size_t j = 0; j < 9; ++j)
            std::memcpy (&p[j], rows[j] + k, sizeof (FourFloats));
        const FourFloats median = median_network (p);
        std::memcpy (out + k, &median, sizeof (FourFloats));
    }
    for (; k < n; ++k)
    {
        float p[9];
        for (std::size_t j = 0; j < 9; ++j)
            p[j] = rows[j][k];
        out[k] = median_network (p);
    }
}

/** Positive growth of log1p(100 x X) against the previous frame, per bin, for one band. */
class BandFlux
{
public:
    BandFlux (BinRange bins) : bins_ (bins), previous_ (bins.count(), 0.0), diff_ (bins.count()) {}

    /** Takes this frame's spectrum as the previous one without measuring its growth: a block
        that does not start at frame 0 begins from the frame before it. */
    void seed (const float* spectrum)
    {
        for (std::size_t i = 0; i < previous_.size(); ++i)
            previous_[i] = log_value (spectrum[bins_.first + i]);
    }

    /** The growth of this frame's spectrum, bin by bin; kept until the next call. */
    const std::vector<double>& step (const float* spectrum)
    {
        for (std::size_t i = 0; i < previous_.size(); ++i)
        {
            const double v = log_value (spectrum[bins_.first + i]);
            diff_[i] = positive_part (v - previous_[i]);
            previous_[i] = v;
        }
        return diff_;
    }

    /** The sum of the last growth over the band's bins. */
    [[nodiscard]] double total() const noexcept { return pairwise_sum (diff_.data(), diff_.size(), 1); }

private:
    static double log_value (float x) noexcept { return std::log1p (static_cast<double> (x) * 100.0); }

    BinRange bins_;
    std::vector<double> previous_;
    std::vector<double> diff_;
};

} // namespace

float median_of_9 (std::array<float, 9> values) noexcept
{
    float p[9];
    std::copy (values.begin(), values.end(), p);
    return median_network (p);
}

SpectraBlock split_harmonic_percussive (std::span<const double> padded, double gain, std::uint64_t first,
                                        std::uint64_t end, std::uint64_t total_frames)
{
    if (first % coarse_step != 0 || end > total_frames || first > end)
        throw std::logic_error ("split_harmonic_percussive: the block is not inside the signal.");

    SpectraBlock block;
    const auto frames = static_cast<std::size_t> (end - first);
    block.magnitudes.resize (frames * spectrum_bins);
    block.percussive.resize (frames * spectrum_bins);
    block.harmonic.resize (frames * spectrum_bins);
    if (frames == 0)
        return block;

    // Coarse frame c is fine frame 4c; the last one, C, stands in for every coarse index past it.
    const auto last_coarse = static_cast<std::int64_t> ((total_frames - 1) / coarse_step);
    const auto first_needed = static_cast<std::int64_t> (first / coarse_step);
    const std::int64_t last_needed = std::min (static_cast<std::int64_t> ((end - 1) / coarse_step) + 1, last_coarse);
    const std::int64_t lowest_coarse = std::max<std::int64_t> (0, first_needed - median_reach);
    const std::int64_t highest_coarse = std::min (last_coarse, last_needed + median_reach);

    // Magnitudes of one contiguous run of fine frames holding the block and those coarse frames.
    const std::uint64_t lo = static_cast<std::uint64_t> (lowest_coarse) * coarse_step;
    const std::uint64_t hi = std::max (end, static_cast<std::uint64_t> (highest_coarse) * coarse_step + 1);
    std::vector<float> m ((hi - lo) * spectrum_bins);
    std::vector<double> raw (static_cast<std::size_t> (std::min<std::uint64_t> (hi - lo, magnitude_group)) * spectrum_bins);
    FrameWorkspace transform;
    for (std::uint64_t group = lo; group < hi; group += magnitude_group)
    {
        const std::uint64_t group_end = std::min (hi, group + magnitude_group);
        frame_magnitudes (padded, lane_hop, group, group_end, raw, transform);
        float* target = m.data() + (group - lo) * spectrum_bins;
        for (std::size_t i = 0; i < (group_end - group) * spectrum_bins; ++i)
            target[i] = static_cast<float> (gain * raw[i]);
    }

    const std::vector<float> silence (spectrum_bins, 0.0f);
    const auto coarse_spectrum = [&] (std::int64_t c) -> const float* {
        if (c < 0)
            return silence.data();
        const auto fine = static_cast<std::uint64_t> (std::min (c, last_coarse)) * coarse_step;
        return m.data() + (fine - lo) * spectrum_bins;
    };

    // Time medians of the coarse frames the block interpolates between.
    const auto coarse_count = static_cast<std::size_t> (last_needed - first_needed + 1);
    std::vector<float> time_median (coarse_count * spectrum_bins);
    for (std::size_t ci = 0; ci < coarse_count; ++ci)
    {
        const std::int64_t c = first_needed + static_cast<std::int64_t> (ci);
        std::array<const float*, 9> rows {};
        for (std::int64_t j = 0; j < 9; ++j)
            rows[static_cast<std::size_t> (j)] = coarse_spectrum (c - median_reach + j);
        median_rows (rows, time_median.data() + ci * spectrum_bins, spectrum_bins);
    }

    // One frame's magnitudes with the edge bins repeated four times on each side, for the
    // median over frequency.
    std::vector<float> extended (spectrum_bins + 2 * median_reach);
    std::array<const float*, 9> shifted {};
    for (std::size_t j = 0; j < 9; ++j)
        shifted[j] = extended.data() + j;
    std::vector<float> frequency_median (spectrum_bins);

    for (std::uint64_t t = first; t < end; ++t)
    {
        const float* mt = m.data() + (t - lo) * spectrum_bins;
        const auto coarse = static_cast<std::int64_t> (t / coarse_step);
        const float f = static_cast<float> (static_cast<double> (t % coarse_step) * 0.25);
        const float* h_here = time_median.data() + static_cast<std::size_t> (coarse - first_needed) * spectrum_bins;
        const float* h_next = time_median.data()
                              + static_cast<std::size_t> (std::min (coarse + 1, last_coarse) - first_needed) * spectrum_bins;

        std::fill_n (extended.begin(), median_reach, mt[0]);
        std::copy_n (mt, spectrum_bins, extended.begin() + median_reach);
        std::fill_n (extended.end() - median_reach, median_reach, mt[spectrum_bins - 1]);
        median_rows (shifted, frequency_median.data(), spectrum_bins);

        const std::size_t row = static_cast<std::size_t> (t - first) * spectrum_bins;
        float* out_m = block.magnitudes.data() + row;
        float* out_p = block.percussive.data() + row;
        float* out_r = block.harmonic.data() + row;
        const float* d = frequency_median.data();
        for (std::size_t k = 0; k < spectrum_bins; ++k)
        {
            const float ahead = f * h_next[k];
            const float here = (1.0f - f) * h_here[k];
            const float h = ahead + here;
            const float hh = h * h;
            const float dd = d[k] * d[k];
            const float den = hh + dd;
            const float mask = den > 0.0f ? dd / den : 0.5f;
            const float p = mask * mt[k];
            out_m[k] = mt[k];
            out_p[k] = p;
            out_r[k] = mt[k] - p;
        }
    }
    return block;
}

LaneBands lane_bands (std::span<const float> signal, double gain, unsigned threads)
{
    const std::vector<double> padded = lane_pad (signal);
    const std::uint64_t frames = signal.size() / lane_hop + 1;

    LaneBands bands;
    for (auto* band : { &bands.kickBand, &bands.snareBody, &bands.snareCrack, &bands.hihatBand, &bands.bassBand,
                        &bands.fullBand, &bands.midBand, &bands.snare })
        band->assign (frames, 0.0);
    if (! (gain > 0.0))
        return bands;

    const BinRange kick_bins = band_bins (30.0, 120.0);
    const BinRange body_bins = band_bins (150.0, 250.0);
    const BinRange crack_bins = band_bins (2000.0, 5000.0);
    const BinRange hihat_bins = band_bins (6000.0, 11025.0);
    const BinRange bass_bins = band_bins (30.0, 200.0);
    const BinRange full_bins = band_bins (30.0, 11000.0);
    const BinRange mid_bins = band_bins (200.0, 6000.0);
    // The mid band reads the same spectrum as the full band over a subset of its bins, so its
    // growth is the full band's growth over those bins.
    const std::size_t mid_offset = mid_bins.first - full_bins.first;
    const auto body_count = static_cast<double> (body_bins.count());
    const auto crack_count = static_cast<double> (crack_bins.count());

    const auto measure_block = [&] (std::size_t index, unsigned) {
        const std::uint64_t first = index * lane_block;
        const std::uint64_t end = std::min (frames, first + lane_block);
        // A later block also splits the coarse step before it, whose last frame gives the
        // previous values the growth of its first frame is measured against.
        const std::uint64_t from = first == 0 ? 0 : first - coarse_step;
        const SpectraBlock block = split_harmonic_percussive (padded, gain, from, end, frames);

        BandFlux kick (kick_bins);
        BandFlux body (body_bins);
        BandFlux crack (crack_bins);
        BandFlux hihat (hihat_bins);
        BandFlux bass (bass_bins);
        BandFlux full (full_bins);
        if (first > 0)
        {
            const std::size_t row = static_cast<std::size_t> (first - 1 - from) * spectrum_bins;
            const float* p = block.percussive.data() + row;
            kick.seed (p);
            body.seed (p);
            crack.seed (p);
            hihat.seed (p);
            bass.seed (block.harmonic.data() + row);
            full.seed (block.magnitudes.data() + row);
        }

        for (std::uint64_t t = first; t < end; ++t)
        {
            const std::size_t row = static_cast<std::size_t> (t - from) * spectrum_bins;
            const float* p = block.percussive.data() + row;

            kick.step (p);
            bands.kickBand[t] = kick.total();
            body.step (p);
            bands.snareBody[t] = body.total();
            crack.step (p);
            bands.snareCrack[t] = crack.total();
            hihat.step (p);
            bands.hihatBand[t] = hihat.total();
            bass.step (block.harmonic.data() + row);
            bands.bassBand[t] = bass.total();
            const std::vector<double>& growth = full.step (block.magnitudes.data() + row);
            bands.fullBand[t] = full.total();
            bands.midBand[t] = pairwise_sum (growth.data() + mid_offset, mid_bins.count(), 1);

            bands.snare[t] = std::sqrt ((bands.snareBody[t] / body_count) * (bands.snareCrack[t] / crack_count));
        }
    };
    vm_worker::for_each_block ((frames + lane_block - 1) / lane_block, vm_worker::front_end_threads (threads),
                               measure_block);
    return bands;
}

} // namespace velmora
