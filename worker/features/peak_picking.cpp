/*
 * Picks peaks from an envelope in two passes over the same candidates: the local maxima first set
 * a reference level, then each is tested against that level, the moving maximum and the local
 * mean. envelope_reference repeats only the first pass with the same half-width, so for equal
 * arguments its level is the one pick_peaks divides by. No state is kept between calls. The two
 * vectors of a Peaks run in parallel and are extended together.
 */
#include "worker/features/peak_picking.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

namespace velmora
{
namespace
{

/** A whole count of frames from seconds: ceil(rate x seconds) - 1, at least 1. The 1e-9 keeps
    an exact product from being rounded up by its last bit. */
std::size_t half_width (double rate, double seconds)
{
    // Two marked frames are always more than this width apart, so subtracting 1 allows peaks
    // exactly the gap apart. At 100 frames a second and 0.05 s the result is 5 - 1 = 4, and frames
    // 5 apart can both be marked.
    const double frames = std::ceil (rate * seconds - 1e-9) - 1.0;
    return frames >= 1.0 ? static_cast<std::size_t> (frames) : 1;
}

std::size_t rounded_frames (double frames)
{
    const double r = round_even (frames);
    // A negative or NaN count becomes 0 before the cast to an unsigned type.
    return r > 0.0 ? static_cast<std::size_t> (r) : 0;
}

std::vector<double> values_at (std::span<const double> e, const std::vector<bool>& flags)
{
    std::vector<double> values;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (flags[i])
            values.push_back (e[i]);
    return values;
}

} // namespace

std::vector<bool> local_maxima (std::span<const double> e, std::size_t w)
{
    const std::size_t n = e.size();
    std::vector<bool> flags (n, false);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double v = e[i];
        if (! (v > 0.0))
            continue;
        bool marked = true;
        // Strictly greater than earlier values but only at least equal to later ones, so a plateau
        // gives one peak, its first frame: in 1, 3, 3, 1 only the first 3 is marked. A NaN
        // neighbour fails the comparison and unmarks the frame.
        for (std::size_t j = 1; j <= w && j <= i && marked; ++j)
            marked = v > e[i - j];
        for (std::size_t j = 1; j <= w && i + j < n && marked; ++j)
            marked = v >= e[i + j];
        flags[i] = marked;
    }
    return flags;
}

double reference_level (std::span<const double> values, const LaneParams& params)
{
    if (values.empty())
        return 0.0;

    std::vector<double> sorted (values.begin(), values.end());
    std::sort (sorted.begin(), sorted.end(), std::greater<>());
    // With values 10, 8, 6, 1, ref_floor 0.5, ref_share 0.5 and ref_rank 5, the floor is 5, three
    // values are strong, ceil(1.5) = 2, and the result is 8.
    const double floor = params.ref_floor * sorted.front();
    const auto strong = std::count_if (sorted.begin(), sorted.end(), [floor] (double v) { return floor <= v; });

    double k = std::ceil (static_cast<double> (strong) * params.ref_share - 1e-9);
    k = std::min (k, static_cast<double> (params.ref_rank));
    // Applied after the cap by ref_rank, so rank - 1 below cannot wrap even when the share or the
    // rank limit is 0.
    k = std::max (k, 1.0);
    const auto rank = std::min (static_cast<std::size_t> (k), sorted.size());
    return sorted[rank - 1];
}

double envelope_reference (std::span<const double> e, double rate, const LaneParams& params, double min_gap)
{
    if (e.empty())
        return 0.0;
    return reference_level (values_at (e, local_maxima (e, half_width (rate, min_gap))), params);
}

std::vector<double> moving_max (std::span<const double> e, std::size_t a)
{
    const std::size_t n = e.size();
    std::vector<double> out (n);
    // Indices whose values decrease from front to back; the front is the window's maximum.
    std::deque<std::size_t> queue;
    // Carries over from frame to frame, so each index enters and leaves the queue at most once and
    // the run time does not grow with a.
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t window_end = std::min (n - 1, i + a);
        for (; next <= window_end; ++next)
        {
            // An older value that is no larger can never be the maximum again, since the newer one
            // stays in the window longer.
            while (! queue.empty() && e[queue.back()] <= e[next])
                queue.pop_back();
            queue.push_back (next);
        }
        // The queue cannot run empty here: the index pushed last is at least i. The sum is used
        // because i - a would wrap near the start.
        while (queue.front() + a < i)
            queue.pop_front();

        double v = e[queue.front()];
        // Where the window reaches past an end, the missing values act as zeros.
        const bool cut = i < a || i + a > n - 1;
        if (cut && v < 0.0)
            v = 0.0;
        out[i] = v;
    }
    return out;
}

Peaks pick_peaks (std::span<const double> e, double rate, const LaneParams& params, double thr, double min_gap)
{
    Peaks peaks;
    const std::size_t n = e.size();
    if (n == 0)
        return peaks;

    const std::vector<bool> marked = local_maxima (e, half_width (rate, min_gap));
    const double reference = reference_level (values_at (e, marked), params);
    // With no local maximum the reference is 0, and stopping here avoids dividing by it below.
    if (! (reference > 0.0))
        return peaks;

    const std::size_t pre = rounded_frames (rate * params.pre_avg);
    const std::size_t post = rounded_frames (rate * params.post_avg);
    const std::size_t window = rounded_frames (rate * params.peak_window);

    // Entry i is the sum of all values before frame i, so the mean of any window takes one
    // subtraction.
    std::vector<double> cumulative (n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        cumulative[i + 1] = cumulative[i] + e[i];
    const std::vector<double> maxima = moving_max (e, window);

    for (std::size_t i = 0; i < n; ++i)
    {
        if (! marked[i])
            continue;
        const double v = e[i];
        const std::size_t lo = i <= pre ? 0 : i - pre;
        // One past the window's last frame. For i = 10, pre = 3 and post = 1 the mean covers
        // frames 7 to 11, the candidate included; near the ends it divides by the frames that
        // exist.
        const std::size_t hi = std::min (i + post + 1, n);
        const double mean = (cumulative[hi] - cumulative[lo]) / static_cast<double> (hi - lo);
        if (v >= reference * params.thr_abs && v >= thr * maxima[i] && v >= mean * params.thr_rel)
        {
            const double strength = v / reference;
            peaks.frames.push_back (i);
            // The reference need not be the largest value, so strong peaks can exceed it: 10
            // against 8 is 1.25 and is stored as 1.
            peaks.strengths.push_back (strength >= 1.0 ? 1.0 : strength);
        }
    }
    return peaks;
}

Peaks keep_peaks (const Peaks& peaks, const std::vector<bool>& flags)
{
    Peaks kept;
    for (std::size_t p = 0; p < peaks.frames.size(); ++p)
        if (flags[p])
        {
            kept.frames.push_back (peaks.frames[p]);
            kept.strengths.push_back (peaks.strengths[p]);
        }
    return kept;
}

double max3 (std::span<const double> e, std::uint64_t i) noexcept
{
    // At an end the edge value stands in for its missing neighbour, which cannot change the
    // maximum. e must not be empty.
    const double before = i == 0 ? e[0] : e[i - 1];
    const double after = i + 1 >= e.size() ? e[e.size() - 1] : e[i + 1];
    return std::max ({ before, e[i], after });
}

} // namespace velmora
