/*
 * Judges trial re-decodes of suspect stretches and settles which of them stand together. A
 * candidate becomes an attempt with a time window and a range of beat intervals, the judging fills
 * in its gains and verdict, and accepted attempts are turned into engine tempo ranges. Combining
 * then decodes those ranges jointly and may drop some again. The accepted and rechecked_out flags
 * carry the state between these steps, so judging has to come before combining.
 */
#include "core/decoder/regrid_result.h"

#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{
namespace
{
// Windows reach this far past the stretch, so beats on its very ends count as inside.
constexpr double window_margin = 0.000001;

// The distance from x to the nearest of the ascending times (infinite when there are none):
// the time just before x or the first that is not below it.
double distance_to_nearest (const std::vector<double>& times, double x)
{
    // Only the two neighbours of x can be nearest in an ascending list: with times 1.0 and 2.0 and
    // x 1.7, the result is the smaller of 0.3 and 0.7.
    double best = std::numeric_limits<double>::infinity();
    const auto at = std::lower_bound (times.begin(), times.end(), x);
    if (at != times.end())
        best = std::abs (*at - x);
    if (at != times.begin())
        best = std::min (best, std::abs (*(at - 1) - x));
    return best;
}

std::int64_t count_between (const std::vector<double>& times, double lo, double hi)
{
    return std::count_if (times.begin(), times.end(), [&] (double x) { return lo <= x && x <= hi; });
}

bool is_kept (const RegridAttempt& a) noexcept
{
    return a.accepted && ! a.rechecked_out;
}
} // namespace

bool RegridCandidate::inside_user_range (const std::vector<Constraint>& constraints) const
{
    return std::any_of (constraints.begin(), constraints.end(), [this] (const Constraint& c) {
        // Overlap is enough, and touching counts: a stretch from 10 to 14 meets a user range from
        // 14 to 20. A range with an unset end never matches.
        return c.kind == "TempoRange" && c.origin == "user" && c.t0 && c.t1 && t1 + window_margin >= *c.t0
               && t0 - window_margin <= *c.t1;
    });
}

RegridAttempt RegridAttempt::from_candidate (const RegridCandidate& candidate, const DecoderParams& params)
{
    RegridAttempt a;
    a.segment = candidate.segment;
    a.first_bar = candidate.first_bar;
    a.last_bar = candidate.last_bar;
    a.t0 = candidate.t0;
    a.t1 = candidate.t1;
    a.meter = candidate.meter;
    a.bar_length = candidate.bar_length;
    a.kind = candidate.kind;
    a.window_start = candidate.t0 - window_margin;
    a.window_end = candidate.t1 + window_margin;
    const double period = candidate.bar_length / candidate.meter;
    // The range is symmetric as a ratio: a 2.0 s bar of meter 4 gives a period of 0.5 s, and an
    // eps_tr of 0.25 then allows 0.4 to 0.625 s.
    a.p_min = period / (params.eps_tr + 1.0);
    a.p_max = (params.eps_tr + 1.0) * period;
    return a;
}

std::int64_t RegridAttempt::count_new_breaks (const std::vector<double>& new_starts, const std::vector<double>& old_starts,
                                              const DecoderParams& params) const
{
    std::int64_t count = 0;
    for (const double x : new_starts)
        if (window_start - params.delta_c <= x && x <= window_end + params.delta_c
            && ! (distance_to_nearest (old_starts, x) <= params.delta_pin))
            ++count;
    return count;
}

std::int64_t RegridAttempt::expected_beats() const
{
    // A stretch of 4 s with 2.0 s bars of meter 4 gives 8 beats; the window margin is left out.
    return py_round ((t1 - t0) / (bar_length / meter));
}

std::int64_t RegridResult::accepted_count() const noexcept
{
    return std::count_if (attempts.begin(), attempts.end(), is_kept);
}

std::vector<Constraint> RegridResult::accepted_constraints() const
{
    std::vector<Constraint> kept;
    // Numbers follow the kept attempts, not their place in the list: if the second of three was
    // dropped, the others get 1 and 2.
    std::int64_t k = 0;
    for (const auto& a : attempts)
        if (is_kept (a))
            kept.push_back (regrid_constraint (a, ++k));
    return kept;
}

void RegridResult::combine (const std::function<DecodedTimes (const std::vector<Constraint>&)>& decode,
                            const std::vector<double>& old_segment_starts, const DecoderParams& params)
{
    // Every pass drops at least one kept trial and never the last, so this ends.
    for (;;)
    {
        // Set before the decode, so that on return the constraints and the last joint decode
        // belong together.
        constraints = accepted_constraints();
        if (constraints.empty())
            return;
        const DecodedTimes joint = decode (constraints);
        // A single kept trial is not rechecked, so the loop also ends here once the drops have
        // left just one.
        if (params.regrid_recheck == 0 || constraints.size() < 2)
            return;

        std::vector<std::size_t> failed;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < attempts.size(); ++i)
        {
            const auto& a = attempts[i];
            if (! is_kept (a))
                continue;
            ++kept;
            if (count_between (joint.beats, a.window_start, a.window_end) < a.expected_beats() - 1
                || a.count_new_breaks (joint.segment_starts, old_segment_starts, params) != 0)
                failed.push_back (i);
        }
        if (failed.empty())
            return;
        if (failed.size() == kept)
        {
            // When every kept trial fails, the one with the greatest gain is spared. The strict
            // comparison favours the earlier on a tie: gains 3, 5, 5 spare the second.
            auto best = failed.begin();
            for (auto f = failed.begin(); f != failed.end(); ++f)
                if (attempts[*f].gain > attempts[*best].gain)
                    best = f;
            failed.erase (best);
        }
        for (const auto i : failed)
            attempts[i].rechecked_out = true;
    }
}

Constraint regrid_constraint (const RegridAttempt& attempt, std::int64_t k)
{
    Constraint c;
    c.id = k;
    c.kind = "TempoRange";
    c.origin = "engine";
    c.seq = k;
    c.status = "ok";
    c.t0 = attempt.window_start;
    c.t1 = attempt.window_end;
    c.pMin = attempt.p_min;
    c.pMax = attempt.p_max;
    return c;
}

void judge_regrid_attempt (RegridAttempt& attempt, const RegridScores& beat_scores, const RegridScores& bar_scores,
                           const std::vector<double>& new_beats, const std::vector<double>& old_beats,
                           const std::vector<double>& peak_times, const DecoderParams& params,
                           const std::vector<double>& new_segment_starts, const std::vector<double>& old_segment_starts)
{
    attempt.bar_gain = bar_scores.after - bar_scores.before;
    attempt.beat_gain = beat_scores.after - beat_scores.before;
    // A loss in one score can be outweighed by the other: a bar_gain of 1000 with eta 0.5 and a
    // beat_gain of -300 gives 200, which still passes.
    attempt.gain = static_cast<double> (attempt.bar_gain) * params.eta + static_cast<double> (attempt.beat_gain);

    attempt.in_window = 0;
    attempt.unmatched = 0;
    attempt.supported = 0;
    for (const double x : new_beats)
    {
        if (! (attempt.window_start <= x && x <= attempt.window_end))
            continue;
        ++attempt.in_window;
        // A beat the first decode already had needs no peak to back it.
        if (distance_to_nearest (old_beats, x) <= params.delta_pin)
            continue;
        ++attempt.unmatched;
        if (distance_to_nearest (peak_times, x) <= params.delta_ev)
            ++attempt.supported;
    }

    const std::int64_t expected = attempt.expected_beats();
    attempt.expected_less_one = expected - 1;
    attempt.new_breaks = attempt.count_new_breaks (new_segment_starts, old_segment_starts, params);

    // Without unmatched beats there is nothing to support, so the share is 1.0 and a division by
    // zero is avoided. With 4 unmatched and 3 supported it is 0.75.
    const double share = attempt.unmatched == 0
                             ? 1.0
                             : static_cast<double> (attempt.supported) / static_cast<double> (attempt.unmatched);
    attempt.accepted = attempt.gain > 0.0 && share >= params.phi_sup && attempt.in_window >= expected - 1
                       && attempt.new_breaks == 0;
}

} // namespace velmora
