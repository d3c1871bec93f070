#pragma once

// The peak picker shared by every drum-hit lane: local maxima that stand out against a
// reference level, a moving maximum and a local mean.

#include "core/lanes/lane_params.h"
#include "core/lanes/lane_records.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** One flag a frame: set where e[i] > 0, e[i] is greater than each of the w values before it
    and at least each of the w values after it (as far as they exist). A NaN is never marked. */
[[nodiscard]] std::vector<bool> local_maxima (std::span<const double> e, std::size_t w);

/** The level strengths are measured against: among the values at least ref_floor x the
    largest, the k-th largest with k = ceil(count x ref_share) limited to 1..ref_rank; 0 for no
    values. The values must not be NaN. */
[[nodiscard]] double reference_level (std::span<const double> values, const LaneParams& params);

/** reference_level of the envelope's local maxima, with the half-width pick_peaks uses for a
    rate in frames a second and a minimum gap in seconds; 0 for an empty envelope. */
[[nodiscard]] double envelope_reference (std::span<const double> e, double rate, const LaneParams& params,
                                         double min_gap);

/** For each frame the largest value within a frames of it; where the window is cut by an end
    of the envelope, a negative result is raised to 0. */
[[nodiscard]] std::vector<double> moving_max (std::span<const double> e, std::size_t a);

/** The peaks of an envelope at `rate` frames a second: local maxima (half-width from min_gap
    seconds) at least thr_abs x the reference level, thr x the moving maximum over peak_window
    seconds and thr_rel x the mean from pre_avg before to post_avg after. Strength is the value
    over the reference level, at most 1. */
[[nodiscard]] Peaks pick_peaks (std::span<const double> e, double rate, const LaneParams& params, double thr,
                                double min_gap);

/** The peaks whose flag is set (one flag a peak), in order. */
[[nodiscard]] Peaks keep_peaks (const Peaks& peaks, const std::vector<bool>& flags);

/** The largest of e[i - 1], e[i] and e[i + 1] that exist. i must be a frame of e. */
[[nodiscard]] double max3 (std::span<const double> e, std::uint64_t i) noexcept;

} // namespace velmora
