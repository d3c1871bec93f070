#pragma once

// The regrid step of a fresh decode: stretches of bars that the first pass decoded at double
// or half the tempo of their neighbours are decoded again under an engine tempo range, and a
// trial is kept only when it raises the beat-and-bar score without tearing the grid apart.

#include "core/bars/meter_range.h"
#include "core/decoder/regrid_result.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace velmora
{

struct BarSegment;
struct BarTiling;
struct BeatsAndSegments;
struct Constraint;
struct DecoderParams;
struct Evidence;
struct OnsetCodes;
struct StageBResult;

/** The stretches to try, in segment order and within a segment in time order: every maximal
    run of bars that regrid_candidates flags, in the segments (up to the shorter of the two
    lists) whose tiling has bars.
    @throws std::range_error or std::out_of_range from the timing helpers for an inconsistent
    tiling. */
[[nodiscard]] std::vector<RegridCandidate> collect_regrid_candidates (const std::vector<BarSegment>& segments,
                                                                      const std::vector<BarTiling>& tilings,
                                                                      std::int32_t dominant_meter, const DecoderParams& params);

/** The candidate of the flagged run of bars `first` to `last` of a tiling, with `full_bars`
    the ascending indices of its full bars (first among them): the meter the context bars
    (up to four full bars before the run and four after it) vote for, their median length, and
    the run's span. Nothing when the run has no context bar.
    @throws std::out_of_range for bars outside the segment. */
[[nodiscard]] std::optional<RegridCandidate> make_regrid_candidate (const BarSegment& segment, const BarTiling& tiling,
                                                                    const std::vector<std::int64_t>& full_bars,
                                                                    std::int64_t first, std::int64_t last,
                                                                    std::int64_t segment_index, std::int32_t dominant_meter);

/** The first regrid_max candidates (all of them when regrid_max is 0); `skipped` becomes the
    number left out. */
[[nodiscard]] std::vector<RegridCandidate> cap_regrid_candidates (std::vector<RegridCandidate> candidates,
                                                                  const DecoderParams& params, std::int64_t& skipped);

/** The score of the beat stage's path over a graph built again from its own candidates with
    no tempo spans, Q16.
    @throws std::range_error from the tempo costs' rounding. */
[[nodiscard]] std::int64_t beat_score (const BeatsAndSegments& beats, const DecoderParams& params);

/** The sum over the segments of the score of each one's best tiling, over lattices of the
    given meters with the dominant meter present and the meter ranges, Q16.
    @throws the lattice's and the search's errors. */
[[nodiscard]] std::int64_t bar_score (const std::vector<BarSegment>& segments, const std::vector<std::int32_t>& meters,
                                      std::int32_t dominant_meter, const DecoderParams& params,
                                      const std::vector<MeterRange>& ranges);

/** The times of the beats that open a segment, in beat order. */
[[nodiscard]] std::vector<double> segment_start_times (const BeatsAndSegments& beats);

/** The regrid step. Tries every candidate of the first decode outside the user's tempo ranges
    (at most regrid_max of them) with one beat-stage decode each, records every trial in
    `result` and returns the decode the kept trials give (that trial's own decode when one was
    kept, a joint decode of them when several were), or nothing when none was kept. The trials
    run on up to `threads` threads (0 or 1: the calling thread alone) and are judged in order,
    so the outcome is the same for every thread count. `cancel`, when set, is called on the
    calling thread before every trial it runs itself and before every joint decode.
    @throws whatever cancel, the beat stage or the bar search throws; std::range_error for a
    context bar of length 0. */
[[nodiscard]] std::optional<BeatsAndSegments> regrid_step (const Evidence& evidence, const DecoderParams& params,
                                                           double duration, const OnsetCodes& full_band,
                                                           const OnsetCodes& low_band, const BeatsAndSegments& first,
                                                           const StageBResult& stage_b,
                                                           const std::vector<BarSegment>& segments, RegridResult& result,
                                                           const std::function<void()>& cancel,
                                                           const std::vector<Constraint>& constraints,
                                                           unsigned threads = 1);

} // namespace velmora
