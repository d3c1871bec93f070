/*
 * Checks how wrong-tempo runs are found and screened, in the order the stages feed each other:
 * intervals between beats are marked usable, their typical length gives the period, each is
 * labelled by its ratio to that period, long runs of one label become proposals, and screening
 * writes a reason on those refused. The stages are called one at a time on small maps made from
 * lists of times, often with labels or a period set by hand, so a failure points at one stage. An
 * empty reason means that a proposal is allowed.
 */
#include "core/decoder/relevel_proposals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Each beat's model time equals its time, so the two can only disagree where a test changes one.
// Ids count from 1, and the map has no bars or evidence.
velmora::BeatMap map_of_times (const std::vector<double>& times)
{
    velmora::BeatMap map;
    auto beats = std::make_shared<std::vector<velmora::Beat>>();
    for (const double t : times)
    {
        velmora::Beat b;
        b.id = static_cast<std::int64_t> (beats->size()) + 1;
        b.t = t;
        b.tModel = t;
        b.src = "model";
        beats->push_back (b);
    }
    map.beats = beats;
    return map;
}

// Either end may be missing, because the tests need ranges with only a start. The period bounds
// just complete the constraint.
velmora::Constraint user_range (std::optional<double> t0, std::optional<double> t1)
{
    velmora::Constraint c;
    c.id = 1;
    c.kind = "TempoRange";
    c.origin = "user";
    c.status = "ok";
    c.t0 = t0;
    c.t1 = t1;
    c.pMin = 0.4;
    c.pMax = 0.6;
    return c;
}

// The limits probed below, such as 1.6, 8 s or 0.35, come from this parameter set, so the edge
// cases have to move along with it.
velmora::DecoderParams relevel_set()
{
    return velmora::DecoderParams::builtin ("stage-ab-6");
}

void flag_beat (velmora::BeatMap& map, std::size_t index, const char* flag)
{
    // The beats are shared and read-only through the map, so they are copied, flagged and put
    // back. Copies of the map made earlier keep their unflagged beats.
    auto beats = std::make_shared<std::vector<velmora::Beat>> (*map.beats);
    (*beats)[index].flags.emplace_back (flag);
    map.beats = beats;
}

TEST (RelevelIntervals, LabelsFollowTheRatioWindowsWithBothEndsIncluded)
{
    struct Case
    {
        const char* name;
        // The period passed below is 1.0 s, so the length in seconds is also the ratio that is
        // tested. The fast window mirrors the slow one: 1 / 2.5 is 0.4 and 1 / 1.6 is 0.625.
        // Lengths beyond either window count as normal again.
        double length;
        const char* label;
    };
    const Case cases[] = {
        { "slow window start", 1.6, "slow" },   { "slow window end", 2.5, "slow" },
        { "just under slow", 1.59, "normal" },  { "just over slow", 2.51, "normal" },
        { "fast window start", 0.4, "fast" },   { "fast window end", 0.625, "fast" },
        { "just under fast", 0.39, "normal" },  { "just over fast", 0.63, "normal" },
        { "the period itself", 1.0, "normal" },
    };
    for (const auto& c : cases)
    {
        const auto labels = velmora::label_intervals (map_of_times ({ 0.0, c.length }), 1.0, relevel_set());
        ASSERT_EQ (labels.size(), 1U) << c.name;
        EXPECT_EQ (labels[0], c.label) << c.name;
    }
}

TEST (RelevelIntervals, SegmentStartsAndUserRangesBreakTheRunAndLeaveThePeriodAlone)
{
    // Read whole, the intervals 0.5, 0.5, 2, 2, 2 have the median 2; only the first two are usable.
    auto broken = map_of_times ({ 0.0, 0.5, 1.0, 3.0, 5.0, 7.0 });
    // A segment start breaks the interval that ends on the flagged beat. Flags on beats 3, 4 and 5
    // therefore remove intervals 2, 3 and 4, the three of 2 s, and the period falls back to 0.5 s.
    flag_beat (broken, 3, "segment-start");
    flag_beat (broken, 4, "segment-start");
    flag_beat (broken, 5, "segment-start");
    EXPECT_EQ (velmora::usable_intervals (broken), (std::vector<bool> { true, true, false, false, false }));
    EXPECT_EQ (velmora::engine_beat_period (broken), 0.5);
    EXPECT_EQ (velmora::label_intervals (broken, 0.5, relevel_set()),
               (std::vector<std::string> { "normal", "normal", "break", "break", "break" }));

    auto corrected = map_of_times ({ 0.0, 0.5, 1.0, 3.0, 5.0, 7.0 });
    // The range holds the beats at 3, 5 and 7 s. The interval from 1 to 3 s is broken too,
    // although it starts outside: one end inside a user's range is enough.
    corrected.constraints.push_back (user_range (2.9, 7.1));
    EXPECT_EQ (velmora::usable_intervals (corrected), (std::vector<bool> { true, true, false, false, false }));
    EXPECT_EQ (velmora::engine_beat_period (corrected), 0.5);

    // A missing end counts as 0 s, so such a range holds only a beat at 0 s itself.
    auto open_ended = map_of_times ({ 0.0, 0.5, 1.0 });
    open_ended.constraints.push_back (user_range (0.0, std::nullopt));
    EXPECT_EQ (velmora::usable_intervals (open_ended), (std::vector<bool> { false, true }));

    // An engine range is the decoder's own and breaks nothing.
    auto engine = map_of_times ({ 0.0, 0.5, 1.0 });
    engine.constraints.push_back (user_range (0.0, 2.0));
    engine.constraints.back().origin = "engine";
    EXPECT_EQ (velmora::usable_intervals (engine), (std::vector<bool> { true, true }));

    auto all_broken = map_of_times ({ 0.0, 1.0 });
    flag_beat (all_broken, 1, "segment-start");
    // With no usable interval there is no period, rather than zero, and a single beat gives the
    // same answer because it has no interval at all.
    EXPECT_EQ (velmora::engine_beat_period (all_broken), std::nullopt);
    EXPECT_EQ (velmora::engine_beat_period (map_of_times ({ 3.0 })), std::nullopt);
}

TEST (RelevelIntervals, SteadinessIsThePopulationSpreadOfFiveOrMoreNormalIntervals)
{
    const std::vector<double> times { 0.0, 1.0, 2.1, 3.0, 4.0, 5.2, 7.2 };
    const auto map = map_of_times (times);
    auto labels = velmora::label_intervals (map, 1.0, relevel_set());
    ASSERT_EQ (labels, (std::vector<std::string> { "normal", "normal", "normal", "normal", "normal", "slow" }));

    std::vector<double> x;
    // Stops before the last interval, the slow one of 2.0 s, which must not count. The five others
    // are 1.0, 1.1, 0.9, 1.0 and 1.2 s, and their logarithms have a spread of about 0.097.
    // Dividing by four instead of five would give about 0.109, far outside the tolerance.
    for (std::size_t i = 0; i + 2 < times.size(); ++i)
        x.push_back (std::log (times[i + 1] - times[i]));
    double mean = 0.0;
    for (const double v : x)
        mean += v / static_cast<double> (x.size());
    double variance = 0.0;
    for (const double v : x)
        variance += (v - mean) * (v - mean) / static_cast<double> (x.size());
    const auto steadiness = velmora::tempo_steadiness (map, labels, 1.0);
    ASSERT_TRUE (steadiness.has_value());
    EXPECT_NEAR (*steadiness, std::sqrt (variance), 1e-12);

    // Relabelling one interval leaves four normal ones, too few for a spread, so the result is
    // empty instead of a figure from a small sample.
    labels[0] = "break";
    EXPECT_EQ (velmora::tempo_steadiness (map, labels, 1.0), std::nullopt) << "four normal intervals";
}

TEST (RelevelProposals, RunsMustBeLongAndManyEnough)
{
    struct Case
    {
        const char* name;
        std::vector<double> times;
        std::vector<std::string> labels;
        std::size_t proposals;
    };
    // The labels are given by hand and need not fit the times, which lets count and duration be
    // tested apart. A slow run needs three intervals and 8.0 s, with the limit itself included; a
    // fast one needs six intervals. The run split by a break lasts 13 s in all but has only two
    // intervals on each side.
    const Case cases[] = {
        { "three slow intervals over 8.0 s", { 0.0, 2.5, 5.0, 8.0 }, { "slow", "slow", "slow" }, 1 },
        { "three slow intervals over 7.99 s", { 0.0, 2.5, 5.0, 7.99 }, { "slow", "slow", "slow" }, 0 },
        { "two slow intervals over 10 s", { 0.0, 5.0, 10.0 }, { "slow", "slow" }, 0 },
        { "six fast intervals over 9 s", { 0, 1.5, 3, 4.5, 6, 7.5, 9 }, { "fast", "fast", "fast", "fast", "fast", "fast" }, 1 },
        { "five fast intervals over 9 s", { 0, 1.8, 3.6, 5.4, 7.2, 9 }, { "fast", "fast", "fast", "fast", "fast" }, 0 },
        { "a break splits the run", { 0, 2.5, 5, 8, 10.5, 13 }, { "slow", "slow", "break", "slow", "slow" }, 0 },
        { "normal intervals make none", { 0, 3, 6, 9 }, { "normal", "normal", "normal" }, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::relevel_proposals (map_of_times (c.times), c.labels, relevel_set()).size(), c.proposals)
            << c.name;

    const auto map = map_of_times ({ 0.0, 1.0, 3.0, 5.0, 7.0, 9.0, 10.0 });
    const auto found
        = velmora::relevel_proposals (map, { "normal", "slow", "slow", "slow", "slow", "normal" }, relevel_set());
    ASSERT_EQ (found.size(), 1U);
    EXPECT_EQ (found[0].kind, "slow");
    // These are beat positions: the run covers intervals 1 to 4, so it starts on beat 1 and ends
    // on beat 5, the closing beat of its last interval. From 1.0 to 9.0 s it is exactly 8 s long.
    EXPECT_EQ (found[0].first, 1);
    EXPECT_EQ (found[0].end, 5);
    EXPECT_EQ (found[0].t0, 1.0);
    EXPECT_EQ (found[0].t1, 9.0);
    EXPECT_EQ (found[0].reason, "");
}

velmora::RelevelProposal proposal (const char* kind, std::int64_t first, std::int64_t end, const velmora::BeatMap& map)
{
    velmora::RelevelProposal p;
    p.kind = kind;
    p.first = first;
    p.end = end;
    // Both positions must be beats of the map, since they are used as indexes without a check, and
    // the end is the run's last beat rather than one past it.
    p.t0 = (*map.beats)[static_cast<std::size_t> (first)].t;
    p.t1 = (*map.beats)[static_cast<std::size_t> (end)].t;
    return p;
}

TEST (RelevelProposals, ScreeningGivesTheFirstReasonThatHolds)
{
    // Beat 1 lies at 10 s, where the model placed it at 9.9 s: the span reaches the anchor.
    auto map = map_of_times ({ 0.0, 10.0, 20.0, 30.0 });
    {
        auto beats = std::make_shared<std::vector<velmora::Beat>> (*map.beats);
        (*beats)[1].tModel = 9.9;
        map.beats = beats;
    }
    struct Case
    {
        const char* name;
        const char* kind;
        double bpm;
        std::optional<double> steadiness;
        std::optional<velmora::Constraint> range;
        const char* reason;
    };
    // The reasons are tried in the order steadiness, bpm, user range: at 190 BPM a missing
    // steadiness still gives "steadiness", and an overlapping range still gives "bpm". The span
    // runs from 9.9 to 20 s with a tiny margin, so a range starting 0.000001 s after its end still
    // touches it, while one ending 0.000002 s before its start is clear. A range without an end
    // counts as ending at 0 s and touches nothing here.
    const Case cases[] = {
        { "allowed", "slow", 120.0, 0.1, std::nullopt, "" },
        { "no steadiness", "slow", 120.0, std::nullopt, std::nullopt, "steadiness" },
        { "too unsteady", "fast", 120.0, 0.36, std::nullopt, "steadiness" },
        { "at the steadiness limit", "fast", 120.0, 0.35, std::nullopt, "" },
        { "slow in a fast song", "slow", 190.0, 0.1, std::nullopt, "bpm" },
        { "fast in a fast song", "fast", 190.0, 0.1, std::nullopt, "" },
        { "fast in a slow song", "fast", 55.0, 0.1, std::nullopt, "bpm" },
        { "slow in a slow song", "slow", 55.0, 0.1, std::nullopt, "" },
        { "bpm before steadiness", "slow", 190.0, std::nullopt, std::nullopt, "steadiness" },
        { "user range over the anchor", "slow", 120.0, 0.1, user_range (9.8, 9.95), "user-range" },
        { "user range just clear", "slow", 120.0, 0.1, user_range (9.0, 9.899998), "" },
        { "user range over the end", "slow", 120.0, 0.1, user_range (20.000001, 25.0), "user-range" },
        { "user range without an end", "slow", 120.0, 0.1, user_range (12.0, std::nullopt), "" },
        { "bpm before user range", "slow", 190.0, 0.1, user_range (12.0, 14.0), "bpm" },
    };
    for (const auto& c : cases)
    {
        auto screened = map;
        if (c.range.has_value())
            screened.constraints.push_back (*c.range);
        std::vector<velmora::RelevelProposal> proposals { proposal (c.kind, 1, 2, screened) };
        // Screening takes the period in seconds, so 120 BPM goes in as 0.5. The reason is written
        // into the proposal itself, which is why a fresh list is built for each case.
        velmora::screen_relevel_proposals (screened, proposals, 60.0 / c.bpm, c.steadiness, relevel_set());
        EXPECT_EQ (proposals[0].reason, c.reason) << c.name;
    }
}

TEST (RelevelProposals, TheCapCountsOnlyAllowedProposals)
{
    std::vector<double> times;
    for (int i = 0; i <= 12; ++i)
        times.push_back (i * 10.0);
    const auto map = map_of_times (times);
    // The slow run comes first so that its refusal precedes the counting. If refused proposals
    // used up the cap, only seven of the fast ones would be allowed instead of eight.
    std::vector<velmora::RelevelProposal> proposals { proposal ("slow", 0, 1, map) };
    for (std::int64_t i = 1; i <= 10; ++i)
        proposals.push_back (proposal ("fast", i, i + 1, map));

    // 185 BPM refuses the slow run, which leaves ten fast ones for a cap of eight.
    auto capped = proposals;
    velmora::screen_relevel_proposals (map, capped, 60.0 / 185.0, 0.1, relevel_set());
    std::vector<std::string> reasons;
    for (const auto& p : capped)
        reasons.push_back (p.reason);
    EXPECT_EQ (reasons, (std::vector<std::string> { "bpm", "", "", "", "", "", "", "", "", "cap", "cap" }));

    auto unlimited_set = relevel_set();
    // Zero means no limit here, not that nothing is allowed, so the tenth fast run, refused with
    // "cap" above, now passes.
    unlimited_set.relevel_max = 0;
    auto unlimited = proposals;
    velmora::screen_relevel_proposals (map, unlimited, 60.0 / 185.0, 0.1, unlimited_set);
    EXPECT_EQ (unlimited.back().reason, "");
}

} // namespace
