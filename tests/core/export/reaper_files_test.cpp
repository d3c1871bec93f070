/*
 * Checks the REAPER CSV exports of bars, markers and hits made from a beat map, against texts
 * worked out by hand. small_song supplies the map for the golden texts of bars and markers, and
 * other tests build a map for one edge, such as a song that starts before the project, no bars, or
 * thousands of them. The numbers in the three files are held apart: hits start above the bar
 * numbers and markers above the hit numbers. Refusals are compared by the text of ExportError,
 * including which one wins when several apply.
 */
#include "core/export/bars_csv.h"
#include "core/export/export_error.h"
#include "core/export/export_grid.h"
#include "core/export/hits_csv.h"
#include "core/export/marker_numbers.h"
#include "core/export/markers_csv.h"

#include "csv_second_reader.h"
#include "tests/support/error_text.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using velmora::test::BarSpec;
using velmora::test::build_map;
using velmora::test::cue;
using velmora::test::hit_lanes;
using velmora::test::section;

// Seconds per quarter note at 120 BPM, so a default 4/4 bar lasts 2.0 s in the maps below.
constexpr double beat = 0.5;
constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
const std::string header = "#,Name,Start,End,Length,Color\r\n";

/** Two 4/4 bars at 120 BPM from 1.0 s (a 2-beat lead-in bar before them) with a gap of three
    quarter notes between them (a 3/4 gap bar): grid bars 1 lead-in 0-1, 2 map bar 1-3, 3 gap
    3-4.5, 4 map bar 4.5-6.5. Sections (a quoted name, two at one time) and markers (one
    before the timeline). */
velmora::BeatMap small_song()
{
    auto map = build_map ({ {}, { .starts_segment = true, .gap_before = 3 * beat } }, 1.0, beat);
    // At 5.0 s the section ids run against the list order, and the cue ids run against time, so
    // mixing up id, list order and time would change the expected texts.
    map.sections = { section (1, 0.5, "Intro", "#1a2b3c"), section (2, 3.0, "Verse, part 2"), section (4, 5.0, "Outro"),
                     section (3, 5.0, "Say \"hi\"", "red") };
    // Sorted by time the two sections at 5.0 keep the map's order: Outro first, set aside.
    map.cues = { cue (3, 2.0, "Drop", "#ff0000"), cue (1, 5.25, "Hit, big"), cue (7, -0.2, "Early") };
    return map;
}

// A first number of 0 asks for the automatic one, which keeps clear of the bar and hit numbers.
// With time_order off, a marker's number is first + id - 1.
velmora::MarkersCsvOptions markers_options (bool sections_as_regions, bool time_order, std::int64_t first,
                                             std::optional<double> offset = std::nullopt)
{
    velmora::MarkersCsvOptions options;
    options.offset = offset;
    options.sectionsAsRegions = sections_as_regions;
    options.timeOrder = time_order;
    options.firstNumber = first;
    return options;
}

std::string export_error (const auto& action)
{
    return velmora::test::error_text_of<velmora::ExportError> (action);
}

TEST (BarsCsv, GoldenTextOfASongWithALeadInAGapAndSections)
{
    // Regions are numbered by start, sections and gaps together, while bar markers keep their
    // number in the grid: bar 1 is the lead-in and bar 3 the gap, so only M2 and M4 appear. Outro
    // starts where the next section does, has no length, and becomes a marker with the next number
    // after the grid, 4 + 1 = 5. The last section runs to the end of the grid at 6.5 s.
    EXPECT_EQ (velmora::bars_csv (small_song(), std::nullopt),
               header + "R1,Intro,0:00:00.500000,0:00:03.000000,0:00:02.500000,1A2B3C\r\n"
                        "R2,\"Verse, part 2\",0:00:03.000000,0:00:05.000000,0:00:02.000000,\r\n"
                        "R3,gap,0:00:03.000000,0:00:04.500000,0:00:01.500000,\r\n"
                        "R4,\"Say \"\"hi\"\"\",0:00:05.000000,0:00:06.500000,0:00:01.500000,\r\n"
                        "M2,Bar 2,0:00:01.000000,,,\r\n"
                        "M4,Bar 4,0:00:04.500000,,,\r\n"
                        "M5,Outro,0:00:05.000000,,,\r\n");
}

TEST (BarsCsv, PythonsCsvModuleReadsSixFieldsOnEveryLine)
{
    if (const auto missing = velmora::test::python_csv_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    const auto rows = velmora::test::python_csv_rows (velmora::bars_csv (small_song(), std::nullopt), ',');
    // The header and seven rows. Row 3 is the gap, so the section with quotes in its name is row
    // 4.
    ASSERT_EQ (rows.size(), 8u);
    for (const auto& row : rows)
        EXPECT_EQ (row.size(), 6u);
    EXPECT_EQ (rows[2][1], "Verse, part 2");
    EXPECT_EQ (rows[4][1], "Say \"hi\"");
}

TEST (BarsCsv, SectionsBeforeTheTimelineStartAtZeroOrAreLeftOut)
{
    auto map = build_map ({ {}, {} }, 0.0, beat);
    // With the song 1 s into the project: the count-in section lies wholly before the
    // timeline, the intro starts 1 s before it and is cut at 0, the verse is on it.
    map.source.projectOffsetSec = 1.0;
    map.sections = { section (1, -3.0, "Count-in"), section (2, -2.0, "Intro"), section (3, 1.0, "Verse") };
    // Project time is song time plus 1.0: Count-in runs from -2.0 to -1.0 and is dropped, Intro
    // runs from -1.0 to 2.0 and is cut at 0, and Verse starts at 2.0 and ends with the second bar
    // at 1.0 + 2 * 2.0 = 5.0.
    EXPECT_EQ (velmora::bars_csv (map, std::nullopt), header + "R1,Intro,0:00:00.000000,0:00:02.000000,0:00:02.000000,\r\n"
                                                               "R2,Verse,0:00:02.000000,0:00:05.000000,0:00:03.000000,\r\n"
                                                               "M2,Bar 2,0:00:01.000000,,,\r\n"
                                                               "M3,Bar 3,0:00:03.000000,,,\r\n")
        << "no marker at 0 for the count-in; the lead-in is bar 1";
}

TEST (BarsCsv, TheFirstBarsMarkerStaysAtItsDownbeatWhenTheBarIsStretchedToZero)
{
    // The two milliseconds before the first downbeat get no lead-in bar of their own; the first
    // bar takes them in. Its marker must still mark the beat, so it reads 0.002 and not the
    // stretched start of 0.
    const auto map = build_map ({ {} }, 0.002, beat);
    const auto rows = velmora::bar_rows (velmora::export_grid (map, std::nullopt, 255), map);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].name, "Bar 1");
    EXPECT_EQ (rows[0].start, 0.002);
}

TEST (BarsCsv, GridErrorsPassThrough)
{
    // The bars file has no fallback without a grid, unlike the markers, which use the song's
    // duration, and the hits, which number from 1001.
    EXPECT_EQ (export_error ([] { (void) velmora::bars_csv (build_map ({}, 0.0, beat), std::nullopt); }),
               "The map has no bars, so there is no bar grid to export.");
}

TEST (MarkersCsv, GoldenTextsByIdAndInTimeOrder)
{
    // The automatic first number is 10001, so ids 3 and 1 become 10001 + 3 - 1 = 10003 and 10001,
    // while the rows stay in time order. Early at -0.2 s has no place on the timeline, and its id
    // is returned in leftOut.
    const auto own = velmora::markers_csv (small_song(), markers_options (true, false, 0));
    EXPECT_EQ (own.text, header + "R1,Intro,0:00:00.500000,0:00:03.000000,0:00:02.500000,1A2B3C\r\n"
                                  "R2,\"Verse, part 2\",0:00:03.000000,0:00:05.000000,0:00:02.000000,\r\n"
                                  "R3,\"Say \"\"hi\"\"\",0:00:05.000000,0:00:06.500000,0:00:01.500000,\r\n"
                                  "M10003,Drop,0:00:02.000000,,,FF0000\r\n"
                                  "M10001,\"Hit, big\",0:00:05.250000,,,\r\n");
    EXPECT_EQ (own.firstNumber, 10001);
    EXPECT_EQ (own.markerCount, 2);
    EXPECT_EQ (own.regionCount, 3) << "the section that starts where the next one does is not written";
    EXPECT_EQ (own.leftOut, std::vector<std::int64_t> { 7 });

    // Numbers follow time and count only the markers written: Early comes first in time but takes
    // no number, so Drop is 1. The ids play no part in this text.
    const auto in_order = velmora::markers_csv (small_song(), markers_options (false, true, 1));
    EXPECT_EQ (in_order.text, header + "M1,Drop,0:00:02.000000,,,FF0000\r\n"
                                       "M2,\"Hit, big\",0:00:05.250000,,,\r\n");
    EXPECT_EQ (in_order.regionCount, 0);
}

TEST (MarkersCsv, WithoutAGridTheLastRegionEndsAtTheSongsDuration)
{
    // No bars and a duration of 30.0 s: there is no grid end to close the last section, so Verse
    // runs to 30.0. Intro starts at -1.0 and is cut at 0, as in the bars file.
    auto map = build_map ({}, 0.0, beat, 30.0);
    map.sections = { section (1, -1.0, "Intro"), section (2, 10.0, "Verse") };
    const auto csv = velmora::markers_csv (map, markers_options (true, false, 0));
    EXPECT_EQ (csv.text, header + "R1,Intro,0:00:00.000000,0:00:10.000000,0:00:10.000000,\r\n"
                                  "R2,Verse,0:00:10.000000,0:00:30.000000,0:00:20.000000,\r\n");
}

TEST (MarkersCsv, Refusals)
{
    const auto map = small_song();
    EXPECT_EQ (export_error ([&] { (void) velmora::markers_csv (map, markers_options (false, false, 0, std::nan (""))); }),
               "The project offset must be a number of seconds.");
    // -1 is refused while 0 passes in the call above, because 0 stands for the automatic number.
    EXPECT_EQ (export_error ([&] { (void) velmora::markers_csv (map, markers_options (false, false, -1)); }), "The first marker number cannot be below 1.");
}

TEST (MarkerNumbers, TheThreeFilesKeepToTheirOwnRanges)
{
    struct Case { const char* name; std::size_t bars; std::size_t hits; std::int64_t hit_base; std::int64_t first_marker; };
    // The hit base moves on by whole thousands with the bar count: 999 bars leave it at 1001, 1000
    // bars move it to 2001. Markers start at 10001 while the last hit stays below 10000: 2001 +
    // 7999 - 1 = 9999 still fits, and one hit more is numbered 10000 and moves them to 20001.
    const Case cases[] = {
        { "no bars", 0, 0, 1001, 10001 },
        { "999 bars", 999, 0, 1001, 10001 },
        { "bar 1000 is a marker", 1000, 0, 2001, 10001 },
        { "1200 bars and 800 hits", 1200, 800, 2001, 10001 },
        { "hit numbers up to 9999", 1200, 7999, 2001, 10001 },
        { "a hit numbered 10000", 1200, 8000, 2001, 20001 },
    };
    for (const auto& c : cases)
    {
        auto map = build_map (std::vector<BarSpec> (c.bars), 0.0, beat, 10.0);
        // The hits of a case all sit at 1.0 s, since only their count matters to the numbers.
        map.lanes = std::make_shared<const velmora::Lanes> (hit_lanes ({ { "kick", std::vector<double> (c.hits, 1.0) } }));
        EXPECT_EQ (velmora::hit_number_base (map, std::nullopt), c.hit_base) << c.name;
        map.cues = { cue (1, 1.0, "M") };
        // Default options leave the first number automatic, so the result depends on the bars and
        // hits already in this map.
        EXPECT_EQ (velmora::markers_csv (map, {}).firstNumber, c.first_marker) << c.name;
    }
}

TEST (MarkerNumbers, NumbersFromIdsAreCheckedAgainstThe64BitRange)
{
    // The result is first + id - 1, so most - 10000 counted from 10001 lands exactly on the
    // largest number.
    EXPECT_EQ (velmora::number_from_id (1, 10001), 10001);
    EXPECT_EQ (velmora::number_from_id (7, 1), 7);
    EXPECT_EQ (velmora::number_from_id (most, 1), most) << "the largest number is still one";
    EXPECT_EQ (velmora::number_from_id (most - 10000, 10001), most);
    // Here the result is first + index with the index counted from 0: most - 2 + 2. The last
    // argument is the id, which names the marker in the error.
    EXPECT_EQ (velmora::number_in_order (most - 2, 2, 5), most);

    const std::string too_far = "would be numbered beyond 9223372036854775807, the largest number a marker can have: "
                                "choose a smaller first number, or number the markers in time order.";
    // Each of these sums would pass the top of the signed 64-bit range. Signed overflow is
    // undefined behaviour in C++, so the limit has to be tested before the addition.
    EXPECT_EQ (export_error ([] { (void) velmora::number_from_id (most, 2); }), "The marker with id 9223372036854775807 " + too_far);
    EXPECT_EQ (export_error ([] { (void) velmora::number_from_id (most - 5, 10001); }), "The marker with id 9223372036854775802 " + too_far);
    EXPECT_EQ (export_error ([] { (void) velmora::number_in_order (most, 1, 4); }), "The marker with id 4 " + too_far);

    auto map = small_song();
    // The id itself is valid, but 10001 + (most - 3) - 1 is out of range. Numbering in time order
    // from 1 keeps the id out of the sum, so the same map then exports.
    map.cues.push_back (cue (most - 3, 4.0, "Last"));
    EXPECT_EQ (export_error ([&] { (void) velmora::markers_csv (map, {}); }), "The marker with id 9223372036854775804 " + too_far)
        << "the automatic first number 10001 takes it beyond the range";
    EXPECT_NO_THROW ((void) velmora::markers_csv (map, markers_options (false, true, 1)));
}

TEST (HitsCsv, StandoutHitsAreNamedColouredAndNumberedWithoutHoles)
{
    auto map = build_map ({ {}, {} }, 0.0, beat);
    map.lanes = std::make_shared<const velmora::Lanes> (hit_lanes ({ { "kick", { 0.2, 1.5, 3.0 } }, { "snare", { 0.5, 2.5 } }, { "tom", { 1.0 } } }));
    const auto rows = velmora::hit_rows (map, 0.5, std::nullopt);
    // Hits from the three lanes are merged by time before they are numbered. Kick and snare get a
    // display name and a colour; tom has neither, so its lane name is written as it stands with an
    // empty colour.
    EXPECT_EQ (velmora::reaper_csv_text (rows), header + "M1001,Kick,0:00:00.200000,,,E0533D\r\n"
                                                         "M1002,Snare,0:00:00.500000,,,3D8BFD\r\n"
                                                         "M1003,tom,0:00:01.000000,,,\r\n"
                                                         "M1004,Kick,0:00:01.500000,,,E0533D\r\n"
                                                         "M1005,Snare,0:00:02.500000,,,3D8BFD\r\n"
                                                         "M1006,Kick,0:00:03.000000,,,E0533D\r\n");

    // The song 0.6 s earlier in the project: the grid fails (numbers from 1001), the hits
    // before 0 are skipped and the others still count up without holes.
    const auto early = velmora::hit_rows (map, 0.5, -0.6);
    // 0.2 - 0.6 and 0.5 - 0.6 are below 0, so two of the six hits go. The tom at 1.0 - 0.6 = 0.4 s
    // is the first one left and takes 1001.
    ASSERT_EQ (early.size(), 4u);
    EXPECT_EQ (early.front().number, 1001);
    EXPECT_EQ (early.front().name, "tom");
    EXPECT_EQ (early.back().number, 1004);

    EXPECT_TRUE (velmora::hit_rows (map, 0.95, std::nullopt).empty()) << "nothing stands out above every salience";
}

TEST (HitsCsv, ThousandsOfBarsMoveTheHitNumbersOn)
{
    // Shows that hit_rows itself uses the moved base: 1500 bars give 2001, as 1000 and 1200 bars
    // do in the range table.
    auto map = build_map (std::vector<BarSpec> (1500), 0.0, beat);
    map.lanes = std::make_shared<const velmora::Lanes> (hit_lanes ({ { "kick", { 1.0 } } }));
    const auto rows = velmora::hit_rows (map, 0.5, std::nullopt);
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].number, 2001);
}

TEST (HitsCsv, RefusalsInTheirOrder)
{
    auto map = build_map ({ {} }, 0.0, beat);
    const std::string no_lanes = "The map has no lanes (it was analysed with --no-lanes, or by a version before the hits lane). "
                                 "Analyse the song again to get them.";
    EXPECT_EQ (export_error ([&] { (void) velmora::hit_rows (map, std::nan (""), std::nan ("")); }), no_lanes)
        << "the lanes come before the offset and the level";
    map.lanes = std::make_shared<const velmora::Lanes> (hit_lanes ({ { "kick", { 1.0 } } }));
    struct Case { double level; std::optional<double> offset; const char* error; };
    const double inf = std::numeric_limits<double>::infinity();
    // The first case has both values wrong and expects the offset message, which fixes the order
    // of the checks: offset, then level. NaN needs its own cases because it fails every comparison
    // and would slip through a test written as level < 0 || level > 1.
    const Case cases[] = {
        { std::nan (""), std::nan (""), "The project offset must be a number of seconds, not nan." },
        { 0.5, inf, "The project offset must be a number of seconds, not inf." },
        { 0.5, -inf, "The project offset must be a number of seconds, not -inf." },
        { 1.5, std::nullopt, "The salience level must be from 0 to 1, not 1.5." },
        { -0.25, std::nullopt, "The salience level must be from 0 to 1, not -0.25." },
        { std::nan (""), std::nullopt, "The salience level must be from 0 to 1, not nan." },
        { inf, 0.0, "The salience level must be from 0 to 1, not inf." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (export_error ([&] { (void) velmora::hit_rows (map, c.level, c.offset); }), c.error) << c.error;
}

} // namespace
