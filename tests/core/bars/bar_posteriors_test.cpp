/*
 * Checks bar probabilities against a brute-force reference that enumerates every tiling of a
 * lattice and applies a softmax to the scores. Random lattices are compared record by record, then
 * fixed cases cover zero beats, temperature, lookups and the log-sum helper. Whole bars and bars
 * cut off by the segment's end are kept apart throughout, in the reference maps as in the bars and
 * finals records. The comparison walks both sides in step, so it also fixes the order of the
 * records: by start, then by meter.
 */
#include "core/bars/bar_posteriors.h"

#include "bars_test_support.h"
#include "random_lattices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace
{

using velmora::BarLattice;
using velmora::Posteriors;

// The logarithm of zero: it marks a lattice without any tiling and is the starting value when
// searching for a maximum.
constexpr double minus_infinity = -std::numeric_limits<double>::infinity();

/** Probabilities from an explicit softmax over every enumerated tiling. */
struct Softmax
{
    double log_z = minus_infinity;
    std::map<std::pair<std::int64_t, std::size_t>, double> whole; // (start, entry)
    // The ordered key sorts by start and then by meter entry, which lets the test walk this map
    // alongside the finals.
    std::map<std::pair<std::int64_t, std::size_t>, double> cut;
    // Weight of the tiling that contains no bar at all.
    double p_none = 0.0;
};

// Scores are divided by tau x 65536 to leave fixed point and apply the temperature: a score of
// 65536 at tau 0.5 becomes 2.0. Without tilings the result keeps its defaults, with log_z at minus
// infinity.
Softmax softmax_of (const BarLattice& lattice, double tau)
{
    const auto tilings = bars_test::all_tilings (lattice);
    Softmax result;
    if (tilings.empty())
        return result;
    double largest = minus_infinity;
    for (const auto& t : tilings)
        largest = std::max (largest, static_cast<double> (t.score) / (tau * 65536.0));
    // Taking out the largest exponent first keeps std::exp from overflowing, since each term is
    // then at most 1 and one equals 1. The offset is added back in log_z.
    double sum = 0.0;
    for (const auto& t : tilings)
        sum += std::exp (static_cast<double> (t.score) / (tau * 65536.0) - largest);
    result.log_z = largest + std::log (sum);
    for (const auto& t : tilings)
    {
        const double p = std::exp (static_cast<double> (t.score) / (tau * 65536.0) - result.log_z);
        if (t.bars.empty())
            result.p_none += p;
        for (const auto& bar : t.bars)
        {
            // A bar shorter than its meter was cut by the segment's end. Each tiling adds its
            // probability to every bar it holds, so the entries are marginals and need not sum to
            // 1.
            const bool is_cut = bar.length != lattice.meters[bar.entry];
            (is_cut ? result.cut : result.whole)[{ bar.start, bar.entry }] += p;
        }
    }
    return result;
}

// The tolerance has an absolute part for values near 0 and a relative part for large ones: an
// expected 1000 may differ by about 1e-6.
void expect_near (double actual, double expected, const std::string& what)
{
    EXPECT_NEAR (actual, expected, 1e-9 + 1e-9 * std::abs (expected)) << what;
}

TEST (BarPosteriors, AgreeWithASoftmaxOverEveryTiling)
{
    int compared = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed)
    {
        const auto made = bars_test::random_lattice (seed);
        const auto& lattice = *made->lattice;
        const double tau = seed % 3 == 0 ? 0.5 : 3.25;
        const Posteriors posteriors (lattice, tau);
        const auto expected = softmax_of (lattice, tau);
        const std::string name = made->name;

        if (expected.log_z == minus_infinity)
        {
            EXPECT_EQ (posteriors.log_z, minus_infinity) << name;
            EXPECT_TRUE (posteriors.finals.empty()) << name;
            EXPECT_EQ (posteriors.p_none, 0.0) << name;
            // Records of whole bars may exist even when no tiling does, but each must carry
            // exactly 0 rather than a NaN from normalising by zero.
            for (const auto& bar : posteriors.bars)
                EXPECT_EQ (bar.p, 0.0) << name;
            continue;
        }
        ++compared;
        expect_near (posteriors.log_z, expected.log_z, name + ": log_z");
        expect_near (posteriors.p_none, expected.p_none, name + ": p_none");

        // Every start and meter that fits has a record, in order, whether any tiling uses it or not.
        std::size_t k = 0;
        for (std::int64_t f = 0; f < lattice.size; ++f)
            for (std::size_t c = 0; c < lattice.meters.size(); ++c)
            {
                const auto m = lattice.meters[c];
                if (f + m > lattice.size)
                    continue;
                // Asserted before the record is read, so a list that is too short ends the test
                // instead of being indexed past its end. With 4 beats and meters 2 and 3, five
                // records are due: two each from starts 0 and 1, one from start 2.
                ASSERT_LT (k, posteriors.bars.size()) << name;
                const auto& record = posteriors.bars[k++];
                EXPECT_EQ (record.start, f) << name;
                EXPECT_EQ (record.meter, m) << name;
                const auto found = expected.whole.find ({ f, c });
                expect_near (record.p, found == expected.whole.end() ? 0.0 : found->second,
                             name + ": bar " + std::to_string (f) + "/" + std::to_string (m));
            }
        EXPECT_EQ (k, posteriors.bars.size()) << name;

        // Cut bars only where some tiling ends with them.
        ASSERT_EQ (posteriors.finals.size(), expected.cut.size()) << name;
        auto cut = expected.cut.begin();
        for (const auto& record : posteriors.finals)
        {
            EXPECT_EQ (record.start, cut->first.first) << name;
            EXPECT_EQ (record.meter, lattice.meters[cut->first.second]) << name;
            expect_near (record.p, cut->second, name + ": final " + std::to_string (record.start));
            ++cut;
        }
    }
    // Seeds without a tiling skip the detailed comparison, so this makes sure that at least 1001
    // of the 1500 went through it.
    EXPECT_GT (compared, 1000);
}

TEST (BarPosteriors, ZeroBeatsAreCertainlyBarLess)
{
    const auto segment = bars_test::segment_of ({}, {}, {});
    const auto params = bars_test::full_params();
    const BarLattice lattice (segment, { 2, 3 }, params, std::nullopt);
    const Posteriors posteriors (lattice, 4.0);
    // The empty tiling is the only one and scores 0, so log_z is log (1) = 0 and all probability
    // falls on having no bar.
    EXPECT_EQ (posteriors.log_z, 0.0);
    EXPECT_EQ (posteriors.p_none, 1.0);
    EXPECT_TRUE (posteriors.bars.empty());
    EXPECT_TRUE (posteriors.finals.empty());
}

TEST (BarPosteriors, LowerTemperatureSharpensTowardTheBestTiling)
{
    const auto params = bars_test::full_params();
    const auto segment = bars_test::coded_segment (params, 12, { 0, 3, 6, 9 }, 0.5, 0.0, 0, 150, 90);
    const BarLattice lattice (segment, { 3, 4 }, params, std::nullopt);
    double previous = 0.0;
    // The temperatures must stay in descending order, because each probability is required to
    // exceed the one before it.
    for (const double tau : { 8.0, 4.0, 3.25, 1.0, 0.25 })
    {
        const Posteriors posteriors (lattice, tau);
        const double p = posteriors.probability (3, 3, false);
        EXPECT_GT (p, previous) << "tau " << tau;
        EXPECT_LE (p, 1.0) << "tau " << tau;
        previous = p;
    }
    EXPECT_GT (previous, 0.99);
}

TEST (BarPosteriors, ProbabilityAndSpanLookUpTheRecords)
{
    // An empty lattice serves only to obtain an object; its records are then replaced by hand, so
    // the lookups are tested apart from the computation.
    Posteriors posteriors (BarLattice (bars_test::segment_of ({}, {}, {}), { 2 }, bars_test::full_params(), std::nullopt), 1.0);
    posteriors.bars = { { 0, 2, 0.5 }, { 0, 3, 0.25 }, { 1, 2, 0.125 } };
    posteriors.finals = { { 1, 3, 0.0625 }, { 1, 4, 0.03125 }, { 2, 3, 0.5 } };
    struct Case
    {
        const char* name;
        std::int64_t start;
        std::int64_t length;
        std::int64_t n;
        double p;
    };
    // Cut bars count only when start + length equals n. For 1 + 2 = 3 the whole bar and both cut
    // bars from beat 1 add up to 0.21875, while 0 + 2 is short of 5 and finds the whole bar alone.
    // Unlike probability, span answers 0 when nothing matches.
    const Case cases[] = {
        { "whole bar", 0, 2, 5, 0.5 },
        { "whole bar ending the segment gathers the cut bars there", 1, 2, 3, 0.125 + 0.0625 + 0.03125 },
        { "span without a whole bar", 2, 1, 3, 0.5 },
        { "nothing there", 4, 2, 9, 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (posteriors.span (c.start, c.length, c.n), c.p) << c.name;

    EXPECT_EQ (posteriors.probability (0, 3, false), 0.25);
    EXPECT_EQ (posteriors.probability (1, 4, true), 0.03125);
    // A bar of meter 4 from beat 1 exists only among the cut bars, and asking for a whole one must
    // throw rather than fall back to it.
    try
    {
        (void) posteriors.probability (1, 4, false);
        ADD_FAILURE() << "a missing bar was found";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ (e.what(), "Posteriors: the lattice has no such bar.");
    }
}

TEST (BarPosteriors, LogSumExp)
{
    const std::vector<double> none;
    EXPECT_EQ (velmora::log_sum_exp (none), minus_infinity);
    // Subtracting the maximum blindly would compute infinity minus infinity here and give NaN,
    // which never compares equal.
    const std::vector<double> impossible { minus_infinity, minus_infinity };
    EXPECT_EQ (velmora::log_sum_exp (impossible), minus_infinity);
    // The impossible term adds nothing: 1 + 0 + 3 = 4.
    const std::vector<double> values { 0.0, minus_infinity, std::log (3.0) };
    EXPECT_DOUBLE_EQ (velmora::log_sum_exp (values), std::log (4.0));
}

} // namespace
