// Reading the first pass of Stage B: runs of one meter, compound meters and the dominant meter.

#include "core/bars/bar_decoding.h"

#include "core/beats/bar_segments.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace velmora
{

namespace
{
    /** A way of grouping bars of one meter into a compound bar. */
    struct Grouping
    {
        std::size_t bars_per_group = 0;
        std::int32_t compound = 0;
    };

    // The compound meter is the bar's meter times the bars per group: 3 * 3 = 9, 3 * 4 = 12, 6 * 2
    // = 12. The minimum run lengths give each phase at least two bars; eight bars in groups of
    // three split 3, 3, 2. The run must not be empty.
    std::vector<Grouping> groupings_of (const std::vector<TiledBar>& run)
    {
        const std::int32_t meter = run.front().meter;
        if (meter == 3 && run.size() >= 8)
            return { { 3, 9 }, { 4, 12 } };
        if (meter == 6 && run.size() >= 6)
            return { { 2, 12 } };
        return {};
    }

    /** The length in seconds of the last beat of a bar ending before beat `end` (one past it). */
    double last_beat_seconds (const std::vector<double>& times, std::size_t end)
    {
        if (end < times.size())
            return times[end] - times[end - 1];
        if (times.size() == 1)
            return 0.0;
        return times[end - 1] - times[end - 2];
    }
} // namespace

// Splits the whole bars into stretches of equal meter: 4 4 3 3 4 gives three runs. A cut bar is
// skipped without ending a run, and a run is created only when a bar is about to enter it, so none
// is empty.
std::vector<std::vector<TiledBar>> meter_runs (const BarTiling& tiling)
{
    std::vector<std::vector<TiledBar>> runs;
    for (const auto& bar : tiling.bars)
    {
        if (bar.length != bar.meter)
            continue;
        if (runs.empty() || runs.back().back().meter != bar.meter)
            runs.emplace_back();
        runs.back().push_back (bar);
    }
    return runs;
}

// For each possible grouping, the bars of a run are dealt into phases by their position in the
// group, and the downbeat evidence is averaged per phase. One phase standing clear of the
// runner-up suggests that the larger bar starts there, so its compound meter is reported.
std::vector<std::int32_t> compound_meters (const std::vector<BarSegment>& segments, const std::vector<BarTiling>& tilings,
                                           const DecoderParams& params)
{
    std::set<std::int32_t> found;
    const auto count = std::min (segments.size(), tilings.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& segment = segments[i];
        for (const auto& run : meter_runs (tilings[i]))
        {
            for (const auto& grouping : groupings_of (run))
            {
                std::vector<double> means;
                for (std::size_t phase = 0; phase < grouping.bars_per_group; ++phase)
                {
                    std::vector<double> values;
                    for (std::size_t j = phase; j < run.size(); j += grouping.bars_per_group)
                    {
                        const auto beat = static_cast<std::size_t> (run[j].start);
                        // Beats without evidence are left out rather than counted as zero, which
                        // would pull their phase's mean down. The division undoes the 65536
                        // scaling.
                        if (segment.evidence.at (beat) != 0)
                            values.push_back (py_true_divide (segment.LD1.at (beat) - segment.LD0.at (beat), 65536));
                    }
                    if (! values.empty())
                        means.push_back (py_fsum (values) / static_cast<double> (values.size()));
                }
                // A phase without evidence adds no mean, so there may be no runner-up to compare
                // with.
                if (means.size() < 2)
                    continue;
                std::sort (means.begin(), means.end(), std::greater<>());
                if (means[0] - means[1] >= params.delta_cmp)
                    found.insert (grouping.compound);
            }
        }
    }
    return { found.begin(), found.end() };
}

// Weighs meters by the time they fill, not by bar count: ten 4-beat bars of 2 s (20 s) beat twelve
// 3-beat bars of 1.5 s (18 s).
std::int32_t choose_dominant_meter (const std::vector<BarSegment>& segments, const std::vector<BarTiling>& tilings,
                                    const std::vector<std::int32_t>& candidates)
{
    std::map<std::int32_t, double> seconds;
    for (const auto m : candidates)
        seconds[m] = 0.0;

    const auto count = std::min (segments.size(), tilings.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& times = segments[i].times;
        for (const auto& bar : tilings[i].bars)
        {
            if (bar.length != bar.meter)
                continue;
            const auto s = static_cast<std::size_t> (bar.start);
            const auto end = s + static_cast<std::size_t> (bar.meter);
            // The difference of beat times covers only meter - 1 beats, so the last beat's length
            // is added separately.
            const double duration = times.at (end - 1) - times.at (s) + last_beat_seconds (times, end);
            const auto total = seconds.find (bar.meter);
            if (total != seconds.end())
                total->second += duration;
        }
    }

    // The answer stays 4 when no candidate gathered any time. On equal times the earlier candidate
    // wins.
    std::int32_t answer = 4;
    double best = 0.0;
    for (const auto m : candidates)
        if (seconds[m] > best)
        {
            answer = m;
            best = seconds[m];
        }
    return answer;
}

} // namespace velmora
