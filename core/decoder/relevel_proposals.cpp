/*
 * Turns the times between neighbouring beats into proposals for tempo edits. The median usable
 * interval gives the period, each interval is labelled by its ratio to it, and unbroken slow or
 * fast runs become proposals, which screening then leaves open or marks with a reason. Interval i
 * runs from beat i to beat i + 1 throughout, so labels and proposals fit only the beat list they
 * were made from. The period has to be known before labelling, as it is the divisor.
 */
#include "core/decoder/relevel_proposals.h"

#include "core/editing/constraint_lists.h"
#include "core/numbers/reference_numbers.h"
#include "core/decoder/id_carry.h"

#include <algorithm>
#include <cstddef>

namespace velmora
{
namespace
{

// The span a proposal protects reaches this far beyond its outermost beats and anchors.
constexpr double span_margin_seconds = 0.000001;

bool in_some_range (const std::vector<Constraint>& ranges, double t) noexcept
{
    return std::any_of (ranges.begin(), ranges.end(),
                        [t] (const Constraint& r) { return r.t0.value_or (0.0) <= t && t <= r.t1.value_or (0.0); });
}

double interval (const std::vector<Beat>& beats, std::size_t i) { return beats[i + 1].t - beats[i].t; }

} // namespace

std::vector<bool> usable_intervals (const BeatMap& map)
{
    const auto& beats = *map.beats;
    if (beats.size() < 2)
        return {};
    const auto ranges = user_tempo_ranges (map);
    // Worked out once per beat, because an inner beat is an end of two intervals.
    std::vector<bool> inside (beats.size());
    for (std::size_t i = 0; i < beats.size(); ++i)
        inside[i] = in_some_range (ranges, beats[i].t);

    std::vector<bool> usable (beats.size() - 1);
    // The flag is tested on the closing beat alone: the gap leading into a new segment is
    // unusable, while the interval that starts at the flagged beat can still count.
    for (std::size_t i = 0; i + 1 < beats.size(); ++i)
        usable[i] = ! beats[i + 1].has_flag ("segment-start") && ! inside[i] && ! inside[i + 1];
    return usable;
}

std::optional<double> engine_beat_period (const BeatMap& map)
{
    const auto& beats = *map.beats;
    const auto usable = usable_intervals (map);
    std::vector<double> lengths;
    for (std::size_t i = 0; i < usable.size(); ++i)
        if (usable[i])
            lengths.push_back (interval (beats, i));
    if (lengths.empty())
        return std::nullopt;
    return py_median (std::move (lengths));
}

std::vector<std::string> label_intervals (const BeatMap& map, double period, const DecoderParams& params)
{
    const auto& beats = *map.beats;
    const auto usable = usable_intervals (map);
    std::vector<std::string> labels;
    labels.reserve (usable.size());
    for (std::size_t i = 0; i < usable.size(); ++i)
    {
        if (! usable[i])
        {
            labels.emplace_back ("break");
            continue;
        }
        const double r = interval (beats, i) / period;
        // Bounds are inclusive and slow is tested first, so a ratio inside both windows counts as
        // slow. With a period of 0.5 s, an interval of 1.0 s gives r = 2.0 and one of 0.25 s gives
        // r = 0.5.
        if (params.relevel_slow_min <= r && r <= params.relevel_slow_max)
            labels.emplace_back ("slow");
        else if (params.relevel_fast_min <= r && r <= params.relevel_fast_max)
            labels.emplace_back ("fast");
        else
            labels.emplace_back ("normal");
    }
    return labels;
}

// The logarithm weighs a ratio and its inverse alike: ln 1.25 and ln 0.8 differ only in sign. The
// spread is taken about the logs' own mean, so normal intervals that are all off the period by the
// same factor still count as steady.
std::optional<double> tempo_steadiness (const BeatMap& map, const std::vector<std::string>& labels, double period)
{
    const auto& beats = *map.beats;
    std::vector<double> x;
    for (std::size_t i = 0; i < labels.size() && i + 1 < beats.size(); ++i)
        if (labels[i] == "normal")
            x.push_back (py_log (interval (beats, i) / period));
    if (x.size() < 5)
        return std::nullopt;

    const auto count = static_cast<double> (x.size());
    double sum = 0.0;
    for (const double v : x)
        sum += v;
    const double mean = sum / count;
    double squares = 0.0;
    for (const double v : x)
        squares += (v - mean) * (v - mean);
    return py_sqrt (squares / count);
}

std::vector<RelevelProposal> relevel_proposals (const BeatMap& map, const std::vector<std::string>& labels,
                                                const DecoderParams& params)
{
    const auto& beats = *map.beats;
    // No beats is a case of its own because the unsigned size minus 1 would wrap to a huge count.
    const std::size_t n = std::min (labels.size(), beats.empty() ? 0 : beats.size() - 1);
    std::vector<RelevelProposal> proposals;
    std::size_t i = 0;
    while (i < n)
    {
        const std::string& label = labels[i];
        if (label != "slow" && label != "fast")
        {
            ++i;
            continue;
        }
        // k stops at the run's last interval, which beat k + 1 closes. For the labels normal,
        // slow, slow, slow, normal, i = 1 and k = 3, so first is 1, end is 4 and the run holds 3
        // intervals.
        std::size_t k = i;
        while (k + 1 < n && labels[k + 1] == label)
            ++k;
        const auto least = static_cast<std::size_t> (label == "slow" ? params.relevel_min_slow : params.relevel_min_fast);
        if (beats[k + 1].t - beats[i].t >= params.relevel_min_seconds && k - i + 1 >= least)
        {
            RelevelProposal p;
            p.kind = label;
            p.first = static_cast<std::int64_t> (i);
            p.end = static_cast<std::int64_t> (k + 1);
            p.t0 = beats[i].t;
            p.t1 = beats[k + 1].t;
            proposals.push_back (std::move (p));
        }
        // Skips the whole run even when it was too short, so its tail is not tried again; a fast
        // run directly after a slow one starts here as its own.
        i = k + 1;
    }
    return proposals;
}

void screen_relevel_proposals (const BeatMap& map, std::vector<RelevelProposal>& proposals, double period,
                               const std::optional<double>& steadiness, const DecoderParams& params)
{
    const auto& beats = *map.beats;
    const auto pins = pin_times (map.constraints);
    const auto ranges = user_tempo_ranges (map);
    const double bpm = 60.0 / period;

    for (auto& p : proposals)
    {
        const Beat& first = beats.at (static_cast<std::size_t> (p.first));
        const Beat& end = beats.at (static_cast<std::size_t> (p.end));
        // Each end takes the outer of beat time and anchor time, so a user range that reaches only
        // one of them still counts as an overlap.
        const double lo = std::min (anchor_time (first, pins), first.t) - span_margin_seconds;
        const double hi = std::max (anchor_time (end, pins), end.t) + span_margin_seconds;

        // The first matching test gives the reason. Steadiness belongs to the whole map, so
        // failing it rejects every proposal.
        if (! steadiness.has_value() || *steadiness > params.relevel_max_std)
            p.reason = "steadiness";
        else if ((p.kind == "slow" && bpm > params.relevel_max_bpm_double)
                 || (p.kind == "fast" && bpm < params.relevel_min_bpm_halve))
            p.reason = "bpm";
        else if (std::any_of (ranges.begin(), ranges.end(), [&] (const Constraint& r) { return r.overlaps (lo, hi); }))
            p.reason = "user-range";
    }

    if (params.relevel_max <= 0)
        return;
    std::int64_t allowed = 0;
    // The count moves only for an empty reason, so rejected proposals use up no place: with
    // relevel_max 2 and the reasons empty, bpm, empty, empty, only the last becomes "cap".
    for (auto& p : proposals)
        if (p.reason.empty() && ++allowed > params.relevel_max)
            p.reason = "cap";
}

} // namespace velmora
