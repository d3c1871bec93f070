#pragma once

// The records of the regrid step: the stretches it tries, how each trial was judged, and the
// engine tempo ranges the kept trials stand for.

#include "core/beatmap/constraint.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora
{

struct DecoderParams;

/** One stretch of suspect bars to re-decode. Times are seconds. */
struct RegridCandidate
{
    std::int64_t segment = 0;   ///< index of the segment
    std::int64_t first_bar = 0; ///< index of the first suspect bar in the segment's tiling
    std::int64_t last_bar = 0;  ///< index of the last suspect bar
    double t0 = 0.0;            ///< time of the first suspect bar's first beat
    double t1 = 0.0;            ///< time of the beat after the last suspect bar, or the segment's extrapolated end
    std::int32_t meter = 0;     ///< meter voted by the context bars
    double bar_length = 0.0;    ///< median length of the context bars of that meter
    std::string kind;           ///< "b" when the first suspect bar has the voted meter, else "a"

    /** Whether a user TempoRange with both ends set meets the stretch, within 0.000001 s:
        such a stretch is the user's and is never re-decoded. */
    [[nodiscard]] bool inside_user_range (const std::vector<Constraint>& constraints) const;
};

/** The beat times of one decode. */
struct DecodedTimes
{
    std::vector<double> beats;          ///< seconds, in beat order
    std::vector<double> segment_starts; ///< seconds, the beats that open a segment
};

/** A score before and after a trial, Q16. */
struct RegridScores
{
    std::int64_t before = 0;
    std::int64_t after = 0;
};

/** One trial: the candidate, its tempo range and how it was judged. */
struct RegridAttempt
{
    std::int64_t segment = 0;
    std::int64_t first_bar = 0;
    std::int64_t last_bar = 0;
    double t0 = 0.0;
    double t1 = 0.0;
    std::int32_t meter = 0;
    double bar_length = 0.0;
    std::string kind;

    double window_start = 0.0;           ///< t0 - 0.000001, seconds
    double window_end = 0.0;             ///< t1 + 0.000001, seconds
    double p_min = 0.0;                  ///< shortest beat interval of the trial's range, seconds
    double p_max = 0.0;                  ///< longest one, seconds
    std::int64_t beat_gain = 0;          ///< new beat score - old, Q16
    std::int64_t bar_gain = 0;           ///< new bar score - old, Q16
    double gain = 0.0;                   ///< bar_gain x eta + beat_gain
    std::int64_t unmatched = 0;          ///< new beats in the window with no old beat within delta_pin
    std::int64_t supported = 0;          ///< of those, the ones with a model beat peak within delta_ev
    std::int64_t in_window = 0;          ///< new beats in the window
    std::int64_t expected_less_one = 0;  ///< the window's expected beat count, less one
    std::int64_t new_breaks = 0;         ///< new segment starts near the window with no old one within delta_pin
    bool accepted = false;               ///< the trial passed its own test
    bool rechecked_out = false;          ///< the joint recheck dropped it

    /** The attempt of a candidate: its window and the beat-interval range eps_tr wide around
        bar_length / meter; nothing judged yet. */
    [[nodiscard]] static RegridAttempt from_candidate (const RegridCandidate& candidate, const DecoderParams& params);

    /** The segment starts of a decode within delta_c of the window (ends included) that lie
        farther than delta_pin from every old segment start (or where there is none). */
    [[nodiscard]] std::int64_t count_new_breaks (const std::vector<double>& new_starts,
                                                 const std::vector<double>& old_starts, const DecoderParams& params) const;

    /** py_round of the window's length in beats of bar_length / meter.
        @throws std::range_error when that quotient is not finite. */
    [[nodiscard]] std::int64_t expected_beats() const;
};

/** Everything the regrid step tried and kept; the caller creates it empty. */
struct RegridResult
{
    std::vector<RegridAttempt> attempts;  ///< in trial order
    std::vector<Constraint> constraints;  ///< the engine tempo ranges of the kept trials
    std::int64_t skipped = 0;             ///< candidates regrid_max left untried

    /** The attempts that are accepted and not rechecked out. */
    [[nodiscard]] std::int64_t accepted_count() const noexcept;

    /** regrid_constraint of each accepted attempt not rechecked out, numbered from 1. */
    [[nodiscard]] std::vector<Constraint> accepted_constraints() const;

    /** Decodes the kept trials together through `decode` (given the kept constraints, it
        decodes under the caller's constraints followed by them) and, with regrid_recheck 1,
        drops the kept trials that the joint decode does not bear out (keeping always the
        first of the greatest gain), decoding again until every kept trial holds. Leaves
        `constraints` as the constraints of the last joint decode.
        @throws std::bad_function_call when decode is empty and a joint decode is needed;
        whatever decode throws. */
    void combine (const std::function<DecodedTimes (const std::vector<Constraint>&)>& decode,
                  const std::vector<double>& old_segment_starts, const DecoderParams& params);
};

/** The trial constraint of an attempt: an engine TempoRange with id and seq k, status "ok",
    over the attempt's window and interval range, every other field absent. */
[[nodiscard]] Constraint regrid_constraint (const RegridAttempt& attempt, std::int64_t k);

/** Fills the attempt's gains, counts and verdict from the scores before and after the trial,
    the trial's beat times and segment starts against the first decode's, and the model's beat
    peaks (all times ascending, seconds).
    @throws std::range_error when the expected beat count is not finite. */
void judge_regrid_attempt (RegridAttempt& attempt, const RegridScores& beat_scores, const RegridScores& bar_scores,
                           const std::vector<double>& new_beats, const std::vector<double>& old_beats,
                           const std::vector<double>& peak_times, const DecoderParams& params,
                           const std::vector<double>& new_segment_starts, const std::vector<double>& old_segment_starts);

} // namespace velmora
