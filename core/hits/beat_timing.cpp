/*
 * Turns a map's beats and bars into per-beat index arrays, then places single times on them.
 * beat_timing finds each segment's start in a forward pass and its last beat in a backward one,
 * then spreads the bar lengths and takes the median interval. beat_position works from those
 * arrays alone, by binary search, so the beat times must be in ascending order.
 */
#include "core/hits/beat_timing.h"

#include "core/beatmap/beat_map.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace velmora
{

namespace
{
    // Beats closer than this below a time count as at or before it.
    constexpr double time_slack = 1e-9;

    BeatPosition on_grid (double position, std::size_t beat, double interval)
    {
        return { position, beat, interval };
    }
} // namespace

BeatTiming beat_timing (const BeatMap& map)
{
    const auto& beats = *map.beats;
    const std::size_t n = beats.size();
    BeatTiming timing;
    timing.times.reserve (n);
    timing.segment_start.resize (n);
    timing.segment_last.resize (n);
    timing.bar_beats.assign (n, 1);

    std::size_t start = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        timing.times.push_back (beats[i].t);
        if (i > 0 && beats[i].has_flag ("segment-start"))
            start = i;
        timing.segment_start[i] = start;
    }
    if (n > 0)
    {
        std::size_t last = n - 1;
        for (std::size_t i = n; i-- > 0;)
        {
            // Going backward, last stays at the segment's end until its first beat has been filled
            // in. Five beats with segments starting at 0 and 3 give 2 2 2 4 4.
            timing.segment_last[i] = last;
            if (i > 0 && timing.segment_start[i] == i)
                last = i - 1;
        }
    }

    // emplace keeps an existing entry, so a repeated id leads a bar to the first beat that carries
    // it.
    std::unordered_map<std::int64_t, std::size_t> index_of_id;
    for (std::size_t i = 0; i < n; ++i)
        index_of_id.emplace (beats[i].id, i);
    for (const auto& bar : *map.bars)
    {
        const auto found = index_of_id.find (bar.startBeatId);
        if (found == index_of_id.end())
            continue;
        const std::int64_t per_bar = std::max ({ bar.beatCount, static_cast<std::int64_t> (bar.beatLengths.size()), std::int64_t { 1 } });
        const std::size_t first = found->second;
        const std::size_t count = bar.beatCount > 0 ? static_cast<std::size_t> (bar.beatCount) : 0;
        // Limiting count before the addition ends an overlong bar at the last beat and keeps a
        // huge beatCount from wrapping the sum.
        const std::size_t end = first + std::min (count, n - first);
        for (std::size_t i = first; i < end; ++i)
            timing.bar_beats[i] = per_bar;
    }

    std::vector<double> intervals;
    // The step from a segment's last beat to the next segment is left out, since that gap is not a
    // beat interval and would distort the median.
    for (std::size_t j = 0; j + 1 < n; ++j)
        if (j < timing.segment_last[j])
            intervals.push_back (timing.times[j + 1] - timing.times[j]);
    if (! intervals.empty())
        timing.median_interval = py_median (std::move (intervals));
    return timing;
}

BeatPosition beat_position (double time, const BeatTiming& timing)
{
    const auto& times = timing.times;
    const BeatPosition off_grid { std::nullopt, std::nullopt, timing.median_interval };
    if (times.empty() || std::isnan (time))
        return off_grid;

    const std::size_t count = times.size();
    // n counts the beats at or before time, so n - 1 is the beat to measure from and n is the next
    // one.
    const auto n = static_cast<std::size_t> (std::upper_bound (times.begin(), times.end(), time + time_slack) - times.begin());
    if (n >= 1)
    {
        const std::size_t d = n - 1;
        const double h = times[d];
        if (d < timing.segment_last[d])
        {
            const double f = times[d + 1] - h;
            if (f > 0.0)
                return on_grid (static_cast<double> (d) + (time - h) / f, d, f);
        }
        else if (d != timing.segment_start[d])
        {
            // After a segment's last beat the interval before it is carried on. With beats at 10.0
            // and 10.5, time 10.75 lies at d + 0.5, while 11.0 is a full interval away and falls
            // through. A segment of one beat has no interval to carry.
            const double f = h - times[d - 1];
            if (f > 0.0 && time - h < f)
                return on_grid (static_cast<double> (d) + (time - h) / f, d, f);
        }
    }
    if (n < count)
    {
        // A time not placed so far may still lead into the next beat. With beats at 20.0 and 20.5,
        // time 19.75 lies at n - 0.5; before the map's first beat this makes the position
        // negative, down to -1.
        const double g = times[n];
        double f = 0.0;
        if (n < timing.segment_last[n])
            f = times[n + 1] - g;
        else if (n != timing.segment_start[n])
            f = g - times[n - 1];
        else
            return off_grid;
        if (f > 0.0 && g - time <= f)
            return on_grid (static_cast<double> (n) - (g - time) / f, n, f);
    }
    return off_grid;
}

} // namespace velmora
