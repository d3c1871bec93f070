/*
 * Derives a tempo for each bar in the grid's runs of more than one beat, from the bar's seconds
 * per quarter note after a three-bar running median. Smoothing is done run by run, so bars on
 * either side of a run boundary do not affect each other. A separate helper extracts the beat
 * times.
 */
#include "core/decoder/tempo_segments.h"

#include "core/beatmap/beat_map.h"
#include "core/grid/grid.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>

namespace velmora
{

std::vector<TempoSegment> tempo_segments_of (const BeatMap& map)
{
    std::vector<TempoSegment> segments;
    if (map.bars->empty())
        return segments;

    const Grid grid (map);
    for (const auto& run : grid.segments)
    {
        if (run.first_beat == run.last_beat)
            continue;
        std::vector<double> q;
        // Dividing by the bar's quarters makes bars of different lengths comparable.
        for (auto i = run.first_bar; i <= run.last_bar; ++i)
            q.push_back ((grid.bar_end (i) - grid.bar_start (i)) / grid.bar_length (i).quarters());
        const auto smooth = running_median3 (q);
        for (auto j = run.first_bar; j <= run.last_bar; ++j)
        {
            TempoSegment segment;
            segment.t0 = grid.bar_start (j);
            // The span uses the capped end but q the uncapped one, so the two can disagree for a
            // bar that is cut short.
            segment.t1 = grid.bar_end_capped (j);
            segment.q = smooth[j - run.first_bar];
            segment.bpm = round_decimals (60.0 / segment.q, 2);
            segments.push_back (std::move (segment));
        }
    }
    return segments;
}

std::vector<double> running_median3 (const std::vector<double>& values)
{
    std::vector<double> out;
    out.reserve (values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
    {
        const std::size_t lo = k == 0 ? 0 : k - 1;
        // hi is exclusive. The first and last windows hold two values, which are averaged: 0.5,
        // 0.25, 0.5 becomes 0.375, 0.5, 0.375. A single value is returned as it is.
        const std::size_t hi = std::min (k + 2, values.size());
        std::vector<double> window (values.begin() + static_cast<std::ptrdiff_t> (lo),
                                    values.begin() + static_cast<std::ptrdiff_t> (hi));
        std::sort (window.begin(), window.end());
        const std::size_t n = window.size();
        out.push_back (n % 2 == 1 ? window[n / 2] : (window[n / 2 - 1] + window[n / 2]) * 0.5);
    }
    return out;
}

std::vector<double> beat_times (const std::vector<Beat>& beats)
{
    std::vector<double> times;
    times.reserve (beats.size());
    for (const auto& beat : beats)
        times.push_back (beat.t);
    return times;
}

} // namespace velmora
