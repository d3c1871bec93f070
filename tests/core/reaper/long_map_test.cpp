// A three-hour song with its tempo drifting and its meter changing, applied to the stand-in
// REAPER: every measure REAPER then reports must be the grid's bar, and the grid check agrees.

#include "core/reaper/apply_map.h"
#include "core/reaper/grid_check.h"
#include "tests/support/long_song_map.h"
#include "tests/support/stand_in_reaper.h"
#include "tests/support/stand_in_reaper_functions.h"

#include <gtest/gtest.h>

namespace velmora::reaper
{
namespace
{

TEST (LongMap, AThreeHourSongAppliesAndREAPERsMeasuresAreItsBars)
{
    test::StandInReaper reaper;
    auto& project = reaper.project();
    const auto map = test::three_hour_map_with_meter_changes();
    Placement placement;
    placement.songZero = 150.0; // lead-in bars of their own before the song
    const auto result = apply_map (project, map, placement, {});
    ASSERT_TRUE (result.applied) << result.message;
    ASSERT_GT (result.tempoMarkerCount, 5000u);

    std::size_t signatures = 0;
    for (const auto& bar : result.grid.bars)
    {
        double startQn = 0.0;
        double endQn = 0.0;
        int numerator = 0;
        int denominator = 0;
        const double start = test::stand_in::TimeMap_GetMeasureInfo (nullptr, static_cast<int> (bar.number - 1), &startQn,
                                                                     &endQn, &numerator, &denominator, nullptr);
        EXPECT_NEAR (start, bar.start, 1e-6) << "bar " << bar.number;
        EXPECT_EQ (numerator, bar.num) << "bar " << bar.number;
        EXPECT_EQ (denominator, bar.den) << "bar " << bar.number;
        EXPECT_NEAR (endQn - startQn, static_cast<double> (bar.num) * 4.0 / static_cast<double> (bar.den), 1e-9)
            << "bar " << bar.number;
        signatures += bar.den == 8 ? 1 : 0;
        if (::testing::Test::HasFailure())
            break; // one bar's report is enough to see what went wrong
    }
    EXPECT_GT (signatures, 100u);

    const auto check = check_grid (project, map, placement, 0.001);
    EXPECT_EQ (check.bars, map.bars->size());
    EXPECT_TRUE (check.mismatches.empty()) << check.text;

    placement.songZero += 0.25;
    const auto moved = check_grid (project, map, placement, 0.001);
    EXPECT_EQ (moved.mismatches.size(), map.bars->size());
    EXPECT_NE (moved.text.find ("is 250.0 ms early"), std::string::npos) << moved.text;
}

} // namespace
} // namespace velmora::reaper
