// The grid check's sentence over measure starts that a test sets, and after an apply on the
// stand-in REAPER with the song's item moved.

#include "core/beatmap/beat_map.h"
#include "core/numbers/reference_numbers.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/grid_check.h"
#include "tests/support/map_builder.h"
#include "tests/support/stand_in_reaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace velmora::reaper
{
namespace
{

/** A grid of bars one second long from 0, with REAPER's measure starts off by the differences. */
struct OffGrid
{
    ExportGrid grid;
    test::StandInReaper reaper;

    explicit OffGrid (const std::vector<double>& differences)
    {
        // REAPER's measures: 4/4 at 240, one second each; the grid's bars start off them.
        reaper.project().add_tempo_marker (0, 0.0, 240.0, 4, 4);
        for (std::size_t i = 0; i < differences.size(); ++i)
        {
            ExportBar bar;
            bar.number = static_cast<std::int64_t> (i + 1);
            bar.start = static_cast<double> (i) - differences[i];
            bar.end = bar.start + 1.0;
            bar.tempos = { { 0, 0.25 } };
            grid.bars.push_back (bar);
        }
    }
};

TEST (CompareGrid, ADifferenceEqualToTheTolerancePasses)
{
    OffGrid off ({ 0.0, 0.0, 0.0 });
    // Bar 1 starts at 0 in REAPER; a grid start of -0.001 gives a difference of exactly 0.001.
    off.grid.bars[0].start = -0.001;
    const auto check = compare_grid (off.reaper.project(), off.grid, 0.001);
    EXPECT_TRUE (check.mismatches.empty()) << check.text;
    EXPECT_EQ (check.largest, 0.001);
    EXPECT_EQ (check.text, "REAPER's grid matches the map: every one of its 3 bars is within 1 ms (the largest difference "
                           "1.000 ms).");

    off.grid.bars[0].start = -0.0011;
    const auto over = compare_grid (off.reaper.project(), off.grid, 0.001);
    ASSERT_EQ (over.mismatches.size(), 1u);
    EXPECT_EQ (over.text, "REAPER's grid does not match the map at 1 of its 3 bars: bar 1 is 1.1 ms late. Apply again, "
                          "or look at REAPER's tempo markers there.");
}

TEST (CompareGrid, NamesTheFirstFiveMismatchesAndCountsTheRest)
{
    OffGrid off ({ 0.002, -0.003, 0.0, 0.004, 0.005, -0.006, 0.007, 0.008 });
    const auto check = compare_grid (off.reaper.project(), off.grid, 0.001);
    EXPECT_EQ (check.mismatches.size(), 7u);
    EXPECT_EQ (check.text, "REAPER's grid does not match the map at 7 of its 8 bars: bar 1 is 2.0 ms late, bar 2 is 3.0 ms "
                           "early, bar 4 is 4.0 ms late, bar 5 is 5.0 ms late, bar 6 is 6.0 ms early and 2 more. Apply "
                           "again, or look at REAPER's tempo markers there.");
    EXPECT_NEAR (check.largest, 0.008, 1e-12);
}

TEST (CompareGrid, PrintsTheToleranceWithThreeDecimalsBelowAMillisecond)
{
    const struct
    {
        double tolerance;
        const char* text;
    } cases[] = { { 0.0005, "within 0.500 ms" }, { 0.0017, "within 2 ms" }, { 0.001, "within 1 ms" } };
    for (const auto& c : cases)
    {
        OffGrid off ({ 0.0 });
        const auto check = compare_grid (off.reaper.project(), off.grid, c.tolerance);
        EXPECT_NE (check.text.find (c.text), std::string::npos) << c.tolerance << ": " << check.text;
    }
}

TEST (CompareGrid, UsesTheNumberREAPERShowsForAMeasure)
{
    OffGrid off ({ 0.0, 0.01 });
    off.reaper.current().measureOffset = 10;
    const auto check = compare_grid (off.reaper.project(), off.grid, 0.001);
    ASSERT_EQ (check.mismatches.size(), 1u);
    EXPECT_EQ (check.mismatches[0].bar, 2);
    EXPECT_EQ (check.mismatches[0].label, "12");
    EXPECT_NE (check.text.find ("bar 12 is 10.0 ms late"), std::string::npos) << check.text;
}

TEST (CompareGrid, AGridOfFillerBarsOnlyHasNothingToCheck)
{
    OffGrid off ({ 0.0, 0.0 });
    off.grid.bars[0].kind = ExportBarKind::lead_in;
    off.grid.bars[1].kind = ExportBarKind::gap;
    const auto check = compare_grid (off.reaper.project(), off.grid, 0.001);
    EXPECT_EQ (check.bars, 0u);
    EXPECT_EQ (check.text, "REAPER's grid could not be checked: the map has no bars.");
}

TEST (CheckGrid, FindsEveryBarEarlyAfterTheItemMovedTenMillisecondsLater)
{
    test::StandInReaper reaper;
    auto& project = reaper.project();
    const auto map = test::build_map (std::vector<test::BarSpec> (6), 1.0, 0.5);
    Placement placement;
    placement.songZero = 2.0;
    ASSERT_TRUE (apply_map (project, map, placement, {}).applied);

    // REAPER's bar 1 fills the 3 s before the first bar; the map's bars are 2 to 7.
    placement.songZero = 2.01;
    const auto check = check_grid (project, map, placement, 0.001);
    EXPECT_EQ (check.mismatches.size(), 6u);
    for (const auto& mismatch : check.mismatches)
        EXPECT_NEAR (mismatch.difference, -0.01, 1e-9) << mismatch.bar;
    EXPECT_NE (check.text.find ("bar 2 is 10.0 ms early, bar 3 is 10.0 ms early"), std::string::npos) << check.text;
    EXPECT_NE (check.text.find (" and 1 more."), std::string::npos) << check.text;
}

std::vector<ExportBar> map_bars (const ExportGrid& grid)
{
    std::vector<ExportBar> bars;
    for (const auto& bar : grid.bars)
        if (bar.kind == ExportBarKind::bar)
            bars.push_back (bar);
    return bars;
}

TEST (CheckGrid, ReadsAMovedItemAsTheMoveHoweverManyLeadInBarsItsNewPlaceTakes)
{
    // The map's first bar at `first` s, 4/4 at 120; REAPER keeps the lead-in it was given while
    // the item moves by `move` s. Lead-in bars are whole 4/4 bars of 2 s and a last one of 2 to 6
    // quarter notes, so the count changes where first - 1 crosses an even number of seconds; a
    // first bar under 4 ms after the start has no lead-in bar at all.
    const struct
    {
        const char* name;
        double first;
        double move;
        bool record = true; ///< false: the project no longer says which song it last applied
    } cases[] = {
        { "a tenth of a beat later", 150.0, 0.05 },
        { "a tenth of a beat earlier", 150.0, -0.05 },
        { "a beat later", 150.0, 0.5 },
        { "a beat earlier", 150.0, -0.5 },
        { "half a bar later, a lead-in bar more", 150.0, 1.0 },
        { "half a bar earlier", 150.0, -1.0 },
        { "three beats later, a lead-in bar more", 150.0, 1.5 },
        { "three beats earlier, a lead-in bar fewer", 150.0, -1.5 },
        { "a bar and a half later", 150.0, 3.0 },
        { "0.2 s later over a lead-in boundary", 150.9, 0.2 },
        { "0.2 s earlier over a lead-in boundary", 149.1, -0.2 },
        { "over a lead-in boundary later, with no record", 150.9, 0.2, false },
        { "over a lead-in boundary earlier, with no record", 149.1, -0.2, false },
        { "from 2 ms to 12 ms, a lead-in bar appears", 0.002, 0.010 },
        { "from 12 ms to 2 ms, the lead-in bar goes", 0.012, -0.010 },
        { "from 2 ms to 12 ms, with no record", 0.002, 0.010, false },
    };
    for (const auto& c : cases)
    {
        test::StandInReaper reaper;
        auto& project = reaper.project();
        auto map = test::build_map (std::vector<test::BarSpec> (8), c.first, 0.5);
        map.source.fileSha256 = "bbbbbbbbbbbbbbbb0000";
        Placement placement;
        EXPECT_TRUE (apply_map (project, map, placement, {}).applied) << c.name;
        const auto applied = map_bars (grid_for_item (map, placement));
        EXPECT_TRUE (check_grid (project, map, placement, 0.001).mismatches.empty()) << c.name;
        if (! c.record)
            project.set_ext_state ("songs", "");

        placement.songZero = c.move;
        const auto moved = map_bars (grid_for_item (map, placement));
        const auto check = check_grid (project, map, placement, 0.001);
        EXPECT_EQ (check.bars, 8u) << c.name;
        EXPECT_EQ (check.mismatches.size(), 8u) << c.name << ": " << check.text;
        if (check.mismatches.size() != 8u)
            continue;
        for (std::size_t i = 0; i < 8; ++i)
        {
            // REAPER's measure for a bar is the one the apply wrote for it, and shows its number.
            const auto& mismatch = check.mismatches[i];
            EXPECT_EQ (mismatch.label, std::to_string (applied[i].number)) << c.name << ", bar " << i + 1;
            EXPECT_NEAR (mismatch.difference, applied[i].start - moved[i].start, 1e-9) << c.name << ", bar " << i + 1;
            // The bars after the first, which a first bar near 0 stretches back to 0, move as the item.
            if (i > 0)
            {
                EXPECT_NEAR (mismatch.difference, -c.move, 1e-9) << c.name << ", bar " << i + 1;
            }
        }
        const auto second = "bar " + std::to_string (applied[1].number) + " is " + py_fixed (std::abs (c.move) * 1000.0, 1)
                            + " ms " + (c.move > 0.0 ? "early" : "late");
        EXPECT_NE (check.text.find (second), std::string::npos) << c.name << ": " << check.text;
    }
}

TEST (CheckGrid, KeepsTheGridsOwnNumbersWhenREAPERsMeasureStartsCannotBeSearched)
{
    test::StandInReaper reaper;
    auto& project = reaper.project();
    const auto map = test::build_map (std::vector<test::BarSpec> (3), 1.0, 0.5);
    Placement placement;
    ASSERT_TRUE (apply_map (project, map, placement, {}).applied);
    // REAPER answers 0 for every measure from here on.
    reaper.refuse ("TimeMap_GetMeasureInfo", 0);
    placement.songZero = 0.5;
    const auto check = check_grid (project, map, placement, 0.001);
    ASSERT_EQ (check.mismatches.size(), 3u) << check.text;
    EXPECT_EQ (check.mismatches[0].label, "2") << check.text;
    EXPECT_EQ (check.mismatches[2].label, "4") << check.text;
    EXPECT_LT (reaper.countCalls ("TimeMap_GetMeasureInfo"), 10u);
}

TEST (CheckGrid, TurnsAGridThatCannotBeBuiltIntoItsSentence)
{
    test::StandInReaper reaper;
    Placement placement;
    placement.rate = -1.0;
    const auto check = check_grid (reaper.project(), test::build_map (std::vector<test::BarSpec> (2), 0.0, 0.5), placement,
                                   0.001);
    EXPECT_EQ (check.bars, 0u);
    EXPECT_EQ (check.text, "REAPER's grid could not be checked. The item's play rate must be above 0.");
}

} // namespace
} // namespace velmora::reaper
