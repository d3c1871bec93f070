#pragma once

// The five drum-hit lanes (kick, snare, hi-hat, bass, full mix): peaks of the lane envelopes
// and of the lane flux, with a mix gate, a ring test and a snare test, as times and strengths.

#include "core/lanes/lane_params.h"
#include "core/lanes/lane_records.h"
#include "core/spectral/spectral_records.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** Drops peaks too quiet against the whole mix: a peak at frame i of envelope e stays when
    max3(e, i) / divisor (the band's bin count) is at least thr_mix x refAll. */
struct MixGate
{
    LaneParams params;
    /** The full band's per-bin reference: its envelope reference over its 509 bins. */
    double refAll = 0.0;

    /** The peaks that pass, in order. */
    [[nodiscard]] Peaks apply (const Peaks& peaks, std::span<const double> e, double divisor) const;
};

/** Flags the peaks that are not rings of a stronger neighbour. Peaks are visited from the
    strongest (the earlier of equal values first); one within `gap` frames of a kept peak stays
    only when its mid-band level (max3 of midBand) is above 0 and at least `ring_factor` times
    the larger level of those near kept peaks, and that product is finite. `values` holds the
    envelope at each peak. */
[[nodiscard]] std::vector<bool> suppress_rings (const Peaks& peaks, std::span<const double> values,
                                                std::span<const double> midBand, std::uint64_t gap,
                                                double ring_factor);

/** What every lane of one song shares: the envelopes' rate, the parameter set, the envelopes
    and the mix gate. */
struct LaneContext
{
    /** Frames a second of the envelopes (22050 / 256). */
    double rate = 22050.0 / 256.0;
    LaneParams params;
    LaneBands bands;
    MixGate gate;

    /** The peaks of one lane's envelope at threshold thr, without the rings of stronger peaks
        (within min_gap_low, by ring_factor), through the mix gate with the bin count of
        lo_hz..hi_hz as divisor. e must have as many frames as the envelopes in bands. */
    [[nodiscard]] Peaks pick_lane (std::span<const double> e, double thr, double lo_hz, double hi_hz,
                                   double ring_factor) const;
};

/** Peak frames at `hop` samples a frame as times (seconds at 22050 Hz, 6 decimals) and
    strengths (4 decimals). */
[[nodiscard]] LaneSeries peaks_to_series (const Peaks& peaks, std::uint64_t hop);

/** The five lanes of the signal at 22050 Hz. The level gain and the lane flux of the onset
    features are computed here unless both are given as known. A silent song gives five empty
    lanes. The envelopes (and the gain and flux computed here) use up to `threads` threads
    (0: one per processor core); the lanes do not depend on the count.
    @throws TooShortError below 513 samples. */
[[nodiscard]] LaneSet compute_lanes (std::span<const float> signal, const LaneParams& params,
                                     const LevelGain& gain, const LaneFlux& flux, unsigned threads = 0);

} // namespace velmora
