/*
 * Condenses the tempo segments around a time span into a single BPM value, and writes such a value
 * as text. The map must have its tempo set, since it is read without a test.
 */
#include "core/editing/tempo_span_texts.h"

#include "core/beatmap/beat_map.h"
#include "core/numbers/reference_numbers.h"

#include <vector>

namespace velmora
{

namespace
{

// A segment starting this little before the span still counts as starting in it.
constexpr double start_slack_seconds = 1e-9;

} // namespace

std::string bpm_text (double bpm)
{
    return py_fixed (bpm, 0) + " BPM";
}

std::optional<double> median_beat_in (const BeatMap& map, double t0, double t1)
{
    const auto& segments = map.tempo->segments;
    std::vector<double> starting;
    for (const TempoSegment& segment : segments)
        if (t0 - start_slack_seconds <= segment.t0 && segment.t0 <= t1)
            starting.push_back (segment.bpm);
    if (! starting.empty())
        return py_median (std::move (starting));
    // Reached when the span lies inside one segment: for a segment from 10 to 50 s at 120 and a
    // span from 20 to 30 s, nothing starts in the span, so the segment holding 20 s gives 120.
    for (const TempoSegment& segment : segments)
        if (segment.t0 <= t0 && segment.t1 > t0)
            return segment.bpm;
    return std::nullopt;
}

} // namespace velmora
