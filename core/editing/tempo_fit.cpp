/*
 * Measures how well a re-fitted map follows a tempo range by comparing it with the map it came
 * from. The new beats in the range are counted first, then the old beats are split into unbroken
 * runs whose lengths give the number of beats to expect. Last, each segment start of the new map
 * is weighed against the old map, ending up as a quiet passage, an unexplained restart or neither.
 * The beats of both maps must be in time order.
 */
#include "core/editing/tempo_fit.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/beat_queries.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace velmora
{
namespace
{

// Times in seconds of the first and last old beat in a stretch without a bridged beat or a new
// segment; equal for a single beat.
struct OpenRun
{
    double first = 0.0;
    double last = 0.0;
};

// The beats at the new period that one old run spans, less one, never below 0. A period that
// is missing or not above 0 (a range read from a document) gives nothing instead of a
// division by zero; so does a span too long to count in 64 bits.
std::int64_t expected_from_run (const OpenRun& run, double period)
{
    // Written as a negated comparison so that a NaN period is turned away as well.
    if (! (period > 0.0))
        return 0;
    const double steps = (run.last - run.first) / period;
    // Checked before rounding to 64 bits, whose largest value is about 9.22e18.
    if (! std::isfinite (steps) || std::abs (steps) >= 9.0e18)
        return 0;
    // A run from 10.0 to 14.0 s at a period of 0.5 spans 8 steps and so expects 7 beats. A single
    // beat spans 0 steps, and the floor keeps its -1 from lowering the total.
    return std::max<std::int64_t> (0, py_round (steps) - 1);
}

// An old segment start explains a new one at v when it lies in the gap before v, more than the
// tolerance past w, or when the old start nearest to v is within the tolerance.
bool explained_by (const std::vector<double>& old_starts, double w, double v, double tolerance)
{
    for (const double s : old_starts)
        if (w + tolerance < s && s <= v + tolerance)
            return true;
    const auto after = std::lower_bound (old_starts.begin(), old_starts.end(), v);
    std::optional<double> nearest;
    if (after != old_starts.end())
        nearest = *after;
    if (after != old_starts.begin())
    {
        const double before = *std::prev (after);
        if (! nearest.has_value() || std::abs (before - v) < std::abs (*nearest - v))
            nearest = before;
    }
    return nearest.has_value() && std::abs (*nearest - v) <= tolerance;
}

} // namespace

TempoFit check_tempo_fit (const BeatMap& new_map, const BeatMap& old_map, const Constraint& range, const DecoderParams& params)
{
    const double J = range.t0.value_or (0.0);
    const double I = range.t1.value_or (0.0);
    // pMax is the longest beat length the range allows, which makes the expected count the
    // smallest one.
    const double period = range.pMax.value_or (0.0);
    const double E = params.delta_pin;
    const double D = params.delta_c;
    const auto& new_beats = *new_map.beats;
    const auto& old_beats = *old_map.beats;

    TempoFit fit;
    for (const auto& beat : new_beats)
        if (J <= beat.t && beat.t <= I)
            ++fit.beatsFound;

    std::optional<OpenRun> open;
    bool seen = false;
    // Does nothing when no run is open, so it may be called after a bridged beat, at a segment
    // start and at the end alike.
    const auto close = [&] {
        if (open.has_value())
            fit.beatsExpected += expected_from_run (*open, period);
        open.reset();
    };
    for (const auto& beat : old_beats)
    {
        if (beat.t < J || beat.t > I)
            continue;
        if (beat.has_flag ("bridged"))
        {
            close();
            continue;
        }
        if (beat.has_flag ("segment-start") && seen)
            close();
        if (open.has_value())
            open->last = beat.t;
        else
            open = OpenRun { beat.t, beat.t };
        seen = true;
    }
    close();

    const std::vector<double> old_starts = segment_start_times (old_map);
    // Starts at 1 because a restart is judged by the gap to the beat before it, which the first
    // beat lacks.
    for (std::size_t i = 1; i < new_beats.size(); ++i)
    {
        if (! new_beats[i].has_flag ("segment-start"))
            continue;
        const double v = new_beats[i].t;
        const double w = new_beats[i - 1].t;
        // near asks whether the start itself lies in the range widened by delta_c; gap_in asks
        // whether the gap from w to v overlaps the range, which a long gap can do while v lies
        // well past the end.
        const bool near = J - D <= v && v <= I + D;
        const bool gap_in = I > w && v > J;
        if (! near && ! gap_in)
            continue;

        bool bridged_inside = false;
        const auto from = std::partition_point (old_beats.begin(), old_beats.end(),
                                                [&] (const Beat& b) { return b.t <= w + E; });
        for (auto b = from; b != old_beats.end() && b->t < v - E; ++b)
        {
            if (b->has_flag ("bridged"))
                bridged_inside = true;
            else if (b->t - w > period && v - b->t > period)
            {
                bridged_inside = false;
                break;
            }
        }

        if (bridged_inside && gap_in)
            fit.quietPassages.push_back (QuietPassage { w, v });
        if (near && ! bridged_inside && ! explained_by (old_starts, w, v, E))
        {
            ++fit.restarts;
            if (! fit.firstRestart.has_value())
                fit.firstRestart = v;
        }
    }
    return fit;
}

} // namespace velmora
