/*
 * Pins what write_cue_list makes of a small map, down to the exact bytes. song supplies three
 * markers and export_options the settings; the tests change a few options, then compare the
 * returned text and count, or the message of the ExportError that cue_error captures. One test
 * also sends the text through Python's csv module, to show that the cells survive a real reader.
 */
#include "core/export/cue_list.h"
#include "core/export/export_error.h"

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

using velmora::CueColumn;
using velmora::CueListOptions;
using velmora::test::build_map;

// The qualified call inside matters: a plain cue (...) there would find this function again and
// recurse without end. Without pos the marker has no place in a bar.
velmora::Cue cue (std::int64_t id, double t, std::string name, std::optional<velmora::GridPosition> pos = std::nullopt)
{
    velmora::Cue c = velmora::test::cue (id, t, std::move (name));
    c.pos = std::move (pos);
    return c;
}

// The bar is given by its id, not by the number shown, and beats count from 1.
velmora::GridPosition at (std::int64_t bar, std::int64_t beat, double frac)
{
    velmora::GridPosition p;
    p.barId = bar;
    p.beat = beat;
    p.frac = frac;
    return p;
}

/** Two 4/4 bars from 1 s (a lead-in bar before them, so map bar 1 shows as bar 2), a section
    from 0 and three markers: one before every bar, one with a colour and a quoted note. */
velmora::BeatMap song()
{
    // The first bar starts at 1.0 s with beats 0.5 s apart, so bar 1, beat 2, frac 0.5 is 1.0 +
    // 0.5 + 0.25 = 1.75 s, the time given to that marker.
    auto map = build_map ({ {}, {} }, 1.0, 0.5);
    map.sections = { velmora::test::section (1, 0.0, "Intro") };
    auto verse = cue (2, 1.75, "Verse; A", at (1, 2, 0.5));
    verse.colour = "#1A2B3C";
    verse.set_note ("say \"go\"");
    // The markers stand out of time order (2.55, 1.75, 0.25), so the expected rows also prove the
    // sorting.
    map.cues = { cue (9, 2.55, "Drop", at (1, 4, 0.1)), verse, cue (5, 0.25, "Count, in") };
    return map;
}

// A semicolon brings the decimal comma with it; comma and tab keep the point. The project offset
// is added to the listed times, so the marker at 0.25 s appears as 10.250.
CueListOptions export_options (char separator = ',')
{
    CueListOptions options;
    options.separator = separator;
    options.decimalComma = separator == ';';
    options.timecode.rate = 1; // 25 fps
    options.projectOffset = 10.0;
    return options;
}

std::string cue_error (const CueListOptions& options)
{
    return velmora::test::error_text_of<velmora::ExportError> ([&] { (void) velmora::write_cue_list (song(), options); });
}

// Timecode goes to the nearest frame: 11.750 s leaves 0.75 * 25 = 18.75, written as frame 19,
// while 10.250 s leaves 6.25, written as 06. Cells that hold the separator or a quote are quoted,
// and a quote inside is doubled.
TEST (CueList, GoldenBytesWithCommas)
{
    const auto list = velmora::write_cue_list (song(), export_options());
    EXPECT_EQ (list.text, "Number,Name,Time (s),Timecode,Bar,Beat,Section,Colour,Note\r\n"
                          "1,\"Count, in\",10.250,00:00:10:06,,,Intro,,\r\n"
                          "2,Verse; A,11.750,00:00:11:19,2,2.50,Intro,#1A2B3C,\"say \"\"go\"\"\"\r\n"
                          "3,Drop,12.550,00:00:12:14,2,4.10,Intro,,\r\n");
    EXPECT_EQ (list.count, 3);
}

// Quoting follows the separator: here "Verse; A" needs quotes and "Count, in" does not, the
// reverse of the comma file. That is also why 10,250 can stand unquoted.
TEST (CueList, GoldenBytesOfASemicolonFileWithAByteOrderMark)
{
    auto options = export_options (';');
    options.bom = true;
    const auto list = velmora::write_cue_list (song(), options);
    EXPECT_EQ (list.text, "\xEF\xBB\xBF" "Number;Name;Time (s);Timecode;Bar;Beat;Section;Colour;Note\r\n"
                          "1;Count, in;10,250;00:00:10:06;;;Intro;;\r\n"
                          "2;\"Verse; A\";11,750;00:00:11:19;2;2,50;Intro;#1A2B3C;\"say \"\"go\"\"\"\r\n"
                          "3;Drop;12,550;00:00:12:14;2;4,10;Intro;;\r\n");
}

TEST (CueList, PythonsCsvModuleReadsTheSameCellsUnderEverySeparator)
{
    if (const auto missing = velmora::test::python_csv_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    for (const char separator : { ',', ';', '\t' })
    {
        auto options = export_options (separator);
        // The semicolon text starts with a byte order mark, yet its first cell must still read as
        // plain "Number" below.
        options.bom = separator == ';';
        const auto rows = velmora::test::python_csv_rows (velmora::write_cue_list (song(), options).text, separator);
        // The header and three markers. A mismatch must stop the test here, because a failed
        // reader gives no rows and the lines below index up to rows[3].
        ASSERT_EQ (rows.size(), 4u) << separator;
        for (const auto& row : rows)
            EXPECT_EQ (row.size(), 9u) << separator << ": a marker before every bar still has every cell";
        EXPECT_EQ (rows[0][0], "Number") << separator;
        EXPECT_EQ (rows[1][1], "Count, in") << separator;
        EXPECT_EQ (rows[2][1], "Verse; A") << separator;
        EXPECT_EQ (rows[2][8], "say \"go\"") << separator;
        EXPECT_EQ (rows[3][2], separator == ';' ? "12,550" : "12.550") << separator;
    }
}

TEST (CueList, NumberingFilteringAndOtherColumns)
{
    auto options = export_options ('\t');
    options.columns = { CueColumn::number, CueColumn::clock, CueColumn::position, CueColumn::source, CueColumn::lane };
    options.header = false;
    options.firstNumber = 0;
    EXPECT_EQ (velmora::write_cue_list (song(), options).text, "0\t0:00:10.250\t\tYou\t\r\n"
                                                               "1\t0:00:11.750\t2.2.50\tYou\t\r\n"
                                                               "2\t0:00:12.550\t2.4.10\tYou\t\r\n");
    // The number now comes from the id: 5 + 0 - 1 = 4 and 9 + 0 - 1 = 8. The filter { 9, 5 } picks
    // markers without setting their order, which stays by time.
    options.numberInOrder = false;
    options.onlyMarkers = std::vector<std::int64_t> { 9, 5 };
    options.columns = { CueColumn::number, CueColumn::name };
    EXPECT_EQ (velmora::write_cue_list (song(), options).text, "4\tCount, in\r\n8\tDrop\r\n") << "each id plus the first number less 1";
}

TEST (CueList, BeatsCarryTheirHundredthsUnlessThereAreNone)
{
    // Hundredths are cut, not rounded, so 0.999 gives 3.99 and does not spill into beat 4. 0.004
    // cuts to nothing and leaves the bare 3, while 0.05 keeps its zero as 3.05.
    struct Case { double frac; const char* beat; };
    const Case cases[] = { { 0.25, "3.25" }, { 0.05, "3.05" }, { 0.999, "3.99" }, { 0.004, "3" }, { 0.0, "3" }, { 0.995, "3.99" }, { 0.094, "3.09" } };
    for (const auto& c : cases)
    {
        auto map = build_map ({ {} }, 0.0, 0.5);
        map.cues = { cue (1, 1.0, "M", at (1, 3, c.frac)) };
        auto options = export_options();
        options.columns = { CueColumn::beat };
        options.header = false;
        EXPECT_EQ (velmora::write_cue_list (map, options).text, std::string (c.beat) + "\r\n") << c.frac;
    }
}

TEST (CueList, AMapWithoutMarkersIsTheHeaderAlone)
{
    auto map = build_map ({ {} }, 0.0, 0.5);
    auto options = export_options();
    options.bom = true;
    const auto list = velmora::write_cue_list (map, options);
    EXPECT_EQ (list.text, "\xEF\xBB\xBF" "Number,Name,Time (s),Timecode,Bar,Beat,Section,Colour,Note\r\n");
    // The count is of markers, so the header line does not add to it.
    EXPECT_EQ (list.count, 0);
}

TEST (CueList, RefusalsInTheirOrder)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Several rows break more than one rule, so the message tells which check runs first: columns,
    // separator, decimals, first number, offsets. Rows that reach a later check with 0 or 6
    // decimals, or with a first number of 0, show that these limits are themselves allowed.
    struct Case { const char* name; std::vector<CueColumn> columns; char separator; int decimals; std::int64_t first; double offset; double timecode_offset; const char* error; };
    const std::vector<CueColumn> some = { CueColumn::name };
    const Case cases[] = {
        { "no columns before the separator", {}, '|', 9, -1, inf, inf, "The cue list has no columns." },
        { "the separator before the decimals", some, '|', 9, -1, inf, inf, "The separator of the cue list must be a comma, a semicolon or a tab." },
        { "a space", some, ' ', 3, 1, 0.0, 0.0, "The separator of the cue list must be a comma, a semicolon or a tab." },
        { "7 decimals before the first number", some, ',', 7, -1, inf, inf, "The seconds of the cue list have from 0 to 6 decimals." },
        { "negative decimals", some, ',', -1, 1, 0.0, 0.0, "The seconds of the cue list have from 0 to 6 decimals." },
        { "first number before the offsets", some, ',', 6, -1, inf, inf, "The first number of the cue list cannot be below 0." },
        { "an offset that is no number", some, ',', 0, 0, std::nan (""), 0.0, "The offsets of the cue list must be numbers of seconds." },
        { "an infinite timecode offset", some, ';', 0, 0, 0.0, -inf, "The offsets of the cue list must be numbers of seconds." },
    };
    for (const auto& c : cases)
    {
        auto options = export_options();
        options.columns = c.columns;
        options.separator = c.separator;
        options.decimals = c.decimals;
        options.firstNumber = c.first;
        options.projectOffset = c.offset;
        options.timecode.offset = c.timecode_offset;
        EXPECT_EQ (cue_error (options), c.error) << c.name;
    }
}

} // namespace
