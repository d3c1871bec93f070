/*
 * Decodes suspect stretches of a song again, each under a tempo range of its own, and keeps the
 * re-decodes that pass judgement. Candidates come from the first decode's bar tilings, one trial
 * decode is run for each, possibly on several threads, and the trials are then judged in order on
 * the calling thread. A single accepted trial is returned as it is, while several go through a
 * joint decode. An empty return means the first decode stands; attempts and engine constraints are
 * left in the result record.
 */
#include "core/decoder/regrid_step.h"

#include "core/bars/bar_decoding.h"
#include "core/bars/bar_lattice.h"
#include "core/bars/bar_tiling.h"
#include "core/beatmap/constraint.h"
#include "core/beats/beat_graph.h"
#include "core/beats/stage_a.h"
#include "core/decoder/meter_ranges.h"
#include "core/threads/shared_work.h"
#include "core/params/decoder_params.h"

#include <algorithm>

namespace velmora
{
namespace
{
std::vector<double> beat_times_of (const BeatsAndSegments& stage)
{
    std::vector<double> times;
    times.reserve (stage.beats.size());
    for (const auto& beat : stage.beats)
        times.push_back (beat.t);
    return times;
}

DecodedTimes decoded_times (const BeatsAndSegments& stage)
{
    return { beat_times_of (stage), segment_start_times (stage) };
}

std::vector<Constraint> followed_by (std::vector<Constraint> constraints, const std::vector<Constraint>& more)
{
    constraints.insert (constraints.end(), more.begin(), more.end());
    return constraints;
}
} // namespace

std::int64_t beat_score (const BeatsAndSegments& beats, const DecoderParams& params)
{
    // The first decode and the trials are all scored through this function with the same params,
    // so the beat gain compares like with like.
    const BeatGraph graph (beats.candidates, {}, params);
    return graph.path_score (beats.path);
}

std::int64_t bar_score (const std::vector<BarSegment>& segments, const std::vector<std::int32_t>& meters,
                        std::int32_t dominant_meter, const DecoderParams& params, const std::vector<MeterRange>& ranges)
{
    std::int64_t total = 0;
    for (const auto& segment : segments)
        total += search_bars (BarLattice (segment, meters, params, dominant_meter, ranges)).score;
    return total;
}

std::vector<double> segment_start_times (const BeatsAndSegments& beats)
{
    std::vector<double> starts;
    // The two lists are read in parallel, the flag from one and the time from the other at the
    // same index, up to the shorter length.
    const std::size_t n = std::min (beats.beats.size(), beats.decoded_beats.size());
    for (std::size_t i = 0; i < n; ++i)
        if (beats.decoded_beats[i].segment_start)
            starts.push_back (beats.beats[i].t);
    return starts;
}

std::optional<BeatsAndSegments> regrid_step (const Evidence& evidence, const DecoderParams& params, double duration,
                                             const OnsetCodes& full_band, const OnsetCodes& low_band,
                                             const BeatsAndSegments& first, const StageBResult& stage_b,
                                             const std::vector<BarSegment>& segments, RegridResult& result,
                                             const std::function<void()>& cancel,
                                             const std::vector<Constraint>& constraints, unsigned threads)
{
    auto candidates = collect_regrid_candidates (segments, stage_b.tilings, stage_b.dominant_meter, params);
    // Stretches in user ranges go before the cap is applied, so they use up none of regrid_max and
    // are not counted in skipped.
    std::erase_if (candidates, [&] (const RegridCandidate& c) { return c.inside_user_range (constraints); });
    candidates = cap_regrid_candidates (std::move (candidates), params, result.skipped);
    if (candidates.empty())
        return std::nullopt;

    auto meters = stage_b.meters;
    std::sort (meters.begin(), meters.end());
    const auto ranges = meter_ranges (constraints);
    const std::int64_t old_beat_score = beat_score (first, params);
    std::int64_t old_bar_score = 0;
    for (const auto& tiling : stage_b.tilings)
        old_bar_score += tiling.score;
    const auto old_beats = beat_times_of (first);
    const auto old_starts = segment_start_times (first);
    const auto peaks = peak_times (first.peaks);

    // The trials depend only on the first decode, so they may run at once; they are judged
    // afterwards in candidate order, as one thread running them in turn would judge them.
    struct Trial
    {
        std::optional<BeatsAndSegments> decode;
        DecodedTimes times;
        std::int64_t beat_score = 0;
        std::int64_t bar_score = 0;
    };
    std::vector<RegridAttempt> attempts;
    for (const auto& candidate : candidates)
        attempts.push_back (RegridAttempt::from_candidate (candidate, params));
    std::vector<Trial> trials (attempts.size());
    share_work (
        attempts.size(), threads,
        [&] (std::size_t k) {
            // Each call writes only to its own slot, and the vector keeps its size while the work
            // runs, so the calls need no lock between them.
            auto& trial = trials[k];
            // Each trial adds a single range, so its number is 1, the same one
            // accepted_constraints gives when just one trial is kept.
            trial.decode = decode_stage_a (evidence, followed_by (constraints, { regrid_constraint (attempts[k], 1) }),
                                           params, duration, full_band, low_band, { first.search.get(), false });
            trial.times = decoded_times (*trial.decode);
            trial.beat_score = beat_score (*trial.decode, params);
            trial.bar_score = bar_score (trial.decode->segments, meters, stage_b.dominant_meter, params, ranges);
        },
        cancel);

    std::optional<BeatsAndSegments> best;
    for (std::size_t k = 0; k < attempts.size(); ++k)
    {
        auto& attempt = attempts[k];
        auto& trial = trials[k];
        judge_regrid_attempt (attempt, { old_beat_score, trial.beat_score }, { old_bar_score, trial.bar_score },
                              trial.times.beats, old_beats, peaks, params, trial.times.segment_starts, old_starts);
        // A later accepted trial overwrites an earlier one, which does no harm because best is
        // returned only when exactly one was kept.
        if (attempt.accepted)
            best = std::move (trial.decode);
        // Releases the trial's decode once it is judged, so memory falls as the loop goes on.
        trial = Trial {};
        result.attempts.push_back (std::move (attempt));
    }

    const auto kept = result.accepted_count();
    if (kept == 0)
        return std::nullopt;
    if (kept == 1)
    {
        // The trial was already decoded under the caller's constraints followed by this very
        // range, so no joint decode is needed.
        result.constraints = result.accepted_constraints();
        return best;
    }

    // Each joint decode replaces the one before. The last call combine makes uses the constraints
    // it leaves in the result, so the two match at the return.
    std::optional<BeatsAndSegments> joint;
    const auto decode_jointly = [&] (const std::vector<Constraint>& kept_constraints) {
        // These decodes run outside share_work, so cancel is called here before each one; an empty
        // function is skipped.
        if (cancel)
            cancel();
        joint = decode_stage_a (evidence, followed_by (constraints, kept_constraints), params, duration, full_band, low_band,
                                { first.search.get(), true });
        return decoded_times (*joint);
    };
    result.combine (decode_jointly, old_starts, params);
    if (result.constraints.empty())
        return std::nullopt;
    return joint;
}

} // namespace velmora
