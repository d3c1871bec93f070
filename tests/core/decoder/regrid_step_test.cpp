/*
 * Checks the regrid pass, which finds stretches decoded at the wrong tempo, tries each as a
 * candidate under a tempo range and keeps the trials that hold up. The RegridStep tests run the
 * decoder on synthetic songs and look at the attempts, the resulting constraints and the final
 * beats. The remaining tests call the stages by themselves, in the order the pass needs them:
 * making and capping candidates, judging one attempt, and combining the accepted ones in a joint
 * decode.
 */
#include "decode_test_song.h"

#include "core/bars/bar_tiling.h"
#include "core/beats/bar_segments.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/regrid_step.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using decode_test::distance_to_nearest;
using decode_test::full_params;

FullDecode decode (const decode_test::Song& song, const std::vector<Constraint>& constraints = {},
                   const DecoderParams& params = full_params())
{
    return run_decoder (song.evidence(), params, song.duration, constraints, false, {}, std::nullopt);
}

std::vector<double> beat_times_in (const FullDecode& d, double from, double to)
{
    std::vector<double> t;
    // The window is half open, so a beat exactly at its end is not counted.
    for (const auto& b : d.beats)
        if (b.t >= from && b.t < to)
            t.push_back (b.t);
    return t;
}

//==============================================================================
TEST (RegridStep, FixesAStretchDecodedAtHalfTempo)
{
    const auto song = decode_test::half_tempo_song();
    auto without = full_params();
    // With regrid at 0 the first pass stands alone, which shows what the regrid pass has to
    // repair.
    without.regrid = 0;
    const auto first = decode (song, {}, without);
    // At 0.5 s per beat the window holds 19 beats, from 20.5 to 29.5 s; at half tempo it holds
    // about half of that. Were the first pass right already, the rest of the test would prove
    // nothing.
    ASSERT_LT (beat_times_in (first, 20.25, 29.75).size(), 14u) << "the fixture must fool the first pass";

    const auto d = decode (song);
    ASSERT_TRUE (d.regrid.has_value());
    ASSERT_EQ (d.regrid->attempts.size(), 1u);
    const auto& attempt = d.regrid->attempts[0];
    EXPECT_TRUE (attempt.accepted);
    EXPECT_FALSE (attempt.rechecked_out);
    EXPECT_GT (attempt.gain, 0.0);
    EXPECT_LE (attempt.t0, 20.5);
    EXPECT_GE (attempt.t1, 29.5);
    EXPECT_EQ (attempt.meter, 4);
    // Four beats of 0.5 s make a bar of 2 s.
    EXPECT_NEAR (attempt.bar_length, 2.0, 0.01);
    EXPECT_EQ (d.regrid->skipped, 0);
    EXPECT_EQ (d.regrid->accepted_count(), 1);

    ASSERT_EQ (d.regrid->constraints.size(), 1u);
    ASSERT_EQ (d.constraints.size(), 1u);
    const auto& c = d.constraints[0];
    EXPECT_EQ (c.id, 1);
    EXPECT_EQ (c.seq, 1);
    EXPECT_EQ (c.kind, "TempoRange");
    EXPECT_EQ (c.origin, "engine");
    EXPECT_EQ (c.status, "ok");
    EXPECT_FALSE (c.step.has_value());
    // The constraint spans the attempt's window and not its bare t0 and t1.
    EXPECT_EQ (*c.t0, attempt.window_start);
    EXPECT_EQ (*c.t1, attempt.window_end);
    // The allowed periods must enclose the true beat of 0.5 s.
    EXPECT_LT (*c.pMin, 0.5);
    EXPECT_GT (*c.pMax, 0.5);

    // Every true beat is found again, and the stretch holds 4/4 bars flagged as regridded.
    const auto truth = song.times();
    std::vector<double> found;
    for (const auto& b : d.beats)
        found.push_back (b.t);
    for (const double t : truth)
        EXPECT_LE (distance_to_nearest (found, t), 0.03) << "beat at " << t;
    // The loop above finds no true beat missing; equal counts then rule out additional ones.
    EXPECT_EQ (found.size(), truth.size());

    bool any_regridded = false;
    for (std::size_t k = 0; k < d.bars.size(); ++k)
    {
        const auto& bar = d.bars[k];
        // d.bars and d.stageB.bars run in parallel, and first_beat is an index into d.beats, not a
        // beat id.
        const double start = d.beats[static_cast<std::size_t> (d.stageB.bars[k].first_beat)].t;
        // A partial bar may hold fewer beats than the meter, so its count is not checked.
        if (bar.partial == "none")
        {
            EXPECT_EQ (bar.num, 4) << "bar at " << start;
        }
        const bool flagged = bar.has_flag ("regridded");
        any_regridded = any_regridded || flagged;
        // Bars that start from 15 to 21 s or from 28 to 33 s are not judged, because near the
        // edges of the stretch a bar may or may not carry the flag.
        if (start > 21.0 && start < 28.0)
        {
            EXPECT_TRUE (flagged) << "bar at " << start;
        }
        if (start < 15.0 || start > 33.0)
        {
            EXPECT_FALSE (flagged) << "bar at " << start;
        }
    }
    EXPECT_TRUE (any_regridded);
}

TEST (RegridStep, LeavesAStretchInsideAUserTempoRangeAlone)
{
    auto range = decode_test::user_constraint ("TempoRange", 1);
    range.t0 = 19.0;
    range.t1 = 31.0;
    // The user asks for periods around 1 s, which is the half tempo itself. The regrid pass must
    // respect that, so the stretch does not even become an attempt.
    range.pMin = 0.9;
    range.pMax = 1.1;
    const auto d = decode (decode_test::half_tempo_song(), { range });
    ASSERT_TRUE (d.regrid.has_value());
    EXPECT_TRUE (d.regrid->attempts.empty());
    // skipped counts candidates dropped by the cap; one kept out by a user range does not add to
    // it.
    EXPECT_EQ (d.regrid->skipped, 0);
    ASSERT_EQ (d.constraints.size(), 1u);
    EXPECT_EQ (d.constraints[0].origin, "user");
}

TEST (RegridStep, TriesNoMoreCandidatesThanTheCapAllows)
{
    const auto song = decode_test::two_stretch_song();
    struct Case
    {
        const char* name;
        std::int64_t regrid_max;
        std::size_t attempts;
        std::int64_t skipped;
    };
    // The song has two suspect stretches. A cap of 1 tries one and skips the other, and 0 switches
    // the cap off instead of forbidding attempts.
    const Case cases[] = { { "cap 1", 1, 1, 1 }, { "cap 2", 2, 2, 0 }, { "no cap", 0, 2, 0 } };
    for (const auto& c : cases)
    {
        auto params = full_params();
        params.regrid_max = c.regrid_max;
        const auto d = decode (song, {}, params);
        ASSERT_TRUE (d.regrid.has_value()) << c.name;
        EXPECT_EQ (d.regrid->attempts.size(), c.attempts) << c.name;
        EXPECT_EQ (d.regrid->skipped, c.skipped) << c.name;
        if (! d.regrid->attempts.empty())
        {
            EXPECT_LT (d.regrid->attempts[0].t0, 25.0) << c.name << ": the earliest stretch goes first";
        }
    }
}

TEST (RegridStep, DecodesTwoKeptTrialsTogether)
{
    const auto song = decode_test::two_stretch_song();
    const auto d = decode (song);
    ASSERT_TRUE (d.regrid.has_value());
    ASSERT_EQ (d.regrid->attempts.size(), 2u);
    EXPECT_EQ (d.regrid->accepted_count(), 2);
    ASSERT_EQ (d.constraints.size(), 2u);
    // Ids follow on from each other across the accepted attempts, starting at 1 since there were
    // no constraints before.
    EXPECT_EQ (d.constraints[0].id, 1);
    EXPECT_EQ (d.constraints[1].id, 2);
    // Both stretches have their full 19 beats in one result, so neither range undid the other.
    EXPECT_EQ (beat_times_in (d, 20.25, 29.75).size(), 19u);
    EXPECT_EQ (beat_times_in (d, 40.25, 49.75).size(), 19u);
}

//==============================================================================
TEST (RegridCandidates, AreCappedInTimeOrder)
{
    std::vector<RegridCandidate> ten;
    for (int i = 0; i < 10; ++i)
    {
        RegridCandidate c;
        c.t0 = 10.0 * i;
        ten.push_back (c);
    }
    struct Case
    {
        const char* name;
        std::int64_t regrid_max;
        std::size_t kept;
        std::int64_t skipped;
    };
    const Case cases[] = { { "eight of ten", 8, 8, 2 }, { "no limit", 0, 10, 0 }, { "limit above count", 12, 10, 0 } };
    for (const auto& c : cases)
    {
        auto params = full_params();
        params.regrid_max = c.regrid_max;
        // The call must overwrite this; a count left at -1 would fail the rows that expect 0.
        std::int64_t skipped = -1;
        const auto kept = cap_regrid_candidates (ten, params, skipped);
        ASSERT_EQ (kept.size(), c.kept) << c.name;
        EXPECT_EQ (skipped, c.skipped) << c.name;
        // The start times 0, 10, 20 and so on show that the kept candidates are the earliest ones,
        // still in order.
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ (kept[i].t0, 10.0 * static_cast<double> (i)) << c.name;
    }
}

TEST (RegridCandidates, KeepOutOfTheUsersTempoRanges)
{
    RegridCandidate candidate;
    candidate.t0 = 10.0;
    candidate.t1 = 20.0;
    const auto range = [] (const char* origin, std::optional<double> t0, std::optional<double> t1) {
        auto c = decode_test::user_constraint ("TempoRange", 1);
        c.origin = origin;
        c.t0 = t0;
        c.t1 = t1;
        return c;
    };
    struct Case
    {
        const char* name;
        Constraint constraint;
        bool inside;
    };
    // The times lie within the candidate, so the kind is what keeps this constraint from counting.
    auto pin = decode_test::user_constraint ("PinBeat", 1);
    pin.t0 = 12.0;
    pin.t1 = 14.0;
    // The candidate runs from 10 to 20 s. A user range that starts at 20.0000009 is 0.9e-6 s late
    // and still touches it, while 20.000002 is outside the tolerance of 1e-6. Engine ranges and
    // ranges that lack an end do not count.
    const Case cases[] = {
        { "overlapping user range", range ("user", 15.0, 25.0), true },
        { "user range touching the end within 1e-6", range ("user", 20.0000009, 30.0), true },
        { "user range touching the start within 1e-6", range ("user", 0.0, 9.9999991), true },
        { "user range 2e-6 after the end", range ("user", 20.000002, 30.0), false },
        { "engine range overlapping", range ("engine", 15.0, 25.0), false },
        { "user range without an end", range ("user", 15.0, std::nullopt), false },
        { "another kind", pin, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (candidate.inside_user_range ({ c.constraint }), c.inside) << c.name;
}

TEST (RegridCandidates, TakeTheMeterTheContextVotesFor)
{
    // Bars of 4, 4, 3, 3 beats, then the suspect bar, then nothing: every beat 0.5 s.
    BarSegment segment;
    BarTiling tiling;
    std::int64_t beat = 0;
    // The bars start at beats 0, 4, 8, 11 and 14, and the last one ends at beat 18.
    for (const std::int32_t meter : { 4, 4, 3, 3, 4 })
    {
        tiling.bars.push_back ({ beat, meter, meter });
        beat += meter;
    }
    // The loop includes the closing beat, giving 19 times for 18 beats; without it the last bar
    // would have no end time.
    for (std::int64_t i = 0; i <= beat; ++i)
        segment.times.push_back (0.5 * static_cast<double> (i));
    const std::vector<std::int64_t> full { 0, 1, 2, 3, 4 };

    struct Case
    {
        const char* name;
        std::int32_t dominant;
        std::int32_t meter;
        double bar_length;
        const char* kind;
    };
    // The bars before the suspect one give two votes to 4 and two to 3. A dominant meter of 4
    // breaks the tie and yields 4 * 0.5 = 2.0 s; a dominant meter of 6 is not among the tied ones,
    // so the smaller wins with 3 * 0.5 = 1.5 s.
    const Case cases[] = { { "tie goes to the dominant meter", 4, 4, 2.0, "b" },
                           { "else to the smaller meter", 6, 3, 1.5, "a" } };
    for (const auto& c : cases)
    {
        // The run starts and ends at entry 4 of full, so the other four entries are its context.
        const auto candidate = make_regrid_candidate (segment, tiling, full, 4, 4, 0, c.dominant);
        ASSERT_TRUE (candidate.has_value()) << c.name;
        EXPECT_EQ (candidate->meter, c.meter) << c.name;
        EXPECT_DOUBLE_EQ (candidate->bar_length, c.bar_length) << c.name;
        EXPECT_EQ (candidate->kind, c.kind) << c.name;
        // The suspect bar covers beats 14 to 18, which is 7.0 to 9.0 s, whichever meter wins.
        EXPECT_DOUBLE_EQ (candidate->t0, 7.0) << c.name;
        EXPECT_DOUBLE_EQ (candidate->t1, 9.0) << c.name;
    }
    // The single bar is the run itself, which leaves nobody to vote on a meter.
    EXPECT_FALSE (make_regrid_candidate (segment, { 0, { { 0, 4, 4 } }, 0 }, { 0 }, 0, 0, 0, 4).has_value())
        << "a run without context bars";
}

//==============================================================================
TEST (RegridAttempts, AreJudgedOnGainSupportCountAndBreaks)
{
    // The stretch 10 s to 12 s of 4/4 bars 2 s long: beats every 0.5 s, four expected.
    RegridCandidate candidate;
    candidate.t0 = 10.0;
    candidate.t1 = 12.0;
    candidate.meter = 4;
    candidate.bar_length = 2.0;
    // Old beats are 1 s apart in the stretch, so the new beats at 10.5 and 11.5 are the two that
    // match no old one.
    const std::vector<double> old_beats { 9.0, 10.0, 11.0, 12.0, 13.0 };
    const std::vector<double> full_beats { 9.0, 10.0, 10.5, 11.0, 11.5, 12.0, 13.0 };
    // Peaks at 10.51 and 11.52 lie 10 and 20 ms from those two beats, near enough to support both.
    const std::vector<double> peaks { 9.0, 10.0, 10.51, 11.0, 11.52, 12.0, 13.0 };
    const std::vector<double> old_starts { 9.0 };

    struct Case
    {
        const char* name;
        RegridScores beats;
        RegridScores bars;
        std::vector<double> new_beats;
        std::vector<double> peak_times;
        std::vector<double> new_starts;
        bool accepted;
        std::int64_t unmatched;
        std::int64_t supported;
    };
    // In the accepted rows the beat score falls by 10 and the bar score rises by 50, a sum of 40;
    // in the "no gain" row -40 and +40 cancel out, and zero is not enough. The old beats at 10, 11
    // and 12 just reach the three required, whereas the third row has a single beat in the
    // stretch. With no unmatched beats there is nothing to support, so the second row passes
    // without peaks.
    const Case cases[] = {
        { "better and supported", { 100, 90 }, { 0, 50 }, full_beats, peaks, old_starts, true, 2, 2 },
        { "every new beat matched: a support share of 1.0", { 100, 90 }, { 0, 50 }, old_beats, {}, old_starts, true, 0, 0 },
        { "too few beats in the window", { 100, 90 }, { 0, 50 }, { 9.0, 10.0, 13.0 }, peaks, old_starts, false, 0, 0 },
        { "no gain", { 100, 60 }, { 0, 40 }, full_beats, peaks, old_starts, false, 2, 2 },
        { "no peaks under the new beats", { 100, 90 }, { 0, 50 }, full_beats, old_beats, old_starts, false, 2, 0 },
        { "a new segment start inside", { 100, 90 }, { 0, 50 }, full_beats, peaks, { 9.0, 11.0 }, false, 2, 2 },
    };
    for (const auto& c : cases)
    {
        auto attempt = RegridAttempt::from_candidate (candidate, full_params());
        judge_regrid_attempt (attempt, c.beats, c.bars, c.new_beats, old_beats, c.peak_times, full_params(), c.new_starts,
                              old_starts);
        // The counts below are checked for refused attempts too, so they must be filled in
        // whatever the verdict.
        EXPECT_EQ (attempt.accepted, c.accepted) << c.name;
        EXPECT_EQ (attempt.unmatched, c.unmatched) << c.name;
        EXPECT_EQ (attempt.supported, c.supported) << c.name;
        // Four beats are expected in 2 s, and one may be missing.
        EXPECT_EQ (attempt.expected_less_one, 3) << c.name;
        EXPECT_EQ (attempt.beat_gain, c.beats.after - c.beats.before) << c.name;
        EXPECT_EQ (attempt.bar_gain, c.bars.after - c.bars.before) << c.name;
    }

}

TEST (RegridAttempts, JointRecheckKeepsTheGreatestGain)
{
    const auto attempt = [] (double t0, double gain) {
        RegridAttempt a;
        a.t0 = t0;
        a.t1 = t0 + 2.0;
        // The window reaches a millionth of a second past the stretch on both sides.
        a.window_start = t0 - 0.000001;
        a.window_end = t0 + 2.000001;
        a.meter = 4;
        a.bar_length = 2.0;
        a.gain = gain;
        a.accepted = true;
        return a;
    };
    struct Case
    {
        const char* name;
        std::int64_t recheck;
        std::vector<double> gains;
        int decodes;
        std::vector<bool> rechecked_out;
    };
    // The joint decode finds no beats, so both trials fail the recheck. The one with the greater
    // gain is kept, the other is marked as rechecked out, and a second decode runs with what is
    // left. With equal gains the earlier attempt stays. Without the recheck a single decode is
    // enough and both remain.
    const Case cases[] = {
        { "recheck keeps the greater gain", 1, { 5.0, 9.0 }, 2, { true, false } },
        { "the first of equal gains stays", 1, { 7.0, 7.0 }, 2, { false, true } },
        { "without recheck both stay", 0, { 5.0, 9.0 }, 1, { false, false } },
    };
    for (const auto& c : cases)
    {
        RegridResult result;
        // The attempts start at 10 and 20 s and last 2 s each, so they do not overlap.
        for (std::size_t i = 0; i < c.gains.size(); ++i)
            result.attempts.push_back (attempt (10.0 * static_cast<double> (i + 1), c.gains[i]));
        int decodes = 0;
        std::size_t last_count = 0;
        // A joint decode that has no beats at all bears out no trial.
        const auto decode = [&] (const std::vector<Constraint>& kept) {
            // The stub records how often it is called and how many constraints the last call was
            // given.
            ++decodes;
            last_count = kept.size();
            return DecodedTimes {};
        };
        auto params = full_params();
        params.regrid_recheck = c.recheck;
        result.combine (decode, {}, params);
        EXPECT_EQ (decodes, c.decodes) << c.name;
        for (std::size_t i = 0; i < c.rechecked_out.size(); ++i)
            EXPECT_EQ (result.attempts[i].rechecked_out, c.rechecked_out[i]) << c.name << ", attempt " << i;
        // The constraints reported must be those of the last decode, not the longer list tried
        // before it.
        EXPECT_EQ (result.constraints.size(), last_count) << c.name;
        ASSERT_FALSE (result.constraints.empty()) << c.name;
        EXPECT_EQ (result.constraints[0].id, 1) << c.name;
    }

    RegridResult empty;
    // Calling an empty std::function throws bad_function_call, so the test shows that combine
    // calls the decoder it is given and lets its exception through.
    std::function<DecodedTimes (const std::vector<Constraint>&)> none;
    empty.attempts.push_back (attempt (10.0, 1.0));
    empty.attempts.push_back (attempt (20.0, 2.0));
    EXPECT_THROW (empty.combine (none, {}, full_params()), std::bad_function_call);
}

} // namespace
} // namespace velmora
