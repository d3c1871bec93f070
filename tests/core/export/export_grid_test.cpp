#include "core/export/bar_numbers.h"
#include "core/export/export_error.h"
#include "core/export/export_grid.h"
#include "core/export/lane_colours.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using velmora::ExportBarKind;
using velmora::test::BarSpec;
using velmora::test::build_map;

constexpr double beat = 0.5; // seconds: every test map runs at 120 quarter notes a minute

std::string grid_error (const velmora::BeatMap& map, std::optional<double> offset)
{
    try
    {
        (void) velmora::export_grid (map, offset, 255);
    }
    catch (const velmora::ExportError& e)
    {
        return e.what();
    }
    return "no error";
}

TEST (ExportGridLeadIn, AFirstBarJustAfterZeroIsStretchedBackWithOnlyItsFirstBeatSlowed)
{
    const auto grid = velmora::export_grid (build_map ({ {}, {} }, 0.002, beat), std::nullopt, 255);
    ASSERT_EQ (grid.bars.size(), 2u);
    const auto& first = grid.bars[0];
    EXPECT_EQ (first.kind, ExportBarKind::bar);
    EXPECT_EQ (first.start, 0.0);
    EXPECT_DOUBLE_EQ (grid.firstBarLead, 0.002);
    ASSERT_EQ (first.tempos.size(), 2u);
    EXPECT_DOUBLE_EQ (first.time_at (1.0), 0.502) << "the first beat still ends where it did";
    EXPECT_DOUBLE_EQ (first.time_at (4.0), 2.002);
    EXPECT_DOUBLE_EQ (first.position_at (0.502), 1.0);
}

TEST (ExportGridLeadIn, ShortLeadInsBecomeOneBarOfTheNoteTheyAreAtLeastHalfOf)
{
    struct Case { const char* name; double quarters; std::int64_t den; };
    const Case cases[] = { { "0.2 quarters: a 1/16", 0.2, 16 }, { "0.25 quarters: a 1/8", 0.25, 8 }, { "0.5 quarters: a 1/4", 0.5, 4 } };
    for (const auto& c : cases)
    {
        const auto grid = velmora::export_grid (build_map ({ {} }, c.quarters * beat, beat), std::nullopt, 255);
        ASSERT_EQ (grid.bars.size(), 2u) << c.name;
        const auto& lead = grid.bars[0];
        EXPECT_EQ (lead.kind, ExportBarKind::lead_in) << c.name;
        EXPECT_EQ (lead.num, 1) << c.name;
        EXPECT_EQ (lead.den, c.den) << c.name;
        EXPECT_DOUBLE_EQ (lead.time_at (1.0), c.quarters * beat) << c.name << ": the note lasts the whole lead-in";
        EXPECT_EQ (grid.bars[1].number, 2) << c.name;
    }
}

TEST (ExportGridLeadIn, ALongLeadInIsWholeBarsAndARemainderEndingAtTheFirstBar)
{
    const auto grid = velmora::export_grid (build_map ({ {} }, 300 * beat, beat), std::nullopt, 255);
    ASSERT_EQ (grid.bars.size(), 76u);
    for (std::size_t i = 0; i < 74; ++i)
        EXPECT_EQ (grid.bars[i].num, 4);
    const auto& remainder = grid.bars[74];
    EXPECT_GE (remainder.num, 2);
    EXPECT_LE (remainder.num, 6);
    EXPECT_EQ (remainder.end, 150.0);
    EXPECT_EQ (grid.bars[75].number, 76);
    EXPECT_EQ (grid.bars[75].barId, 1);
}

TEST (ExportGridLeadIn, GridNumbersCountTheLeadInBars)
{
    const auto grid = velmora::export_grid (build_map ({ {}, {} }, 12 * beat, beat), std::nullopt, 4);
    ASSERT_EQ (grid.bars.size(), 5u);
    EXPECT_EQ (grid.bars[3].kind, ExportBarKind::bar);
    EXPECT_EQ (grid.bars[3].number, 4);
}

TEST (ExportGridSegments, ShortGapsStretchTheLastBeatLongGapsGetAGapBar)
{
    // A third of a quarter note: no gap bar; only the last beat of the first segment changes.
    {
        const auto grid = velmora::export_grid (build_map ({ {}, { .starts_segment = true, .gap_before = beat / 3 } }, 0.0, beat), std::nullopt, 255);
        ASSERT_EQ (grid.bars.size(), 2u);
        ASSERT_EQ (grid.gaps.size(), 1u);
        EXPECT_FALSE (grid.gaps[0].filled);
        EXPECT_EQ (grid.bars[0].end, grid.bars[1].start);
        ASSERT_EQ (grid.bars[0].tempos.size(), 2u);
        EXPECT_DOUBLE_EQ (grid.bars[0].tempos[0].secondsPerQuarter, beat);
        EXPECT_EQ (grid.bars[0].tempos[1].at, 3);
        EXPECT_DOUBLE_EQ (grid.bars[0].tempos[1].secondsPerQuarter, beat + beat / 3);
    }
    // Three quarter notes: a 3/4 gap bar; 600 quarter notes: one gap bar of 255 beats.
    struct Case { double quarters; std::int64_t beats; };
    for (const Case c : { Case { 3.0, 3 }, Case { 600.0, 255 } })
    {
        const auto grid = velmora::export_grid (build_map ({ {}, { .starts_segment = true, .gap_before = c.quarters * beat } }, 0.0, beat), std::nullopt, 255);
        ASSERT_EQ (grid.bars.size(), 3u) << c.quarters;
        EXPECT_EQ (grid.bars[1].kind, ExportBarKind::gap) << c.quarters;
        EXPECT_EQ (grid.bars[1].num, c.beats) << c.quarters;
        EXPECT_DOUBLE_EQ (grid.bars[1].end - grid.bars[1].start, c.quarters * beat) << c.quarters;
        ASSERT_EQ (grid.gaps.size(), 1u);
        EXPECT_TRUE (grid.gaps[0].filled) << c.quarters;
        EXPECT_EQ (grid.bars[2].number, 3) << c.quarters;
    }
}

TEST (ExportGridSegments, AnOverlappingSegmentListsNoGapAndEndsThePreviousBarEarly)
{
    const auto grid = velmora::export_grid (build_map ({ {}, { .starts_segment = true, .gap_before = -0.1 } }, 0.0, beat), std::nullopt, 255);
    ASSERT_EQ (grid.bars.size(), 2u);
    EXPECT_TRUE (grid.gaps.empty());
    EXPECT_DOUBLE_EQ (grid.bars[0].end, 1.9);
    EXPECT_DOUBLE_EQ (grid.bars[0].time_at (4.0), 1.9);
}

TEST (ExportGridEnd, APartialLastBarKeepsItsLengthAndNamesTheMeterGoingOn)
{
    const auto grid = velmora::export_grid (build_map ({ {}, { .beats = 2, .partial = "final" } }, 0.0, beat), std::nullopt, 255);
    EXPECT_EQ (grid.bars.back().num, 2);
    ASSERT_TRUE (grid.finalMeter.has_value());
    EXPECT_EQ (grid.finalMeter->num, 4);
    EXPECT_EQ (grid.finalMeter->den, 4);
    EXPECT_DOUBLE_EQ (grid.end, 3.0);
    EXPECT_EQ (grid.bar_index_at (2.5), 1u);
    EXPECT_EQ (grid.bar_index_at (99.0), 1u);
}

TEST (ExportGridRefusals, EachRefusalHasItsSentence)
{
    const auto song = build_map ({ {} }, 0.5, beat);
    EXPECT_EQ (grid_error (build_map ({}, 0.0, beat), std::nullopt), "The map has no bars, so there is no bar grid to export.");
    EXPECT_EQ (grid_error (song, std::nan ("")), "The project offset must be a number of seconds, not nan.");
    EXPECT_EQ (grid_error (song, -INFINITY), "The project offset must be a number of seconds, not -inf.");
    EXPECT_EQ (grid_error (song, -1.0),
               "With the song at -1.000000 s in the project, the first bar would start at -0.500000 s, before the start of the timeline. "
               "Move the song's item later in the project.");
    EXPECT_EQ (grid_error (build_map ({ {} }, 2.0e8, beat), std::nullopt),
               "The first bar starts 55555.6 hours after the start of the timeline, which would take more than 200000 bars before it. "
               "Move the song's item earlier in the project.");
}

TEST (DisplayBarNumbers, CountLikeTheGridOrFallBackToPlainNumbers)
{
    EXPECT_EQ (velmora::display_bar_numbers (build_map ({ {}, {}, {} }, 1.0, beat)), (std::vector<std::int64_t> { 2, 3, 4 }))
        << "a lead-in before the first downbeat is bar 1";
    auto early = build_map ({ {}, {}, {} }, 1.0, beat);
    early.source.projectOffsetSec = -5.0;
    EXPECT_EQ (velmora::display_bar_numbers (early), (std::vector<std::int64_t> { 1, 2, 3 })) << "a first bar before the project start";
    EXPECT_TRUE (velmora::display_bar_numbers (build_map ({}, 0.0, beat)).empty());
}

TEST (LaneColours, TheStandardLanesHaveColoursOthersNone)
{
    EXPECT_EQ (velmora::lane_colour_hex ("kick"), "E0533D");
    EXPECT_EQ (velmora::lane_colour_hex ("all"), "C792FF");
    EXPECT_EQ (velmora::lane_colour_hex ("Kick"), "");
    EXPECT_EQ (velmora::lane_colour_hex ("tom"), "");
}

} // namespace
