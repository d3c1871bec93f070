/*
 * Checks how export_grid turns a beat map into bars that cover the timeline from 0 without holes:
 * lead-in bars before the first downbeat, gap bars between segments, and bars stretched or
 * shortened where a gap is small or segments overlap. Most tests build a tiny map with build_map,
 * export it and compare bars, tempos and gaps with values worked out by hand. The rest cover the
 * refusals, the bar numbers shown to users and the lane colours.
 */
#include "core/export/bar_numbers.h"
#include "core/export/export_error.h"
#include "core/export/export_grid.h"
#include "core/export/lane_colours.h"
#include "tests/support/error_text.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace
{

using velmora::ExportBarKind;
using velmora::test::BarSpec;
using velmora::test::build_map;

constexpr double beat = 0.5; // seconds: every test map runs at 120 quarter notes a minute

// Only ExportError becomes text. Another exception type leaves the function and fails the test, so
// an error of the wrong kind cannot pass for a refusal.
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

/** A grid bar as worked out by hand. */
struct Expected
{
    ExportBarKind kind;
    std::int64_t num;
    std::int64_t den;
    double start;
    double end;
};

TEST (ExportGridCases, EachEdgeCaseGivesTheBarsWorkedOutByHand)
{
    using K = ExportBarKind;
    // The limit is handed to export_grid as its third argument. The gap of 600 quarter notes shows
    // it at work: the gap bar stops at 255 beats and spans the same 300 s with slower ones.
    struct Case { const char* name; velmora::BeatMap map; std::int64_t limit; std::vector<Expected> bars; };
    // A lead-in in quarter notes is its seconds over 0.5, so 0.1 s is 0.2 and 1.3 s is 2.6. The
    // latter becomes three beats of 1.3 / 3 = 0.433 s, which is how a 3/4 bar can end exactly at
    // the first downbeat. A gap of a third of a quarter note adds 0.167 s to the bar before it,
    // while a gap of -0.1 s takes 0.1 s away, from 2.0 to 1.9.
    const Case cases[] = {
        { "first bar at 0.002 s is stretched back to 0", build_map ({ {} }, 0.002, beat), 255, { { K::bar, 4, 4, 0.0, 2.002 } } },
        { "0.2 quarter notes of lead-in: one 1/16", build_map ({ {} }, 0.1, beat), 255, { { K::lead_in, 1, 16, 0.0, 0.1 }, { K::bar, 4, 4, 0.1, 2.1 } } },
        { "0.25 quarter notes: one 1/8", build_map ({ {} }, 0.125, beat), 255, { { K::lead_in, 1, 8, 0.0, 0.125 }, { K::bar, 4, 4, 0.125, 2.125 } } },
        { "0.5 quarter notes: one 1/4", build_map ({ {} }, 0.25, beat), 255, { { K::lead_in, 1, 4, 0.0, 0.25 }, { K::bar, 4, 4, 0.25, 2.25 } } },
        { "2.6 quarter notes: a 3/4 bar of its own tempo", build_map ({ {} }, 1.3, beat), 255,
          { { K::lead_in, 3, 4, 0.0, 1.3 }, { K::bar, 4, 4, 1.3, 3.3 } } },
        { "12 quarter notes with room for 4: two bars and a remainder", build_map ({ {} }, 6.0, beat), 4,
          { { K::lead_in, 4, 4, 0.0, 2.0 }, { K::lead_in, 4, 4, 2.0, 4.0 }, { K::lead_in, 4, 4, 4.0, 6.0 }, { K::bar, 4, 4, 6.0, 8.0 } } },
        { "a third of a quarter note between segments: no gap bar",
          build_map ({ {}, { .starts_segment = true, .gap_before = beat / 3 } }, 0.0, beat), 255,
          { { K::bar, 4, 4, 0.0, 2.0 + beat / 3 }, { K::bar, 4, 4, 2.0 + beat / 3, 4.0 + beat / 3 } } },
        { "three quarter notes between segments: a 3/4 gap bar",
          build_map ({ {}, { .starts_segment = true, .gap_before = 3 * beat } }, 0.0, beat), 255,
          { { K::bar, 4, 4, 0.0, 2.0 }, { K::gap, 3, 4, 2.0, 3.5 }, { K::bar, 4, 4, 3.5, 5.5 } } },
        { "600 quarter notes between segments: one 255-beat gap bar",
          build_map ({ {}, { .starts_segment = true, .gap_before = 600 * beat } }, 0.0, beat), 255,
          { { K::bar, 4, 4, 0.0, 2.0 }, { K::gap, 255, 4, 2.0, 302.0 }, { K::bar, 4, 4, 302.0, 304.0 } } },
        { "the next segment 0.1 s early: the bar ends there",
          build_map ({ {}, { .starts_segment = true, .gap_before = -0.1 } }, 0.0, beat), 255,
          { { K::bar, 4, 4, 0.0, 1.9 }, { K::bar, 4, 4, 1.9, 3.9 } } },
        { "a 2-beat final bar keeps its 2 beats", build_map ({ {}, { .beats = 2, .partial = "final" } }, 0.0, beat), 255,
          { { K::bar, 4, 4, 0.0, 2.0 }, { K::bar, 2, 4, 2.0, 3.0 } } },
        { "6/8 counts eighths", build_map ({ { .beats = 2, .num = 6, .den = 8, .beat_units = 3 } }, 0.0, 0.75), 255,
          { { K::bar, 6, 8, 0.0, 1.5 } } },
    };
    for (const auto& c : cases)
    {
        const auto grid = velmora::export_grid (c.map, std::nullopt, c.limit);
        // Stops here on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ (grid.bars.size(), c.bars.size()) << c.name;
        for (std::size_t i = 0; i < c.bars.size(); ++i)
        {
            const auto& bar = grid.bars[i];
            const auto& want = c.bars[i];
            // Numbers run from 1 through lead-in, gap and map bars alike.
            EXPECT_EQ (bar.number, static_cast<std::int64_t> (i + 1)) << c.name << ", bar " << i;
            EXPECT_EQ (bar.kind, want.kind) << c.name << ", bar " << i;
            EXPECT_EQ (bar.num, want.num) << c.name << ", bar " << i;
            EXPECT_EQ (bar.den, want.den) << c.name << ", bar " << i;
            EXPECT_NEAR (bar.start, want.start, 1e-12) << c.name << ", bar " << i;
            EXPECT_NEAR (bar.end, want.end, 1e-12) << c.name << ", bar " << i;
            // Positions inside a bar count notes of its denominator, so num is the position of its
            // end: 6 for the 6/8 bar, not 2.
            EXPECT_NEAR (bar.time_at (static_cast<double> (bar.num)), bar.end, 1e-9) << c.name << ", bar " << i << ": its tempos span it";
            if (i > 0)
            {
                // Compared exactly, because neighbours must share the very same boundary; even a
                // rounding error would be a hole or an overlap.
                EXPECT_EQ (bar.start, grid.bars[i - 1].end) << c.name << ": no holes";
            }
        }
        EXPECT_EQ (grid.end, grid.bars.back().end) << c.name;
    }
}

TEST (ExportGridPositions, TimeAtAndPositionAtInvertEachOtherOnEveryBar)
{
    // A wandering tempo, a short lead-in, a 6/8 bar, a 7/8 bar of 2+2+3, a bar that ends early
    // for the next segment, one that a short gap stretches, a gap bar and a partial final bar.
    auto map = build_map ({ {}, { .beats = 2, .num = 6, .den = 8, .beat_units = 3 }, { .beats = 3, .num = 7, .den = 8 },
                            { .starts_segment = true, .gap_before = -0.05 }, {}, { .starts_segment = true, .gap_before = 0.1 }, {},
                            { .starts_segment = true, .gap_before = 2.0 }, {}, { .beats = 3, .partial = "final" } },
                          0.003, beat);
    // The bar and beat lists are held as shared pointers to const, so they are changed by copying
    // the list, editing the copy and putting a new pointer in the map.
    auto bars = *map.bars;
    // The three beats last 2, 2 and 3 eighths, which add up to the 7 of the 7/8 bar.
    bars[2].beatLengths = { 2, 2, 3 };
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    auto beats = *map.beats;
    // The sine makes the beats wander and the square slows them more and more. Both are 0 at k =
    // 0, so the first beat stays at 0.003 s; beat 1 moves by 0.0252 + 0.002 = 0.0272 s.
    for (std::size_t k = 0; k < beats.size(); ++k)
        beats[k].t += 0.03 * std::sin (static_cast<double> (k)) + 0.002 * static_cast<double> (k * k);
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));

    const auto grid = velmora::export_grid (map, 0.5, 255);
    std::size_t multi_piece = 0;
    for (const auto& bar : grid.bars)
    {
        // Counts the bars with more than one tempo, so the check after the loop can prove that the
        // inversion was tried across a tempo change and not just on straight lines.
        multi_piece += bar.tempos.size() > 1;
        // Quarter steps from one beat before the bar to one beat after it, for 4/4 from -1.0 to
        // 5.0, so the two methods must also agree outside the bar.
        for (int step = -4; step <= 4 * bar.num + 4; ++step)
        {
            const double position = step / 4.0;
            EXPECT_NEAR (bar.position_at (bar.time_at (position)), position, 1e-9) << "bar " << bar.number << " at " << position;
        }
        // The other direction: 17 evenly spaced times, both ends of the bar included.
        for (int step = 0; step <= 16; ++step)
        {
            const double time = bar.start + (bar.end - bar.start) * step / 16.0;
            EXPECT_NEAR (bar.time_at (bar.position_at (time)), time, 1e-9) << "bar " << bar.number << " at " << time << " s";
        }
    }
    EXPECT_GE (multi_piece, 2u) << "the stretched first bar and the bars that meet the next segment have two tempos";
}

// The 0.002 s before the first downbeat is too short for a bar of its own and goes into beat one,
// which lasts 0.502 s. The other three keep 0.5 s, so the bar ends at 0.502 + 1.5 = 2.002 s, and
// firstBarLead keeps the amount added.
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
    // Two of these sit right on a limit: 0.25 quarters is exactly half of a 1/8 and 0.5 exactly
    // half of a 1/4, and both get the longer note. 0.2 is below half of a 1/8, so it falls to the
    // 1/16.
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
    // 300 quarter notes fill 74 bars of 4/4 with 296 and leave 4 for the remainder bar; with the
    // map's own bar that makes 76.
    ASSERT_EQ (grid.bars.size(), 76u);
    for (std::size_t i = 0; i < 74; ++i)
        EXPECT_EQ (grid.bars[i].num, 4);
    const auto& remainder = grid.bars[74];
    EXPECT_GE (remainder.num, 2);
    EXPECT_LE (remainder.num, 6);
    // Exact, since the remainder must meet the first downbeat at 300 * 0.5 = 150 s.
    EXPECT_EQ (remainder.end, 150.0);
    EXPECT_EQ (grid.bars[75].number, 76);
    // barId keeps the id from the map, while number counts along the grid: the same bar is 1 in
    // one and 76 in the other.
    EXPECT_EQ (grid.bars[75].barId, 1);
}

TEST (ExportGridLeadIn, GridNumbersCountTheLeadInBars)
{
    const auto grid = velmora::export_grid (build_map ({ {}, {} }, 12 * beat, beat), std::nullopt, 4);
    ASSERT_EQ (grid.bars.size(), 5u);
    // 12 quarter notes make three lead-in bars at indices 0 to 2, so the first map bar is at index
    // 3 and has number 4.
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
        // The gap is still listed when no bar is made for it; filled tells the two cases apart.
        EXPECT_FALSE (grid.gaps[0].filled);
        EXPECT_EQ (grid.bars[0].end, grid.bars[1].start);
        ASSERT_EQ (grid.bars[0].tempos.size(), 2u);
        EXPECT_DOUBLE_EQ (grid.bars[0].tempos[0].secondsPerQuarter, beat);
        // The second tempo starts at position 3, the last beat, which takes in the whole gap: 0.5
        // + 0.167 = 0.667 s. The three beats before it keep their tempo.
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
        // The gap bar lasts as long as the gap whatever its beat count, so 255 beats over 300 s
        // are about 1.18 s each.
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
    // The bar still has four beats; they are fitted into 1.9 s instead of losing their end.
    EXPECT_DOUBLE_EQ (grid.bars[0].time_at (4.0), 1.9);
}

TEST (ExportGridEnd, APartialLastBarKeepsItsLengthAndNamesTheMeterGoingOn)
{
    const auto grid = velmora::export_grid (build_map ({ {}, { .beats = 2, .partial = "final" } }, 0.0, beat), std::nullopt, 255);
    EXPECT_EQ (grid.bars.back().num, 2);
    // The last bar is exported as 2/4, so finalMeter is the place where the 4/4 it was cut from
    // can still be read.
    ASSERT_TRUE (grid.finalMeter.has_value());
    EXPECT_EQ (grid.finalMeter->num, 4);
    EXPECT_EQ (grid.finalMeter->den, 4);
    EXPECT_DOUBLE_EQ (grid.end, 3.0);
    EXPECT_EQ (grid.bar_index_at (2.5), 1u);
    // A time past the end, here 99 s in a grid of 3 s, gives the last bar instead of an index out
    // of range.
    EXPECT_EQ (grid.bar_index_at (99.0), 1u);
}

TEST (ExportGridRefusals, EachRefusalHasItsSentence)
{
    const auto song = build_map ({ {} }, 0.5, beat);
    EXPECT_EQ (grid_error (build_map ({}, 0.0, beat), std::nullopt), "The map has no bars, so there is no bar grid to export.");
    EXPECT_EQ (grid_error (song, std::nan ("")), "The project offset must be a number of seconds, not nan.");
    EXPECT_EQ (grid_error (song, -INFINITY), "The project offset must be a number of seconds, not -inf.");
    // The song's first bar is at 0.5 s and the offset is -1.0 s, which puts it at -0.5 s in the
    // project.
    EXPECT_EQ (grid_error (song, -1.0),
               "With the song at -1.000000 s in the project, the first bar would start at -0.500000 s, before the start of the timeline. "
               "Move the song's item later in the project.");
    // 2.0e8 s over 3600 is 55555.6 hours. At 2 s a bar that would be 100 million lead-in bars, so
    // it has to be refused before they are made.
    EXPECT_EQ (grid_error (build_map ({ {} }, 2.0e8, beat), std::nullopt),
               "The first bar starts 55555.6 hours after the start of the timeline, which would take more than 200000 bars before it. "
               "Move the song's item earlier in the project.");
}

TEST (ExportGridRefusals, TheGridsOwnErrorsPassThroughBeforeAnyBeatLengthIsAdded)
{
    auto map = build_map ({ { .beats = 2, .num = 2 } }, 0.0, beat);
    auto bars = *map.bars;
    // The largest 64-bit value plus 1 does not fit, and signed overflow is undefined in C++, so
    // the sum must be refused before it is formed. The error is expected as std::invalid_argument,
    // which is why grid_error, made for ExportError, is not used here.
    bars[0].beatLengths = { std::numeric_limits<std::int64_t>::max(), 1 };
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    EXPECT_EQ (velmora::test::error_text_of<std::invalid_argument> ([&] { (void) velmora::export_grid (map, std::nullopt, 255); }),
               "Grid: the beat lengths of a bar sum to more than 64 bits hold.");
}

TEST (DisplayBarNumbers, CountLikeTheGridOrFallBackToPlainNumbers)
{
    EXPECT_EQ (velmora::display_bar_numbers (build_map ({ {}, {}, {} }, 1.0, beat)), (std::vector<std::int64_t> { 2, 3, 4 }))
        << "a lead-in before the first downbeat is bar 1";
    auto early = build_map ({ {}, {}, {} }, 1.0, beat);
    // With the song at -5 s the first bar falls at 1.0 - 5.0 = -4.0 s, where export_grid would
    // refuse. The numbers shown fall back to counting from 1 instead of failing, and a map without
    // bars gives an empty list.
    early.source.projectOffsetSec = -5.0;
    EXPECT_EQ (velmora::display_bar_numbers (early), (std::vector<std::int64_t> { 1, 2, 3 })) << "a first bar before the project start";
    EXPECT_TRUE (velmora::display_bar_numbers (build_map ({}, 0.0, beat)).empty());
}

// Names match by exact case, so "Kick" is unknown. Colours come without a leading '#', and an
// unknown lane gives an empty string, not an error.
TEST (LaneColours, TheStandardLanesHaveColoursOthersNone)
{
    EXPECT_EQ (velmora::lane_colour_hex ("kick"), "E0533D");
    EXPECT_EQ (velmora::lane_colour_hex ("all"), "C792FF");
    EXPECT_EQ (velmora::lane_colour_hex ("Kick"), "");
    EXPECT_EQ (velmora::lane_colour_hex ("tom"), "");
}

} // namespace
