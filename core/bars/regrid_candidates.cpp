/*
 * Compares the duration of each whole bar with the median of its neighbours and flags those that
 * suggest another beat level. A bar is judged only if the neighbours' beats are positive and even
 * enough; otherwise its flag stays 0. Durations are compared as logarithms of ratios, so being too
 * long or too short by the same factor counts alike. The timing helpers extrapolate the last beat
 * and throw on a beat index outside the segment.
 */
#include "core/bars/regrid_candidates.h"

#include "core/bars/bar_tiling.h"
#include "core/beats/bar_segments.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace velmora
{

namespace
{
    double time_at (const std::vector<double>& times, std::int64_t i)
    {
        if (i < 0 || static_cast<std::size_t> (i) >= times.size())
            throw std::out_of_range ("The beat is not in the segment.");
        return times[static_cast<std::size_t> (i)];
    }

    /** The meter most frequent among the neighbours: the dominant meter, then the smallest,
        among equally frequent ones. */
    std::int32_t common_meter (const std::vector<const TiledBar*>& neighbours, std::int32_t dominant_meter)
    {
        std::map<std::int32_t, std::size_t> counts;
        for (const auto* bar : neighbours)
            ++counts[bar->meter];
        std::size_t most = 0;
        for (const auto& [meter, count] : counts)
            most = std::max (most, count);
        const auto dominant = counts.find (dominant_meter);
        if (dominant != counts.end() && dominant->second == most)
            return dominant_meter;
        // The map is ordered by meter, so the first match is the smallest. With 3 and 4 both
        // counted four times, a dominant 4 has already won above, while a dominant 6 leads here to
        // 3.
        for (const auto& [meter, count] : counts)
            if (count == most)
                return meter;
        return dominant_meter;
    }
} // namespace

double beat_seconds (const BarSegment& segment, std::int64_t i)
{
    const auto& t = segment.times;
    const auto n = static_cast<std::int64_t> (t.size());
    // Checks the index before any branch; without it, beat 0 of an empty segment would yield 0
    // instead of throwing.
    time_at (t, i);
    if (i + 1 < n)
        return time_at (t, i + 1) - time_at (t, i);
    if (i > 0)
        return time_at (t, i) - time_at (t, i - 1);
    return 0.0;
}

double span_seconds (const BarSegment& segment, std::int64_t i, std::int64_t c)
{
    const auto& t = segment.times;
    const auto n = static_cast<std::int64_t> (t.size());
    if (i + c < n)
        return time_at (t, i + c) - time_at (t, i);
    // Here the span is the single beat of a one-beat segment, and the line below would read beat
    // -1.
    if (i + c == 1)
        return 0.0;
    const double last = time_at (t, i + c - 1);
    // For times 0, 0.5, 1.0 with i = 0 and c = 3 this gives 1.0 + 0.5 = 1.5 seconds.
    return last - time_at (t, i) + (last - time_at (t, i + c - 2));
}

std::vector<std::uint8_t> regrid_candidates (const BarSegment& segment, const BarTiling& tiling, std::int32_t dominant_meter,
                                             const DecoderParams& params)
{
    std::vector<std::uint8_t> flags (tiling.bars.size(), 0);
    // Positions of whole bars only, so cut bars neither get judged nor use up a neighbour's place.
    std::vector<std::size_t> full;
    for (std::size_t k = 0; k < tiling.bars.size(); ++k)
        if (tiling.bars[k].length == tiling.bars[k].meter)
            full.push_back (k);

    // As a logarithm the tolerance is symmetric: eps_dur = 0.1 accepts ratios from 1/1.1 to 1.1.
    const double tol = py_log (1.0 + params.eps_dur);
    std::vector<const TiledBar*> neighbours;
    std::vector<double> durations, beats, steps;
    for (std::size_t q = 0; q < full.size(); ++q)
    {
        const auto& bar = tiling.bars[full[q]];
        neighbours.clear();
        for (std::size_t j = q >= 4 ? q - 4 : 0; j < q; ++j)
            neighbours.push_back (&tiling.bars[full[j]]);
        for (std::size_t j = q + 1; j < std::min (q + 5, full.size()); ++j)
            neighbours.push_back (&tiling.bars[full[j]]);
        if (neighbours.empty())
            continue;

        const std::int32_t u = common_meter (neighbours, dominant_meter);
        durations.clear();
        beats.clear();
        for (const auto* other : neighbours)
        {
            if (other->meter != u)
                continue;
            durations.push_back (span_seconds (segment, other->start, u));
            for (std::int64_t k = other->start; k < other->start + u; ++k)
                beats.push_back (beat_seconds (segment, k));
        }
        // The common meter comes from the neighbours themselves, so at least one duration is
        // present.
        const double typical = py_median (durations);

        // One step needs two beats, and the logarithm needs positive lengths.
        if (beats.size() < 2 || ! std::all_of (beats.begin(), beats.end(), [] (double b) { return b > 0.0; }))
            continue;
        steps.clear();
        for (std::size_t j = 1; j < beats.size(); ++j)
            steps.push_back (std::abs (py_log (beats[j] / beats[j - 1])));
        if (! (py_median (steps) <= params.theta_iso))
            continue;

        const double h = span_seconds (segment, bar.start, bar.length);
        if (h <= 0.0 || typical <= 0.0)
            continue;
        // With a typical duration of 2 s, a bar of another meter is marked when it also lasts
        // about 2 s, and one of the same meter when it lasts about 4 s or 1 s.
        bool marked = false;
        if (bar.meter != u)
            marked = std::abs (py_log (h / typical)) <= tol;
        else
            marked = std::abs (py_log (h / (2.0 * typical))) <= tol || std::abs (py_log (h / (0.5 * typical))) <= tol;
        flags[full[q]] = marked ? 1 : 0;
    }
    return flags;
}

} // namespace velmora
