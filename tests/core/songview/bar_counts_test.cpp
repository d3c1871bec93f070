/*
 * Checks how uncertain bars are picked out and counted: which of them are marked as least sure,
 * how the flagged share rounds to a percentage, and how bars and marks are tallied together. The
 * bars are built from bare confidences and uncertain flags, since the tests set nothing else.
 */
#include "core/songview/bar_counts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Pairs the lists by index, so uncertain needs at least as many entries as confs.
std::vector<velmora::ViewBar> bars_of (const std::vector<double>& confs, const std::vector<bool>& uncertain)
{
    std::vector<velmora::ViewBar> bars (confs.size());
    for (std::size_t i = 0; i < confs.size(); ++i)
    {
        bars[i].conf = confs[i];
        bars[i].uncertain = uncertain[i];
    }
    return bars;
}

TEST (LeastSureBars, ATenthRoundedUpOfTheLowestConfidencesAmongTheUncertain)
{
    // 25 bars give k = 3: the third smallest conf is 0.3, so bars at 0.1, 0.2, 0.3 and the tie
    // at 0.3 are marked when uncertain; the uncertain bar at 0.5 is not.
    std::vector<double> confs (25, 0.9);
    std::vector<bool> uncertain (25, false);
    confs[3] = 0.3;
    confs[7] = 0.1;
    confs[12] = 0.3;
    // Bar 20 has the second lowest confidence but stays certain, so a low value alone must not
    // mark it.
    confs[20] = 0.2;
    confs[22] = 0.5;
    for (const std::size_t i : { 3, 7, 12, 22 })
        uncertain[i] = true;
    const auto marks = velmora::least_sure_bars (bars_of (confs, uncertain));
    ASSERT_EQ (marks.size(), 25u);
    std::vector<std::size_t> marked;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i] != 0)
            marked.push_back (i);
    EXPECT_EQ (marked, (std::vector<std::size_t> { 3, 7, 12 })) << "bar 20 is sure, bar 22 above the third smallest";
}

TEST (LeastSureBars, OneBarIsMarkedExactlyWhenUncertainAndNoBarsGiveNothing)
{
    // A tenth of one bar rounds up to 1, so the flag alone decides.
    EXPECT_EQ (velmora::least_sure_bars (bars_of ({ 0.7 }, { true })), (std::vector<std::uint8_t> { 1 }));
    EXPECT_EQ (velmora::least_sure_bars (bars_of ({ 0.7 }, { false })), (std::vector<std::uint8_t> { 0 }));
    EXPECT_TRUE (velmora::least_sure_bars ({}).empty());
}

TEST (BarCountsPercent, RoundsHalvesAwayFromZeroAndIsZeroWithoutBars)
{
    struct Case { std::uint64_t bars, flagged; int percent; };
    // 3 of 8 is 37.5 % and gives 38, 1 of 200 is 0.5 % and gives 1, 1 of 400 is 0.25 % and gives
    // 0.
    const Case cases[] = { { 8, 3, 38 }, { 0, 0, 0 }, { 3, 1, 33 }, { 200, 1, 1 }, { 400, 1, 0 }, { 7, 7, 100 } };
    for (const auto& c : cases)
        EXPECT_EQ ((velmora::BarCounts { c.bars, c.flagged, 0 }.percent()), c.percent) << c.flagged << " of " << c.bars;
}

TEST (CountUncertainBars, CountsMarksOnlyWhereBothListsReach)
{
    const auto bars = bars_of ({ 0.1, 0.2, 0.9 }, { true, true, false });
    // The fourth mark has no bar and is not counted. The third counts although its bar is certain,
    // so marked does not depend on flagged.
    const auto counts = velmora::count_uncertain_bars (bars, { 1, 0, 1, 1 });
    EXPECT_EQ (counts.bars, 3u);
    EXPECT_EQ (counts.flagged, 2u);
    EXPECT_EQ (counts.marked, 2u);
}

} // namespace
