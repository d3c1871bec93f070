/*
 * Builds lattices over small hand-written segments and checks their tables, permission rules,
 * scores and refusals against worked values. Scores and costs are fixed-point integers with 65536
 * standing for 1.0, so they are compared exactly. The constructor fills the prefix sums, priors
 * and switch costs, and queries for a start beat and a meter must agree with those tables. Meters
 * outside the limit and faulty parameters throw while building, whereas bad starts, bad lengths
 * and too few onset profiles throw at the query.
 */
#include "core/bars/bar_lattice.h"

#include "bars_test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using velmora::BarLattice;
using velmora::MeterRange;

// Six beats half a second apart; beats 2 and 3 (1.0 s and 1.5 s) lie in a range asking for 7
// (preferred) or 3. Priors of stage-ab-6: W[3] = -0.05, W[4] = W[7] = -0.25, b_dom = 1.5.
velmora::BarSegment six_beats()
{
    // The first list scores a bar's opening beat and the second is added for the beats after it.
    // Thousands against tens keep each share readable in a sum: four beats from beat 2 give -3000
    // - 40 - 50 - 60 = -3150 before the prior.
    return bars_test::segment_of ({ 0.0, 0.5, 1.0, 1.5, 2.0, 2.5 }, { -1000, -2000, -3000, -4000, -5000, -6000 },
                                  { -10, -20, -30, -40, -50, -60 });
}

// The order of the meters matters: the one listed first takes the prior bonus and the cheaper
// switch inside the range.
const std::vector<MeterRange> one_range { { 1.0, 1.5, { 7, 3 } } };

// Gives an empty string when the action finishes without throwing, which the refusal table uses to
// mean that the lattice was built. Only std::out_of_range is caught, so another exception type
// leaves the helper and fails the test.
template <typename Action>
std::string out_of_range_text (Action&& action)
{
    try
    {
        action();
    }
    catch (const std::out_of_range& e)
    {
        return e.what();
    }
    return "";
}

TEST (BarLattice, BuildsItsTablesFromTheSegmentCandidatesAndRanges)
{
    const auto segment = six_beats();
    const auto params = bars_test::full_params();
    const BarLattice lattice (segment, { 4, 3 }, params, 4, one_range);

    EXPECT_EQ (lattice.size, 6);
    // The meter set is the sorted union of candidates and range meters without duplicates: {4, 3}
    // and {7, 3} give {3, 4, 7}. The prior tables follow this order, while global_meters keeps the
    // order it was given.
    EXPECT_EQ (lattice.meters, (std::vector<std::int32_t> { 3, 4, 7 }));
    EXPECT_EQ (lattice.global_meters, (std::vector<std::int32_t> { 4, 3 }));
    // Both ends of a range are inclusive: the beats at exactly 1.0 s and 1.5 s get range index 0,
    // and -1 marks a beat in no range.
    EXPECT_EQ (lattice.range_of_beat, (std::vector<std::int32_t> { -1, -1, 0, 0, -1, -1 }));
    // There is one entry more than there are beats, and entry i sums the beats before i. Beats 1
    // to 3 therefore cost -100 - (-10) = -90.
    EXPECT_EQ (lattice.up_prefix, (std::vector<std::int64_t> { 0, -10, -30, -60, -100, -150, -210 }));
    EXPECT_EQ (lattice.bridged_prefix, (std::vector<std::int64_t> { 0, 0, 0, 0, 0, 0, 0 }));
    // round_q16 (-0.05), round_q16 (-0.25 + 1.5), round_q16 (-0.25)
    EXPECT_EQ (lattice.priors, (std::vector<std::int64_t> { -3277, 81920, -16384 }));
    // In the range its first meter 7 gets the bonus instead.
    ASSERT_EQ (lattice.range_priors.size(), 1u);
    // The song's main meter 4 loses its 1.5 bonus here and falls back to -0.25 x 65536 = -16384,
    // while 7 rises to 1.25 x 65536 = 81920.
    EXPECT_EQ (lattice.range_priors[0], (std::vector<std::int64_t> { -3277, -16384, 81920 }));
    EXPECT_EQ (lattice.iso_penalty, 65536);
    // Entry 0 is the full price of a switch and entry 1 the reduced price for moving into the
    // preferred meter; 3.2 x 65536 = 209715.2 rounds to 209715.
    EXPECT_EQ (lattice.switch_costs[0], 262144);  // max (4, 1)
    EXPECT_EQ (lattice.switch_costs[1], 209715);  // 4 x 0.8 = 3.2
}

TEST (BarLattice, ZeroBeatsGiveSingleZeroPrefixes)
{
    const auto segment = bars_test::segment_of ({}, {}, {});
    const auto params = bars_test::full_params();
    const BarLattice lattice (segment, { 2, 3 }, params, std::nullopt, one_range);
    EXPECT_EQ (lattice.size, 0);
    // The leading 0 stays even without beats, so the last entry can still be read as the total.
    EXPECT_EQ (lattice.up_prefix, std::vector<std::int64_t> { 0 });
    EXPECT_EQ (lattice.bridged_prefix, std::vector<std::int64_t> { 0 });
    EXPECT_TRUE (lattice.range_of_beat.empty());
    EXPECT_EQ (lattice.meters, (std::vector<std::int32_t> { 2, 3 })); // the range holds no beat
}

TEST (BarLattice, RangeMetersAndCandidatesAreAllowedWhereTheRangesSay)
{
    auto segment = six_beats();
    const auto params = bars_test::full_params();
    struct Case
    {
        const char* name;
        std::int64_t h;
        std::int32_t m;
        bool bridged_beat_4;
        bool allowed;
    };
    // The range of the starting beat decides: four beats from beat 0 are allowed although they run
    // over beats 2 and 3 of the range. From beat 2 the candidate 4 is refused unless the bar
    // covers a bridged beat. Four beats from beat 3 would end at beat 7, past the six beats, so
    // the search for a bridged beat has to stop at the segment's end.
    const Case cases[] = {
        { "candidate outside every range", 0, 4, false, true },
        { "range meter outside its range", 0, 7, false, false },
        { "range meter inside its range", 2, 7, false, true },
        { "candidate the range names", 2, 3, false, true },
        { "candidate the range does not name", 2, 4, false, false },
        { "same, over a bridged beat", 2, 4, true, true },
        { "bridged beat reached only at the bar's end", 3, 4, true, true },
        { "meter in no list", 0, 5, false, false },
        { "range meter after the range", 4, 7, false, false },
    };
    for (const auto& c : cases)
    {
        // Clearing the flags keeps one case from leaking into the next. They must be set before
        // the lattice is built, because bridged_prefix is one of its tables.
        segment.bridged.assign (6, 0);
        segment.bridged[4] = c.bridged_beat_4 ? 1 : 0;
        const BarLattice lattice (segment, { 4, 3 }, params, 4, one_range);
        EXPECT_EQ (lattice.allows (c.h, c.m), c.allowed) << c.name;
    }

    // A bridged list shorter than the beats counts the missing beats as not bridged.
    segment.bridged = { 0, 0, 0 };
    const BarLattice short_list (segment, { 4, 3 }, bars_test::full_params(), 4, one_range);
    EXPECT_EQ (short_list.bridged_prefix.back(), 0);
    // Beats 3 to 5 have no flag in the short list, so nothing lifts the range's restriction and 4
    // stays refused.
    EXPECT_FALSE (short_list.allows (2, 4));
}

TEST (BarLattice, ScoresBarsFromDownbeatEvidenceAndPriors)
{
    const auto segment = six_beats();
    auto params = bars_test::full_params();
    const BarLattice lattice (segment, { 4, 3 }, params, 4, one_range);
    // Meter and length are separate because the last bar may be cut short: the meter picks the
    // prior and the length picks the beats summed. Meter 7 cut to four beats from beat 2 gives
    // -3000 - 150 + 81920 = 78770. A one-beat bar has no later beats, so only its opening beat and
    // prior count.
    struct Case
    {
        const char* name;
        std::int64_t h;
        std::int32_t m;
        std::int64_t length;
        std::int64_t score;
    };
    const Case cases[] = {
        { "dominant meter outside the range", 0, 4, 4, -1000 + (-100 + 10) + 81920 },
        { "preferred range meter, cut to four beats", 2, 7, 4, -3000 + (-210 + 60) + 81920 },
        { "other range meter", 2, 3, 3, -3000 + (-150 + 60) - 3277 },
        { "one-beat final bar keeps its meter's prior", 5, 3, 1, -6000 - 3277 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (lattice.bar_score (c.h, c.m, c.length), c.score) << c.name;

    EXPECT_EQ (out_of_range_text ([&] { (void) lattice.bar_score (0, 5, 2); }), "BarLattice: the meter is not in the meter set.");
    // Beat 6 is one past the last beat, and three beats from beat 4 would end at 7. Both must
    // throw, even though meter 3 is in the set.
    EXPECT_THROW ((void) lattice.bar_score (6, 3, 1), std::out_of_range);
    EXPECT_THROW ((void) lattice.bar_score (4, 3, 3), std::out_of_range);

    // With alpha the accent of the first beat counts m x alpha times.
    auto accented = segment;
    accented.accents = { 2.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    params.alpha = 0.5;
    const BarLattice with_accents (accented, { 4, 3 }, params, 4, one_range);
    // The added term is 4 x 0.5 x 2.0 = 4.0, which is 262144 in fixed point.
    EXPECT_EQ (with_accents.bar_score (0, 4, 4), -1000 + (-100 + 10) + 81920 + 262144);
    // The lattice is built outside EXPECT_THROW, so the fault has to appear when a bar is scored;
    // throwing from the constructor would fail the test.
    const BarLattice without_accents (segment, { 4, 3 }, params, 4, one_range);
    EXPECT_THROW ((void) without_accents.bar_score (0, 4, 4), std::out_of_range);
}

TEST (BarLattice, RepeatScoreComparesOnsetProfilesOneBarApart)
{
    auto segment = bars_test::segment_of ({ 0.0, 0.5, 1.0, 1.5 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 });
    auto params = bars_test::full_params();
    const BarLattice built_in (segment, { 2 }, params, std::nullopt);
    EXPECT_EQ (built_in.repeat_score (2, 2, 2), 0) << "beta 0 earns nothing";

    // The score is m x beta x (similarity - mu_rep), so mu_rep is the similarity at which
    // repetition starts to pay. A perfect match gives 2 x 0.2 x 0.5 = 0.2, or 13107 after
    // rounding, and no match costs the same amount.
    params.beta = 0.2;
    params.mu_rep = 0.5;
    struct Case
    {
        const char* name;
        std::vector<std::vector<std::int32_t>> profiles;
        std::int64_t length;
        std::int64_t score;
    };
    // Beats 2 and 3 are compared with beats 0 and 1. The trailing 9 has no partner and is left
    // out; counting it would pull the similarity below 1. A silent bar scores 0 rather than
    // -13107, so silence is not treated as a mismatch.
    const Case cases[] = {
        // S = 2, A = B = 2: similarity 1, so round_q16 (2 x 0.2 x 0.5).
        { "identical bars", { { 1, 0 }, { 0, 1 }, { 1, 0 }, { 0, 1 } }, 2, 13107 },
        { "longer profile compared over the common length", { { 1, 0 }, { 0, 1 }, { 1, 0 }, { 0, 1, 9 } }, 2, 13107 },
        // S = 0: similarity 0, round_q16 (0.4 x -0.5).
        { "opposite bars", { { 1, 0 }, { 0, 1 }, { 0, 1 }, { 1, 0 } }, 2, -13107 },
        { "silent earlier bar", { { 0, 0 }, { 0, 0 }, { 1, 0 }, { 0, 1 } }, 2, 0 },
        { "no length", { { 1, 0 }, { 0, 1 }, { 1, 0 }, { 0, 1 } }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        segment.onset_profiles = c.profiles;
        const BarLattice lattice (segment, { 2 }, params, std::nullopt);
        EXPECT_EQ (lattice.repeat_score (2, 2, c.length), c.score) << c.name;
    }
    // Three profiles for four beats: the bar from beat 2 also needs the profile of beat 3, so the
    // query throws although the lattice could be built.
    segment.onset_profiles = { { 1 }, { 1 }, { 1 } };
    const BarLattice too_few (segment, { 2 }, params, std::nullopt);
    EXPECT_THROW ((void) too_few.repeat_score (2, 2, 2), std::out_of_range);
}

TEST (BarLattice, SwitchPenaltyFavoursThePreferredMeterAndChargesLoneBars)
{
    const auto segment = six_beats();
    const auto params = bars_test::full_params();
    const BarLattice with_dominant (segment, { 4, 3 }, params, 4, one_range);
    const BarLattice without_dominant (segment, { 4, 3 }, params, std::nullopt, one_range);
    struct Case
    {
        const char* name;
        // A reference, so both lattices have to be declared before the table and outlive it.
        const BarLattice& lattice;
        std::int64_t h;
        std::int32_t m;
        std::int32_t s;
        std::int64_t cost;
    };
    // The cheaper price goes to the meter preferred at the start beat: the range's first meter
    // inside a range, the dominant meter outside. From beat 2 that is 7, so 4 pays the full 262144
    // there. An s of 1 adds the lone-bar charge of 65536 to either price, for example 209715 +
    // 65536 = 275251.
    const Case cases[] = {
        { "into the dominant meter", with_dominant, 0, 4, 2, 209715 },
        { "into the dominant meter after a lone bar", with_dominant, 0, 4, 1, 209715 + 65536 },
        { "into another meter", with_dominant, 0, 3, 2, 262144 },
        { "into the range's preferred meter", with_dominant, 2, 7, 2, 209715 },
        { "into the dominant meter inside a range", with_dominant, 2, 4, 2, 262144 },
        { "no dominant meter", without_dominant, 0, 4, 2, 262144 },
        { "no dominant meter, lone bar", without_dominant, 5, 3, 1, 262144 + 65536 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.lattice.switch_penalty (c.h, c.m, c.s), c.cost) << c.name;
    EXPECT_THROW ((void) with_dominant.switch_penalty (-1, 4, 1), std::out_of_range);
    EXPECT_THROW ((void) with_dominant.allows (6, 4), std::out_of_range);
}

TEST (BarLattice, RefusesMetersOutsideOneToTwelveBeats)
{
    const auto segment = six_beats();
    const auto params = bars_test::full_params();
    const std::string limit = ", but a bar holds 1 to 12 beats.";
    const std::string again = " Re-analyse the song to decode it again.";
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> candidates;
        std::optional<std::int32_t> dominant;
        std::vector<MeterRange> ranges;
        std::string message; ///< "" when the lattice is built
    };
    // Candidates, the main meter and range meters are all held to the limit. The range from 20.00
    // s lies past the last beat at 2.5 s, yet its 13 is still refused. The wording uses the
    // singular for -1 and the plural for 0 and -3, and range times are printed with two decimals.
    const Case cases[] = {
        { "two and twelve", { 2, 12 }, 12, { { 0.0, 9.0, { 12, 2 } } }, "" },
        { "one beat everywhere", { 1 }, 1, { { 0.0, 9.0, { 1 } } }, "" },
        { "candidate 0", { 4, 0 }, 4, {}, "The meter list asks for bars of 0 beats" + limit + again },
        { "candidate 13", { 13, 4 }, 4, {}, "The meter list asks for bars of 13 beats" + limit + again },
        { "negative candidate", { -3 }, std::nullopt, {}, "The meter list asks for bars of -3 beats" + limit + again },
        { "dominant 0", { 4 }, 0, {}, "The song's main meter asks for bars of 0 beats" + limit + again },
        { "dominant -1", { 4 }, -1, {}, "The song's main meter asks for bars of -1 beat" + limit + again },
        { "dominant 13", { 4 }, 13, {}, "The song's main meter asks for bars of 13 beats" + limit + again },
        { "range meter 0", { 4 }, 4, { { 1.5, 9.0, { 3, 0 } } },
          "A tempo range from 1.50 s to 9.00 s asks for bars of 0 beats" + limit + " Change the range's meters and decode again." },
        { "range meter 13 in a range without beats", { 4 }, 4, { { 20.0, 30.25, { 13 } } },
          "A tempo range from 20.00 s to 30.25 s asks for bars of 13 beats" + limit
              + " Change the range's meters and decode again." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (out_of_range_text ([&] { const BarLattice lattice (segment, c.candidates, params, c.dominant, c.ranges); }),
                   c.message)
            << c.name;
}

TEST (BarLattice, ParameterFaultsSurfaceWhileBuilding)
{
    const auto segment = six_beats();
    auto params = bars_test::full_params();
    // W is indexed by the meter itself, so 12 entries end at W[11]. Meter 12 passes the limit of
    // 12 beats but still needs a 13th entry.
    params.W.resize (12);
    EXPECT_THROW (BarLattice (segment, { 12 }, params, std::nullopt), std::out_of_range);

    params = bars_test::full_params();
    // This fault is a std::range_error, which out_of_range_text would not catch, hence the
    // explicit try block; ADD_FAILURE covers the case where nothing is thrown.
    params.lambda_isoB = std::numeric_limits<double>::infinity();
    try
    {
        const BarLattice lattice (segment, { 4 }, params, std::nullopt);
        ADD_FAILURE() << "an infinite lambda_isoB was accepted";
    }
    catch (const std::range_error& e)
    {
        EXPECT_STREQ (e.what(), "py_round: the value is not a finite number.");
    }
}

TEST (BarLattice, RangeWithoutMetersNamesNoPreferredMeter)
{
    const auto segment = six_beats();
    const auto params = bars_test::full_params();
    // The range covers all six beats but lists no meter. It still overrides the song's main meter:
    // 4 gets neither the bonus nor the cheaper switch, and with no bridged beat it is not even
    // allowed.
    const BarLattice lattice (segment, { 4, 3 }, params, 4, { { 0.0, 9.0, {} } });
    EXPECT_EQ (lattice.range_priors[0], (std::vector<std::int64_t> { -3277, -16384 }));
    EXPECT_EQ (lattice.switch_penalty (0, 4, 2), 262144);
    EXPECT_FALSE (lattice.allows (0, 4));
}

} // namespace
