/*
 * Decides at each gap step of the path whether the beat carries on across it. The beats on either
 * side are collected as context, and bridge_count returns how many intervals fit, or 0. A positive
 * count inserts evenly spaced beats, and 0 makes the beat after the gap a segment start. The left
 * context comes from the output built so far, so earlier bridged beats and segment starts
 * influence later decisions and the path must be handled in order.
 */
#include "core/beats/gap_bridging.h"

#include "core/beats/beat_graph.h"
#include "core/beats/gap_fills.h"
#include "core/numbers/reference_numbers.h"

#include <cmath>

namespace velmora
{
namespace
{
// Each side of a gap needs this many beats to be judged.
constexpr std::size_t least_context = 5;
} // namespace

std::vector<double> intervals (std::span<const double> times)
{
    std::vector<double> d;
    for (std::size_t i = 1; i < times.size(); ++i)
        d.push_back (times[i] - times[i - 1]);
    return d;
}

// The logarithm weighs a change from 0.50 to 0.55 the same as one from 0.55 to 0.50. Taking the
// median lets a minority of large changes pass.
bool is_steady (std::span<const double> d, const DecoderParams& params)
{
    std::vector<double> changes;
    for (std::size_t j = 1; j < d.size(); ++j)
        changes.push_back (std::fabs (py_log (d[j] / d[j - 1])));
    return py_median (std::move (changes)) <= params.theta_iso;
}

std::int64_t bridge_count (std::span<const double> left, std::span<const double> right, const DecoderParams& params)
{
    const auto a = left.size();
    const auto b = right.size();
    // Five beats give four intervals and three changes, so is_steady has values for its median and
    // the divisions by a - 1 and b - 1 below cannot be by zero.
    if (a < least_context || b < least_context)
        return 0;
    if (! is_steady (intervals (left), params) || ! is_steady (intervals (right), params))
        return 0;

    const double dl = (left.back() - left.front()) / static_cast<double> (a - 1);
    const double dr = (right.back() - right.front()) / static_cast<double> (b - 1);
    const double f = std::fabs (py_log (dl / dr));
    if (f > py_log (1.0 + params.eps_br))
        return 0;

    const double gap = right.front() - left.back();
    const double period = (dr + dl) / 2.0;
    const std::int64_t u = py_round (gap / period);
    const double units = static_cast<double> (u);
    // With a period of 0.5 and a gap of 2.02, u is 4 and the gap is 0.02 too long, which passes
    // when phi_br is at least 0.04. The last test limits drift: a log tempo difference of 0.01
    // over 4 units adds up to 0.04 of a beat.
    if (u > 1 && std::fabs (gap - units * period) <= params.phi_br * period && gap <= params.G_br
        && units * f <= params.phi_br)
        return u;
    return 0;
}

std::vector<DecodedBeat> bridge_gaps (std::span<const DecodedBeat> beats, std::span<const std::int32_t> steps,
                                      const StageAConstraints& constraints, const DecoderParams& params)
{
    const auto context = static_cast<std::size_t> (params.n_ctx);
    std::vector<DecodedBeat> out;
    out.reserve (beats.size());

    for (std::size_t b = 0; b < beats.size(); ++b)
    {
        DecodedBeat beat = beats[b];
        beat.segment_start = false;
        if (b == 0 || steps[b] != step_gap)
        {
            out.push_back (beat);
            continue;
        }

        // Left: back from the last beat out, never past a segment start, at most n_ctx + 1
        // beats; bridged beats count.
        const std::size_t c = out.size();
        // The first beat is pushed without reaching this point, so out is not empty and c - 1
        // cannot wrap round. That beat gets its segment flag only after the loop, which is why the
        // walk also needs the test i > 0.
        std::size_t i = c - 1;
        while (! out[i].segment_start && c - i - 1 < context && i > 0)
            --i;
        std::vector<double> left;
        for (std::size_t k = i; k < c; ++k)
            left.push_back (out[k].time);

        // Right: from b up to the element before the next gap step, at most b + n_ctx.
        std::vector<double> right { beats[b].time };
        for (std::size_t k = b + 1; k < beats.size() && k <= b + context && steps[k] != step_gap; ++k)
            right.push_back (beats[k].time);

        const auto u = bridge_count (left, right, params);
        if (u > 0)
        {
            for (const double t : split_evenly (left.back(), right.front() - left.back(), u))
            {
                // A refused time is simply left out. The gap still counts as bridged, so no
                // segment starts after it.
                if (in_lock_or_forbid_span (constraints, t))
                    continue;
                DecodedBeat bridged;
                bridged.time = t;
                bridged.model_time = t;
                bridged.kind = beat_bridged;
                out.push_back (bridged);
            }
        }
        else
            beat.segment_start = true;
        out.push_back (beat);
    }

    if (! out.empty())
        out.front().segment_start = true;
    return out;
}

} // namespace velmora
