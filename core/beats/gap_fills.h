#pragma once

// Gap fills: beats the evidence missed inside a steady stretch, placed between anchors.

#include "core/beats/beat_peaks.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora
{

/** The anchors fills are placed between: the times of the peaks whose PB reaches p_strong,
    and every pin, ascending. */
[[nodiscard]] std::vector<double> fill_anchors (std::span<const BeatPeak> peaks, std::span<const double> pins,
                                                const DecoderParams& params);

/** The median of the intervals (seconds) that lie from I_min - 1e-9 to I_max + 1e-9, when at
    least two do; nothing otherwise. */
[[nodiscard]] std::optional<double> local_period (std::span<const double> intervals, const DecoderParams& params);

/** The gap fills, interval by interval between consecutive anchors: an interval of u local
    periods (2 <= u <= K_fill1, or K_fill2 when both neighbouring periods agree within 8 %)
    is cut into u equal parts; cut times that fill_allowed refuses are left out.
    @throws std::range_error from py_round for a quotient that is not finite or too large. */
[[nodiscard]] std::vector<double> fill_gaps (std::span<const BeatPeak> peaks, std::span<const double> pins,
                                             const StageAConstraints& constraints, const DecoderParams& params);

/** The n - 1 times (j x length) / n + start, j = 1 to n - 1, that cut length into n parts. */
[[nodiscard]] std::vector<double> split_evenly (double start, double length, std::int64_t n);

/** Whether a fill may go at x: not in a lock or forbid span, and more than delta_merge from
    the nearest of the sorted peak times on either side. */
[[nodiscard]] bool fill_allowed (double x, std::span<const double> sorted_peak_times,
                                 const StageAConstraints& constraints, const DecoderParams& params);

} // namespace velmora
