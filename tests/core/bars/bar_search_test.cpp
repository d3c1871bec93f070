/*
 * Checks the bar search against a full enumeration of random lattices and against cases worked by
 * hand. The test support tiles each random lattice in every allowed way and picks the best tiling
 * by score and then by tie key. Both results are turned into text and compared, so pickup, bars
 * and score must all agree at once. A lattice that nothing tiles must make the search throw.
 */
#include "core/bars/bar_tiling.h"

#include "bars_test_support.h"
#include "random_lattices.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using velmora::BarLattice;
using velmora::search_bars;

std::string describe (const velmora::BarTiling& tiling)
{
    std::string text = "pickup " + std::to_string (tiling.pickup) + ":";
    for (const auto& bar : tiling.bars)
        text += " " + std::to_string (bar.start) + "/" + std::to_string (bar.meter) + "x" + std::to_string (bar.length);
    return text + " score " + std::to_string (tiling.score);
}

// Turns entry indices into meters, so two tilings that differ only in which of two equal list
// entries a bar uses read the same.
std::string describe (const BarLattice& lattice, const bars_test::BruteTiling& tiling)
{
    velmora::BarTiling plain { tiling.pickup, {}, tiling.score };
    for (const auto& bar : tiling.bars)
        plain.bars.push_back ({ bar.start, lattice.meters[bar.entry], bar.length });
    return describe (plain);
}

TEST (BarSearch, FindsTheBestTilingAndSettlesTiesAsEnumerationOrders)
{
    int tied = 0, failures = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed)
    {
        const auto made = bars_test::random_lattice (seed, seed % 5 != 0);
        const auto& lattice = *made->lattice;
        const auto tilings = bars_test::all_tilings (lattice);
        if (tilings.empty())
        {
            EXPECT_THROW ((void) search_bars (lattice), std::logic_error) << made->name;
            continue;
        }
        const auto& best = bars_test::expected_best (tilings);
        // The comparison gives 0 or 1, so a lattice counts once however many tilings share the
        // best score.
        tied += std::count_if (tilings.begin(), tilings.end(), [&best] (const auto& t) { return t.score == best.score; }) > 1;

        const auto found = search_bars (lattice);
        const auto expected = describe (lattice, best);
        if (describe (found) != expected)
        {
            ADD_FAILURE() << made->name << ": found " << describe (found) << ", expected " << expected;
            // The eleventh mismatch ends the loop, which keeps a broken search from printing
            // thousands of lines.
            if (++failures > 10)
                break;
        }
    }
    // The comparison means something only when many cases tie.
    EXPECT_GT (tied, 500);
}

TEST (BarSearch, ReportsWhenNothingTiles)
{
    // A range without meters forbids every candidate not covering a bridged beat.
    const auto segment = bars_test::segment_of ({ 0.0, 0.5, 1.0, 1.5 }, { 0, 0, 0, 0 }, { -5, -5, -5, -5 });
    const auto params = bars_test::full_params();
    const BarLattice blocked (segment, { 2, 3 }, params, std::nullopt, { { 0.0, 9.0, {} } });
    try
    {
        (void) search_bars (blocked);
        ADD_FAILURE() << "a tiling was found";
    }
    catch (const std::logic_error& e)
    {
        EXPECT_STREQ (e.what(), "search_bars: no tiling was found.");
    }

    // Shorter than the largest meter, the segment is then all pickup.
    const BarLattice blocked_short (segment, { 2, 5 }, params, std::nullopt, { { 0.0, 9.0, {} } });
    // Four beats with an LD0 of -5 give the pickup its -20. With a largest meter of 3, the same
    // four beats had no such way out.
    const auto tiling = search_bars (blocked_short);
    EXPECT_EQ (describe (tiling), "pickup 4: score -20");
}

// In the two bar-less cases the lone cut bar scores -65536 + 0 - 3277 = -68813. A pickup with the
// same score loses the tie, and one unit more, -68812, lets it win. In the last case the cheap
// downbeats at 3 and 6 would suit a pickup of 3, but a pickup must be shorter than the first bar,
// so a bar at 0 pays the -9 * q.
TEST (BarSearch, HandCases)
{
    const auto params = bars_test::full_params();
    struct Case
    {
        const char* name;
        velmora::BarSegment segment;
        std::vector<std::int32_t> meters;
        std::string expected;
    };
    // One in 16-bit fixed point: -0.05 * 65536 is -3276.8, which rounds to -3277.
    const std::int64_t q = 65536;
    // stage-ab-6 priors: W[3] = -0.05 (-3277), W[4] = -0.25 (-16384).
    const Case cases[] = {
        { "no beats", bars_test::segment_of ({}, {}, {}), { 3, 4 }, "pickup 0: score 0" },
        { "bar-less wins only when strictly better",
          bars_test::segment_of ({ 0, 0.5 }, { -q, -q }, { -q - 3277, 0 }), { 3 }, "pickup 0: 0/3x2 score -68813" },
        { "bar-less strictly better",
          bars_test::segment_of ({ 0, 0.5 }, { -q, -q }, { -q - 3276, 0 }), { 3 }, "pickup 2: score -68812" },
        { "a cut bar right after the pickup",
          bars_test::segment_of ({ 0, 0.5, 1.0, 1.5 }, { -9 * q, -9 * q, 0, -9 * q }, { 0, 0, -9 * q, 0 }), { 4 },
          "pickup 2: 2/4x2 score -16384" },
        { "pickup shorter than the first bar",
          bars_test::segment_of ({ 0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 }, { -9 * q, -9 * q, -9 * q, 0, -9 * q, -9 * q, 0 },
                                 { 0, 0, 0, -9 * q, 0, 0, -9 * q }),
          { 3 }, "pickup 0: 0/3x3 3/3x3 6/3x1 score " + std::to_string (-9 * q - 3 * 3277) },
    };
    for (const auto& c : cases)
    {
        const BarLattice lattice (c.segment, c.meters, params, std::nullopt);
        EXPECT_EQ (describe (search_bars (lattice)), c.expected) << c.name;
    }
}

} // namespace
