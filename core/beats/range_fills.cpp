/*
 * Proposes extra beats inside tempo spans by cutting the distance between neighbouring anchors
 * into equal parts. Overlapping spans are handled independently, so their fills may repeat and the
 * result is not sorted overall.
 */
#include "core/beats/range_fills.h"

#include "core/beats/gap_fills.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>

namespace velmora
{

std::vector<double> fill_tempo_spans (const PinnedPeaks& pinned, const StageAConstraints& constraints,
                                      const DecoderParams& params)
{
    const auto anchors = fill_anchors (pinned.peaks, pinned.pins, params);
    const auto times = peak_times (pinned.peaks);
    std::vector<double> fills;

    for (const auto& span : constraints.tempo_spans)
    {
        const double period = py_sqrt (span.pMax * span.pMin);
        const auto first = std::lower_bound (anchors.begin(), anchors.end(), span.t0);
        const auto last = std::upper_bound (anchors.begin(), anchors.end(), span.t1);

        const bool held = span.user && std::any_of (pinned.pins.begin(), pinned.pins.end(), [&] (double pin) {
                              return span.t0 <= pin && pin <= span.t1;
                          });

        // Testing a before a + 1 keeps the iterator from stepping past the end when no anchor lies
        // in the span.
        for (auto a = first; a < last && a + 1 < last; ++a)
        {
            const double d = *(a + 1) - *a;
            // With pMin 0.4 and pMax 0.625 the period is 0.5; a distance of 1.6 gives 3.2, so u is
            // 3 and the interval 0.533, which is in range.
            const std::int64_t u = py_round (d / period);
            if (u <= 1)
                continue;
            const double interval = d / static_cast<double> (u);
            if (! (span.pMin <= interval && interval <= span.pMax))
                continue;
            // With eps_tr 0.1, four parts pass (0.4) and five do not (0.5).
            if (held && ! (static_cast<double> (u) * params.eps_tr < 0.5))
                continue;

            for (const double t : split_evenly (*a, d, u))
                if (fill_allowed (t, times, constraints, params))
                    fills.push_back (t);
        }
    }
    return fills;
}

} // namespace velmora
