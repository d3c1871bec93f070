/*
 * Follows beat candidates from activation codes to a sorted list. find_beat_peaks turns codes into
 * timed peaks, fill_gaps adds evenly spaced beats between strong peaks and pins, and
 * assemble_candidates and sort_candidates merge these with range fills and pins into parallel
 * arrays. The pieces of gap filling (local period, splitting, the allowed check and the anchors)
 * are tested alone first, so a failure in fill_gaps can be narrowed down. Expected times are
 * worked out by hand or by a separate formula.
 */
#include "beats_test_support.h"

#include "core/beats/beat_candidates.h"
#include "core/beats/beat_peaks.h"
#include "core/beats/gap_fills.h"
#include "core/beats/stage_a_constraints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using beats_test::builtin_params;
using beats_test::strong_peak;
using beats_test::strong_run;
using beats_test::weak_peak;

// Frames not listed stay at code 0. A listed frame must be below n, because the write is not
// bounds-checked; if a frame is listed twice, the later code wins.
std::vector<std::uint8_t> codes_with (std::size_t n, std::vector<std::pair<std::size_t, std::uint8_t>> set)
{
    std::vector<std::uint8_t> codes (n, 0);
    for (const auto& [frame, code] : set)
        codes[frame] = code;
    return codes;
}

double centroid_time (const std::vector<std::uint8_t>& codes, std::int64_t m, const DecoderParams& params)
{
    double weighted = 0.0;
    double total = 0.0;
    const auto n = static_cast<std::int64_t> (codes.size());
    for (auto i = std::max<std::int64_t> (0, m - 3); i <= std::min<std::int64_t> (m + 3, n - 1); ++i)
    {
        weighted += static_cast<double> (i) * params.PB[codes[static_cast<std::size_t> (i)]];
        total += params.PB[codes[static_cast<std::size_t> (i)]];
    }
    return weighted / total / 50.0;
}

//==============================================================================
TEST (BeatPeaks, FollowTheLocalMaximaAndTheirGroups)
{
    const auto& params = builtin_params();
    struct Expected { std::int64_t frame; std::int32_t code; };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> codes;
        std::vector<Expected> peaks;
    };
    // A frame is a maximum when no code within three frames is higher, so ties all qualify and are
    // then grouped. Maxima at 10 and 13 have their middle at 11.5, which becomes frame 11, and the
    // peak keeps the maxima's code 200 although frame 11 itself holds 0. At 10 and 14 neither
    // window reaches the other, so the lower 180 survives.
    const Case cases[] = {
        { "no codes", {}, {} },
        { "background only", std::vector<std::uint8_t> (40, 0), {} },
        { "a flat top gives one peak at its middle", codes_with (20, { { 8, 200 }, { 9, 200 }, { 10, 200 } }), { { 9, 200 } } },
        { "maxima three frames apart are one group", codes_with (30, { { 10, 200 }, { 13, 200 } }), { { 11, 200 } } },
        { "maxima four frames apart are two peaks", codes_with (30, { { 10, 200 }, { 14, 180 } }), { { 10, 200 }, { 14, 180 } } },
        { "a maximum in the first frames is judged over the clipped window", codes_with (10, { { 0, 200 }, { 1, 100 } }), { { 0, 200 } } },
        { "a maximum in the last frames is judged over the clipped window", codes_with (10, { { 9, 200 }, { 8, 100 } }), { { 9, 200 } } },
        { "a code below p_min is never a maximum", codes_with (20, { { 10, 20 } }), {} },
        { "a code at p_min is a maximum", codes_with (20, { { 10, 30 } }), { { 10, 30 } } },
        { "a higher code within three frames hides a maximum", codes_with (20, { { 10, 150 }, { 12, 200 } }), { { 12, 200 } } },
    };
    // The two threshold cases rely on codes 20 and 30 lying on either side of p_min; with other
    // tables they would no longer test the limit.
    ASSERT_LT (params.PB[20], params.p_min);
    ASSERT_GE (params.PB[30], params.p_min);

    for (const auto& c : cases)
    {
        const auto peaks = find_beat_peaks (c.codes, 50.0, params);
        ASSERT_EQ (peaks.size(), c.peaks.size()) << c.name;
        for (std::size_t i = 0; i < peaks.size(); ++i)
        {
            EXPECT_EQ (peaks[i].frame, c.peaks[i].frame) << c.name;
            EXPECT_EQ (peaks[i].code, c.peaks[i].code) << c.name;
            EXPECT_DOUBLE_EQ (peaks[i].time, centroid_time (c.codes, peaks[i].frame, params)) << c.name;
        }
    }
}

TEST (BeatPeaks, ACentroidFarFromTheCentreGivesTheCentreFrame)
{
    // Maxima at 10 and 13 make the centre 11, but the weight of frames 13 and 14 pulls the
    // centroid past 12.
    const auto codes = codes_with (30, { { 10, 250 }, { 13, 250 }, { 14, 249 } });
    const auto peaks = find_beat_peaks (codes, 50.0, builtin_params());
    ASSERT_EQ (peaks.size(), 1u);
    EXPECT_EQ (peaks[0].frame, 11);
    // Confirms the premise: the centroid really lies more than one frame from the centre.
    // Otherwise the next check could not tell the fallback to 11 / 50 from an ordinary centroid.
    EXPECT_GT (centroid_time (codes, 11, builtin_params()) * 50.0 - 11.0, 1.0);
    EXPECT_DOUBLE_EQ (peaks[0].time, 11.0 / 50.0);
}

TEST (BeatPeaks, TheNearestPeakPrefersTheEarlierOnATie)
{
    // Both peaks share frame 0, so only their times can decide which is nearer.
    const std::vector<BeatPeak> peaks { { 0, 200, 1.0 }, { 0, 200, 2.0 } };
    struct Case { const char* name; double x; std::optional<std::size_t> expected; };
    const Case cases[] = {
        { "before every peak", 0.2, 0 },
        { "nearer the first", 1.4, 0 },
        { "exactly between", 1.5, 0 },
        { "nearer the second", 1.6, 1 },
        { "on the second", 2.0, 1 },
        { "after every peak", 9.0, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (nearest_peak (peaks, c.x), c.expected) << c.name;
    EXPECT_FALSE (nearest_peak ({}, 1.0).has_value());
}

//==============================================================================
TEST (GapFillParts, LocalPeriodIsTheMedianOfUsableIntervals)
{
    struct Case { const char* name; std::vector<double> intervals; std::optional<double> period; };
    // Intervals outside I_min to I_max are dropped before counting, and at least two must remain.
    // From 0.1, 0.5, 0.7 the first goes and the period is 0.6; from 0.5, 3.0 only one is left, so
    // there is no period.
    const Case cases[] = {
        { "none", {}, std::nullopt },
        { "one interval is not enough", { 0.5 }, std::nullopt },
        { "two intervals", { 0.5, 0.6 }, 0.55 },
        { "an interval beyond I_max is not used", { 0.5, 3.0 }, std::nullopt },
        { "an interval below I_min is not used", { 0.1, 0.5, 0.7 }, 0.6 },
        { "an even count takes the mean of the middle two", { 0.7, 0.4, 0.6, 0.5 }, 0.55 },
        { "an odd count takes the middle", { 0.7, 0.4, 0.6 }, 0.6 },
    };
    for (const auto& c : cases)
    {
        const auto period = local_period (c.intervals, builtin_params());
        ASSERT_EQ (period.has_value(), c.period.has_value()) << c.name;
        if (period)
        {
            EXPECT_DOUBLE_EQ (*period, *c.period) << c.name;
        }
    }
}

TEST (GapFillParts, SplitEvenlyCutsIntoEqualParts)
{
    // The second argument is a length, not an end time: 2.0 s from 1.0 in four parts steps by 0.5.
    // Only the inner cuts are returned, so the ends at 1.0 and 3.0 are missing, and one part or
    // zero parts gives nothing.
    EXPECT_EQ (split_evenly (1.0, 2.0, 4), (std::vector<double> { 1.5, 2.0, 2.5 }));
    EXPECT_EQ (split_evenly (0.0, 1.5, 3), (std::vector<double> { 0.5, 1.0 }));
    EXPECT_TRUE (split_evenly (0.0, 1.0, 1).empty());
    EXPECT_TRUE (split_evenly (0.0, 1.0, 0).empty());
}

TEST (GapFillParts, FillAllowedKeepsAwayFromPeaksAndSpans)
{
    auto params = builtin_params();
    params.delta_merge = 0.0625; // a binary fraction, so the boundary is exact
    StageAConstraints constraints;
    constraints.forbid_spans.push_back ({ 5.0, 6.0 });
    constraints.lock_spans.push_back ({ 8.0, 9.0, {} });
    const std::vector<double> peaks { 1.0, 2.0 };

    // The distance limit is inclusive, so a fill exactly delta_merge from a peak is refused. Spans
    // are half-open: their start is refused and their end is allowed.
    struct Case { const char* name; double x; bool allowed; };
    const Case cases[] = {
        { "far from everything", 3.5, true },
        { "exactly delta_merge after a peak", 1.0625, false },
        { "exactly delta_merge before a peak", 1.9375, false },
        { "just beyond delta_merge", 1.125, true },
        { "before the first peak", 0.5, true },
        { "on a peak", 2.0, false },
        { "at the start of a forbid span", 5.0, false },
        { "at the end of a forbid span", 6.0, true },
        { "inside a lock span", 8.5, false },
        { "at the end of a lock span", 9.0, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fill_allowed (c.x, peaks, constraints, params), c.allowed) << c.name;
}

TEST (GapFillParts, AnchorsAreStrongPeaksAndPins)
{
    const std::vector<BeatPeak> peaks { strong_peak (1.0), weak_peak (1.5), strong_peak (3.0) };
    const std::vector<double> pins { 0.5, 2.0 };
    // The weak peak at 1.5 is left out, and pins are merged in by time rather than appended.
    EXPECT_EQ (fill_anchors (peaks, pins, builtin_params()), (std::vector<double> { 0.5, 1.0, 2.0, 3.0 }));
}

//==============================================================================
std::vector<BeatPeak> joined (std::vector<BeatPeak> a, const std::vector<BeatPeak>& b)
{
    // Appends without sorting, so the order of the result is the order of the arguments.
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

TEST (GapFills, FillSteadyStretchesBetweenAnchors)
{
    StageAConstraints forbid;
    forbid.forbid_spans.push_back ({ 2.9, 3.1 });
    StageAConstraints lock;
    lock.lock_spans.push_back ({ 2.4, 2.6, {} });

    // The runs end at 2.0 and resume at 3.5. That 1.5 s gap is three periods of 0.5, which gives
    // fills at 2.5 and 3.0; the constraint cases below each knock out one of them and expect the
    // other to stay.
    const auto steady_gap = joined (strong_run (0.0, 0.5, 5), strong_run (3.5, 0.5, 5));
    struct Case
    {
        const char* name;
        std::vector<BeatPeak> peaks;
        std::vector<double> pins;
        StageAConstraints constraints;
        std::vector<double> fills;
    };
    // In the unequal cases the gap is divided by a period and rounded to a number of parts. With
    // 0.50 and 0.55 a gap of 2.5 s makes five parts either way, too many; 1.8 s makes 3.6, so four
    // parts of 0.45; 2.3 s makes five with the left period but 4.18, so four parts of 0.575, with
    // the right. With 0.50 and 0.52 the mean is about 0.51, and 2.5 s gives five parts, which the
    // larger limit accepts.
    const Case cases[] = {
        { "a steady run has nothing to fill", strong_run (0.0, 0.5, 10), {}, {}, {} },
        { "two missing beats", steady_gap, {}, {}, { 2.5, 3.0 } },
        { "a pin is an anchor", joined (strong_run (0.0, 0.5, 5), strong_run (4.0, 0.5, 4)), { 3.5 }, {}, { 2.5, 3.0 } },
        { "a fill near a weak peak is dropped alone", joined (steady_gap, { weak_peak (2.53) }), {}, {}, { 3.0 } },
        { "a fill in a forbid span is dropped alone", steady_gap, {}, forbid, { 2.5 } },
        { "a fill in a lock span is dropped alone", steady_gap, {}, lock, { 3.0 } },
        { "one interval on each side gives no period", { strong_peak (0.0), strong_peak (0.5), strong_peak (2.0), strong_peak (2.5) }, {}, {}, {} },
        // Periods 0.50 and 0.55 differ by 10 %: 0.50 is tried first, with at most K_fill1 parts.
        { "unequal tempos: five parts exceed K_fill1", joined (strong_run (0.0, 0.5, 5), strong_run (4.5, 0.55, 5)), {}, {}, {} },
        { "unequal tempos: the left period first", joined (strong_run (0.0, 0.5, 5), strong_run (3.8, 0.55, 5)), {}, {}, { 2.45, 2.9, 3.35 } },
        { "unequal tempos: the right period when the left fails", joined (strong_run (0.0, 0.5, 5), strong_run (4.3, 0.55, 5)), {}, {}, { 2.575, 3.15, 3.725 } },
        // Periods 0.50 and 0.52 are one tempo: their geometric mean, with up to K_fill2 parts.
        { "one tempo: five parts within K_fill2", joined (strong_run (0.0, 0.5, 5), strong_run (4.5, 0.52, 5)), {}, {}, { 2.5, 3.0, 3.5, 4.0 } },
    };
    for (const auto& c : cases)
    {
        const auto fills = fill_gaps (c.peaks, c.pins, c.constraints, builtin_params());
        ASSERT_EQ (fills.size(), c.fills.size()) << c.name;
        for (std::size_t i = 0; i < fills.size(); ++i)
            EXPECT_NEAR (fills[i], c.fills[i], 1e-12) << c.name;
    }
}

TEST (GapFills, AreCutAtTheRoundedNumberOfPeriods)
{
    // A gap of 2.6 s between runs at 0.5 s is five parts of 0.52 s, within eps_fill of 0.5.
    const auto peaks = joined (strong_run (0.0, 0.5, 5), strong_run (4.6, 0.5, 5));
    // 2.6 / 0.5 is 5.2, rounded to five. The fills land at 2.52, 3.04, 3.56 and 4.08, so the gap
    // is shared out equally instead of stepping by 0.5 and leaving a long last interval.
    const auto fills = fill_gaps (peaks, {}, {}, builtin_params());
    ASSERT_EQ (fills.size(), 4u);
    for (std::size_t j = 0; j < fills.size(); ++j)
        EXPECT_DOUBLE_EQ (fills[j], (static_cast<double> (j + 1) * 2.6) / 5.0 + 2.0);
}

//==============================================================================
TEST (Candidates, AreAssembledWithTheirScores)
{
    const auto& params = builtin_params();
    const std::vector<BeatPeak> peaks { { 50, 200, 1.0 } };
    // The three time lists are gap fills, range fills and pins, in that order, and become kinds 1,
    // 2 and 3. Only the peak has a code to look up in UB and SKW; the others carry -1. Both sorts
    // of fill pay gamma, while a pin costs nothing.
    const auto c = assemble_candidates (peaks, std::vector<double> { 2.0 }, std::vector<double> { 3.0 },
                                        std::vector<double> { 4.0 }, params);
    ASSERT_EQ (c.size(), 4u);
    EXPECT_EQ (c.kind, (std::vector<std::int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ (c.code, (std::vector<std::int32_t> { 200, -1, -1, -1 }));
    EXPECT_EQ (c.emission, (std::vector<std::int64_t> { params.UB[200], -params.gamma_q16(), -params.gamma_q16(), 0 }));
    EXPECT_EQ (c.skip, (std::vector<std::int64_t> { params.SKW[200], 0, 0, 0 }));
}

TEST (Candidates, SortByTimeThenHigherKindFirst)
{
    // The emission values serve as labels that show where each row went. The two gap fills at 1.0
    // tie on time and kind, so 12 before 13 requires a stable sort. Checking emission, kind and
    // time together shows that these parallel arrays are reordered alike.
    BeatCandidates c;
    beats_test::add_candidate (c, 1.0, candidate_peak, 10);
    beats_test::add_candidate (c, 0.5, candidate_peak, 11);
    beats_test::add_candidate (c, 1.0, candidate_gap_fill, 12);
    beats_test::add_candidate (c, 1.0, candidate_gap_fill, 13);
    beats_test::add_candidate (c, 1.0, candidate_range_fill, 14);
    beats_test::add_candidate (c, 1.0, candidate_pin, 15);
    const auto sorted = sort_candidates (c);
    EXPECT_EQ (sorted.emission, (std::vector<std::int64_t> { 11, 15, 14, 12, 13, 10 }));
    EXPECT_EQ (sorted.kind, (std::vector<std::int32_t> { 0, 3, 2, 1, 1, 0 }));
    EXPECT_EQ (sorted.time, (std::vector<double> { 0.5, 1.0, 1.0, 1.0, 1.0, 1.0 }));
}

} // namespace
} // namespace velmora
