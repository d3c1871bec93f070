/*
 * Proposes beats for long intervals between anchors, which are strong peaks and pins. Each
 * interval is compared with the local period on its left and right, and when it is close to a
 * whole number of periods it is cut into that many equal parts. Each cut time must then pass
 * fill_allowed. Weak peaks are not anchors, yet they still block fills beside them, so the peak
 * times are kept as a separate list.
 */
#include "core/beats/gap_fills.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
// Neighbouring periods that differ by less than this ratio are one tempo.
const double same_tempo_log_ratio = py_log (1.08);

// How many intervals either side give the local period.
constexpr std::int64_t period_context = 4;
} // namespace

std::vector<double> fill_anchors (std::span<const BeatPeak> peaks, std::span<const double> pins,
                                  const DecoderParams& params)
{
    std::vector<double> anchors;
    for (const auto& peak : peaks)
        if (params.PB[static_cast<std::size_t> (peak.code)] >= params.p_strong)
            anchors.push_back (peak.time);
    // A pin may coincide with a strong peak, and both are kept. The zero interval between them
    // rounds to 0 periods and gets no fills.
    anchors.insert (anchors.end(), pins.begin(), pins.end());
    std::sort (anchors.begin(), anchors.end());
    return anchors;
}

std::optional<double> local_period (std::span<const double> intervals, const DecoderParams& params)
{
    std::vector<double> kept;
    // The slack of 1e-9 keeps an interval that equals a limit apart from floating-point rounding.
    for (const double d : intervals)
        if (d >= params.I_min - 1e-9 && d <= params.I_max + 1e-9)
            kept.push_back (d);
    if (kept.size() < 2)
        return std::nullopt;
    return py_median (std::move (kept));
}

std::vector<double> split_evenly (double start, double length, std::int64_t n)
{
    std::vector<double> times;
    // Neither end is returned, since beats already stand there. Start 10, length 2 and n = 4 give
    // 10.5, 11 and 11.5, and an n of 1 or less gives nothing.
    for (std::int64_t j = 1; j < n; ++j)
        times.push_back ((static_cast<double> (j) * length) / static_cast<double> (n) + start);
    return times;
}

bool fill_allowed (double x, std::span<const double> sorted_peak_times, const StageAConstraints& constraints,
                   const DecoderParams& params)
{
    if (in_lock_or_forbid_span (constraints, x))
        return false;

    // The list is sorted, so only the peaks directly before and after x can be the nearest. A
    // distance of exactly delta_merge is refused.
    const auto after = std::lower_bound (sorted_peak_times.begin(), sorted_peak_times.end(), x);
    if (after != sorted_peak_times.begin() && ! (std::fabs (*(after - 1) - x) > params.delta_merge))
        return false;
    if (after != sorted_peak_times.end() && ! (std::fabs (*after - x) > params.delta_merge))
        return false;
    return true;
}

std::vector<double> fill_gaps (std::span<const BeatPeak> peaks, std::span<const double> pins,
                               const StageAConstraints& constraints, const DecoderParams& params)
{
    const auto anchors = fill_anchors (peaks, pins, params);
    const auto times = peak_times (peaks);
    std::vector<double> fills;
    if (anchors.size() < 2)
        return fills;

    std::vector<double> d;
    for (std::size_t k = 0; k + 1 < anchors.size(); ++k)
        d.push_back (anchors[k + 1] - anchors[k]);
    const auto count = static_cast<std::int64_t> (d.size());
    const std::span<const double> all (d);

    for (std::int64_t k = 0; k < count; ++k)
    {
        // The interval under test is left out of both contexts, so a long gap cannot distort the
        // period it is measured against. The first interval has an empty left side and the last an
        // empty right side, and local_period returns nothing for those.
        const auto left_first = std::max<std::int64_t> (0, k - period_context);
        const auto right_last = std::min (k + period_context, count - 1);
        const auto left = local_period (all.subspan (static_cast<std::size_t> (left_first),
                                                     static_cast<std::size_t> (k - left_first)), params);
        const auto right = local_period (all.subspan (static_cast<std::size_t> (k + 1),
                                                      static_cast<std::size_t> (std::max<std::int64_t> (0, right_last - k))), params);

        std::vector<double> trials;
        std::int64_t largest_multiple = params.K_fill1;
        if (left && right && std::fabs (py_log (*left / *right)) <= same_tempo_log_ratio)
        {
            // Periods of 0.50 and 0.52 differ by 0.039 in logarithm, under ln 1.08 = 0.077, so the
            // single trial is their geometric mean, about 0.51.
            trials.push_back (py_sqrt (*left * *right));
            largest_multiple = params.K_fill2;
        }
        else
        {
            // When the sides disagree or one is missing, the left period is tried first and the
            // right one only if the left does not fit.
            if (left)
                trials.push_back (*left);
            if (right)
                trials.push_back (*right);
        }

        const double length = d[static_cast<std::size_t> (k)];
        for (const double period : trials)
        {
            // A length of 1.53 with a period of 0.51 gives u = 3 and two fills. Below 2 there is
            // nothing to insert.
            const std::int64_t u = py_round (length / period);
            if (u < 2 || u > largest_multiple)
                continue;
            const double v = length / static_cast<double> (u);
            // Rounding alone would accept a poor fit, so the resulting part length must also be
            // close to the period and within the allowed beat intervals.
            if (! (std::fabs (v - period) <= params.eps_fill * period)
                || ! (v >= params.I_min - 1e-9 && v <= params.I_max + 1e-9))
                continue;

            for (const double t : split_evenly (anchors[static_cast<std::size_t> (k)], length, u))
                if (fill_allowed (t, times, constraints, params))
                    fills.push_back (t);
            // The first period that fits settles the interval, even if fill_allowed refused all
            // its times. Going on could lay a second set of fills over the first.
            break;
        }
    }
    return fills;
}

} // namespace velmora
