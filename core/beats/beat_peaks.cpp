/*
 * Turns a row of per-frame codes into beat peaks with times finer than a frame, and looks peaks up
 * by time. find_beat_peaks() gathers neighbouring local maxima into groups, and group_peak()
 * reduces each group to a centre frame, a code and a time. Those times come out ascending for a
 * positive fps, which the binary search in nearest_peak() depends on.
 */
#include "core/beats/beat_peaks.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
// Local maxima are judged over this many frames either side, and maxima this close belong
// to one group.
constexpr std::int64_t peak_reach = 3;

BeatPeak group_peak (std::span<const std::uint8_t> codes, std::int64_t first, std::int64_t last, double fps,
                     const DecoderParams& params)
{
    const auto n = static_cast<std::int64_t> (codes.size());
    // The centre rounds down, so a group from 10 to 13 is centred on 11.
    const std::int64_t m = (first + last) / 2;

    // Neighbouring maxima of a group lie within reach of each other, so they share one code and no
    // frame between them is higher; the result is that shared code.
    std::int32_t code = 0;
    for (std::int64_t i = first; i <= last; ++i)
        code = std::max (code, static_cast<std::int32_t> (codes[static_cast<std::size_t> (i)]));

    double weighted = 0.0;
    double total = 0.0;
    for (std::int64_t i = std::max<std::int64_t> (0, m - peak_reach); i <= std::min (m + peak_reach, n - 1); ++i)
    {
        const double p = params.PB[codes[static_cast<std::size_t> (i)]];
        weighted += static_cast<double> (i) * p;
        total += p;
    }
    const double centroid = weighted / total;

    // A centroid pulled more than a frame away (or undefined, when every PB is 0) is not
    // trusted; the centre frame stands instead.
    const bool near_centre = std::fabs (centroid - static_cast<double> (m)) <= 1.0;
    return { m, code, near_centre ? centroid / fps : static_cast<double> (m) / fps };
}
} // namespace

std::vector<BeatPeak> find_beat_peaks (std::span<const std::uint8_t> codes, double fps, const DecoderParams& params)
{
    const auto n = static_cast<std::int64_t> (codes.size());
    std::vector<BeatPeak> peaks;

    std::int64_t group_first = -1;
    std::int64_t group_last = -1;
    for (std::int64_t i = 0; i < n; ++i)
    {
        const auto c = codes[static_cast<std::size_t> (i)];
        // Written as a negation so that a NaN in PB is skipped as well.
        if (! (params.PB[c] >= params.p_min))
            continue;

        bool is_maximum = true;
        for (std::int64_t j = std::max<std::int64_t> (0, i - peak_reach); j <= std::min (i + peak_reach, n - 1); ++j)
            if (codes[static_cast<std::size_t> (j)] > c)
            {
                is_maximum = false;
                break;
            }
        if (! is_maximum)
            continue;

        // Distance is measured from the group's last maximum, so a group can grow long: 10, 13 and
        // 16 join, while 10 and 14 give two peaks. Centres are thus at least 4 frames apart, and
        // times, each within a frame of its centre, at least 2.
        if (group_first >= 0 && i - group_last > peak_reach)
        {
            peaks.push_back (group_peak (codes, group_first, group_last, fps, params));
            group_first = -1;
        }
        if (group_first < 0)
            group_first = i;
        group_last = i;
    }
    if (group_first >= 0)
        peaks.push_back (group_peak (codes, group_first, group_last, fps, params));

    return peaks;
}

std::vector<double> peak_times (std::span<const BeatPeak> peaks)
{
    std::vector<double> times;
    times.reserve (peaks.size());
    for (const auto& peak : peaks)
        times.push_back (peak.time);
    std::sort (times.begin(), times.end());
    return times;
}

// Expects peaks in ascending time and returns an index, or nothing when there are none. Halfway
// between two peaks the earlier wins: 1.5 between 1.0 and 2.0 gives the first.
std::optional<std::size_t> nearest_peak (std::span<const BeatPeak> peaks, double x)
{
    const auto after = std::lower_bound (peaks.begin(), peaks.end(), x,
                                         [] (const BeatPeak& peak, double t) { return peak.time < t; });
    if (after == peaks.begin())
    {
        if (after == peaks.end())
            return std::nullopt;
        return static_cast<std::size_t> (after - peaks.begin());
    }

    const auto before = after - 1;
    if (after != peaks.end() && std::fabs (after->time - x) < std::fabs (before->time - x))
        return static_cast<std::size_t> (after - peaks.begin());
    return static_cast<std::size_t> (before - peaks.begin());
}

} // namespace velmora
