/*
 * Finds the drum hits of a song as peaks of band envelopes and returns them as five series of
 * times and strengths. compute_lanes settles the level gain and flux, fills one LaneContext with
 * the envelopes and the mix gate, and then picks each lane from it. Kick and bass go through
 * pick_lane, which adds the ring test; snare and hi-hat are picked and gated directly, and the
 * snare also has to beat the low band. The full-mix lane comes from the flux, on a finer frame
 * grid and without the gate.
 */
#include "worker/features/drum_lanes.h"

#include "core/numbers/reference_numbers.h"
#include "worker/features/lane_envelopes.h"
#include "worker/features/onset_features.h"
#include "worker/features/peak_picking.h"
#include "worker/features/spectra.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <stdexcept>

namespace velmora
{
namespace
{

constexpr double sample_rate_hz = 22050.0;
// Samples per frame: the envelopes run at 22050 / 256 = 86.13 frames a second, the flux at 22050 /
// 64 = 344.53. A frame index means nothing without its own hop.
constexpr std::uint64_t lane_hop = 256;
constexpr std::uint64_t flux_hop = 64;

double bin_count (double lo_hz, double hi_hz)
{
    return static_cast<double> (band_bins (lo_hz, hi_hz).count());
}

// Gives the largest whole number of frames strictly shorter than `seconds`, but at least 1. At
// 86.13 frames a second, 0.1 s is 8.61 frames, which gives 8. The 1e-9 keeps rounding noise just
// above a whole number from adding a frame: 5.0 gives 4.
std::uint64_t ring_gap (double rate, double seconds)
{
    const double frames = std::ceil (seconds * rate - 1e-9) - 1.0;
    return frames >= 1.0 ? static_cast<std::uint64_t> (frames) : 1;
}

/** The snare test: the crack band must stand out against the low band, per bin and, when both
    references are known, against their references. */
Peaks keep_snare_hits (const Peaks& peaks, const LaneContext& lanes)
{
    const LaneParams& params = lanes.params;
    const double crack_reference = envelope_reference (lanes.bands.snareCrack, lanes.rate, params, params.min_gap);
    const double low_reference = envelope_reference (lanes.bands.kickBand, lanes.rate, params, params.min_gap);
    const double crack_bins = bin_count (2000.0, 5000.0);
    const double low_bins = bin_count (30.0, 120.0);

    std::vector<bool> flags (peaks.frames.size());
    for (std::size_t p = 0; p < peaks.frames.size(); ++p)
    {
        const double crack = max3 (lanes.bands.snareCrack, peaks.frames[p]);
        const double low = max3 (lanes.bands.kickBand, peaks.frames[p]);
        // Dividing by the bin counts makes bands of different width comparable.
        bool stays = crack / crack_bins >= (low * params.snare_floor) / low_bins;
        // A reference of 0 cannot be divided by, so the per-bin test then decides alone.
        if (crack_reference > 0.0 && low_reference > 0.0)
            stays = stays && crack / crack_reference >= (low * params.snare_over_kick) / low_reference;
        flags[p] = stays;
    }
    return keep_peaks (peaks, flags);
}

} // namespace

Peaks MixGate::apply (const Peaks& peaks, std::span<const double> e, double divisor) const
{
    std::vector<bool> flags (peaks.frames.size());
    // With thr_mix 0.1, refAll 2.0 and divisor 4, a peak needs a max3 of at least 0.8.
    for (std::size_t p = 0; p < peaks.frames.size(); ++p)
        flags[p] = max3 (e, peaks.frames[p]) / divisor >= params.thr_mix * refAll;
    return keep_peaks (peaks, flags);
}

std::vector<bool> suppress_rings (const Peaks& peaks, std::span<const double> values, std::span<const double> midBand,
                                  std::uint64_t gap, double ring_factor)
{
    const std::size_t count = peaks.frames.size();
    std::vector<double> mid (count);
    for (std::size_t p = 0; p < count; ++p)
        mid[p] = max3 (midBand, peaks.frames[p]);

    std::vector<std::size_t> order (count);
    std::iota (order.begin(), order.end(), std::size_t { 0 });
    // Stronger peaks must be settled first, since a peak is judged only against those already
    // kept. The stable sort makes ties come out the same on each run.
    std::stable_sort (order.begin(), order.end(), [&] (std::size_t a, std::size_t b) { return values[a] > values[b]; });

    // The frames are unsigned, so the smaller is subtracted from the larger to avoid wrapping
    // round.
    const auto distance = [&] (std::size_t a, std::size_t b) {
        const std::uint64_t fa = peaks.frames[a];
        const std::uint64_t fb = peaks.frames[b];
        return fa > fb ? fa - fb : fb - fa;
    };

    std::vector<bool> kept (count, false);
    // Holds positions in the peak list, not frames. As p itself is not in it yet, upper_bound
    // gives the next kept peak after p and the entry before that the last kept one ahead of p.
    std::set<std::size_t> kept_positions;
    for (const std::size_t p : order)
    {
        bool near = false;
        double level = 0.0;
        const auto after = kept_positions.upper_bound (p);
        if (after != kept_positions.end() && distance (p, *after) <= gap)
        {
            near = true;
            level = mid[*after];
        }
        if (after != kept_positions.begin())
        {
            const std::size_t before = *std::prev (after);
            if (distance (p, before) <= gap)
            {
                level = near ? std::max (level, mid[before]) : mid[before];
                near = true;
            }
        }

        const double needed = level * ring_factor;
        // With level 2.0 and factor 1.5, a near peak needs a mid level of 3.0: 3.0 stays, 2.9
        // goes. An infinite factor makes `needed` infinite, or NaN when level is 0, so the finite
        // test drops every near peak.
        const bool keep = ! near || (std::isfinite (needed) && mid[p] > 0.0 && mid[p] >= needed);
        if (keep)
        {
            kept[p] = true;
            kept_positions.insert (p);
        }
    }
    return kept;
}

Peaks LaneContext::pick_lane (std::span<const double> e, double thr, double lo_hz, double hi_hz,
                              double ring_factor) const
{
    // Two distances are at work: min_gap for picking the peaks, min_gap_low for the ring test that
    // follows.
    Peaks peaks = pick_peaks (e, rate, params, thr, params.min_gap);
    if (! peaks.frames.empty())
    {
        std::vector<double> values (peaks.frames.size());
        for (std::size_t p = 0; p < values.size(); ++p)
            values[p] = e[peaks.frames[p]];
        const std::vector<bool> flags =
            suppress_rings (peaks, values, bands.midBand, ring_gap (rate, params.min_gap_low), ring_factor);
        peaks = keep_peaks (peaks, flags);
    }
    return gate.apply (peaks, e, bin_count (lo_hz, hi_hz));
}

LaneSeries peaks_to_series (const Peaks& peaks, std::uint64_t hop)
{
    LaneSeries series;
    series.t.reserve (peaks.frames.size());
    series.strength.reserve (peaks.frames.size());
    for (std::size_t p = 0; p < peaks.frames.size(); ++p)
    {
        // Multiplying by the hop puts both frame grids on one time base: frame 100 at hop 256 and
        // frame 400 at hop 64 both give 1.160998 s.
        series.t.push_back (round_decimals (static_cast<double> (peaks.frames[p]) * static_cast<double> (hop)
                                                / sample_rate_hz,
                                            6));
        series.strength.push_back (round_decimals (peaks.strengths[p], 4));
    }
    return series;
}

LaneSet compute_lanes (std::span<const float> signal, const LaneParams& params, const LevelGain& gain,
                       const LaneFlux& flux, unsigned threads)
{
    double level = gain.gain;
    std::span<const double> lane_flux = flux.values;
    // The flux is computed with the gain, so if either is unknown both are made anew and a given
    // one is ignored.
    std::vector<double> own_flux;
    if (! gain.known || ! flux.known)
    {
        level = song_level_gain (signal, threads);
        if (level > 0.0)
            own_flux = onset_features (signal, LevelGain { level, true }, threads).laneFlux;
        // The span points into own_flux, which must not change or go away while lane_flux is in
        // use. For a silent song it is empty.
        lane_flux = own_flux;
    }

    LaneContext lanes;
    lanes.params = params;
    lanes.bands = lane_bands (signal, level, threads);
    // The gate reads its own copy of the parameters, and both its fields must be set before the
    // first lane is picked.
    lanes.gate.params = params;
    lanes.gate.refAll = envelope_reference (lanes.bands.fullBand, lanes.rate, params, params.min_gap)
                        / bin_count (30.0, 11000.0);
    const LaneBands& bands = lanes.bands;

    const Peaks kick = lanes.pick_lane (bands.kickBand, params.thr_peak_kick, 30.0, 120.0, params.ring_attack);

    // Divisor 1 compares the snare envelope with refAll as it stands, without a bin count.
    Peaks snare = lanes.gate.apply (pick_peaks (bands.snare, lanes.rate, params, params.thr_peak_snare, params.min_gap),
                                    bands.snare, 1.0);
    if (! snare.frames.empty())
        snare = keep_snare_hits (snare, lanes);

    const Peaks hihat =
        lanes.gate.apply (pick_peaks (bands.hihatBand, lanes.rate, params, params.thr_peak_hihat, params.min_gap),
                          bands.hihatBand, bin_count (6000.0, 11025.0));

    // The infinite factor leaves no way back for a bass peak close to a stronger kept one,
    // whatever its mid-band level.
    const Peaks bass = lanes.pick_lane (bands.bassBand, params.thr_peak_bass, 30.0, 200.0,
                                        std::numeric_limits<double>::infinity());

    const Peaks all = pick_peaks (lane_flux, sample_rate_hz / static_cast<double> (flux_hop), params,
                                  params.thr_peak_all, params.min_gap);

    LaneSet set;
    set.kick = peaks_to_series (kick, lane_hop);
    set.snare = peaks_to_series (snare, lane_hop);
    set.hihat = peaks_to_series (hihat, lane_hop);
    set.bass = peaks_to_series (bass, lane_hop);
    set.all = peaks_to_series (all, flux_hop);

    // The lane flux is 0 for its first 4 frames, so a hit right at the start is seen only in
    // the full band.
    const Peaks start = pick_peaks (bands.fullBand, lanes.rate, params, params.thr_peak_all, params.min_gap);
    // Frame 0 or 1 is at most 0.01161 s into the song. The hit is added only when the flux lane is
    // empty or starts at min_gap seconds or later, so that one hit is not listed twice.
    if (! start.frames.empty() && start.frames.front() <= 1
        && (set.all.t.empty() || set.all.t.front() >= params.min_gap))
    {
        set.all.t.insert (set.all.t.begin(),
                          round_decimals (static_cast<double> (start.frames.front()) * static_cast<double> (lane_hop)
                                              / sample_rate_hz,
                                          6));
        set.all.strength.insert (set.all.strength.begin(), round_decimals (start.strengths.front(), 4));
    }
    return set;
}

} // namespace velmora
