/*
 * Checks both directions of the REAPER region and marker CSV: rows to text, and text back to rows.
 * The expected texts are written by hand, so the writer is held to exact bytes for quoting, times,
 * colours and line ends, and the reader to its accepted time forms and to an exact message for
 * each fault tried. The round trip then feeds the writer's text to the reader, and another test
 * gives the same text to Python's csv module, a parser independent of this code. Both share the
 * rows of awkward_rows.
 */
#include "core/export/reaper_csv.h"

#include "csv_second_reader.h"
#include "tests/support/error_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using velmora::ReaperRow;

// The CR LF belongs to the required header: the same words ended by LF alone are refused by the
// reader.
const std::string header = "#,Name,Start,End,Length,Color\r\n";

// The cast to void drops the rows on purpose; the text of the std::invalid_argument is what
// counts.
std::string reader_error (const std::string& text)
{
    return velmora::test::error_text_of<std::invalid_argument> ([&] { (void) velmora::read_reaper_csv (text); });
}

TEST (ReaperCsvText, LinesQuotingAndTimesByHand)
{
    // Only a region with an end is written as R. The third row is a region without one and becomes
    // M2; the fourth is a marker with an end, and that end is not written. 3723.25 - 83.5 =
    // 3639.75 s gives the Length 1:00:39.750000. A start of -2.0 is written as 0.
    const std::vector<ReaperRow> rows {
        { true, 1, "Verse, part 2", 83.5, 3723.25, "1A2B3C" },
        { false, 7, "Say \"hi\"", 0.0000004, std::nullopt, "" },
        { true, 2, "no end is a marker", 1.0, std::nullopt, "" },
        { false, -3, "", -2.0, 5.0, "E0533D" },
    };
    EXPECT_EQ (velmora::reaper_csv_text (rows), header
                                                    + "R1,\"Verse, part 2\",0:01:23.500000,1:02:03.250000,1:00:39.750000,1A2B3C\r\n"
                                                      "M7,\"Say \"\"hi\"\"\",0:00:00.000000,,,\r\n"
                                                      "M2,no end is a marker,0:00:01.000000,,,\r\n"
                                                      "M-3,,0:00:00.000000,,,E0533D\r\n");
    // No rows still give the header line, without which the reader refuses a text.
    EXPECT_EQ (velmora::reaper_csv_text ({}), header);
}

TEST (ReaperCsvText, TimeTextsRoundToMicrosecondsAndNeverDependOnTheLocale)
{
    struct Case { const char* name; double seconds; const char* text; };
    // Rounding has to come before the split into minutes and seconds: 59.9999996 s is 60000000
    // microseconds and reads 0:01:00.000000, where a later rounding would put 60 in the seconds
    // place. Hours are neither padded nor wrapped at 24.
    const Case cases[] = {
        { "whole minutes", 83.5, "0:01:23.500000" },
        { "hours", 3723.25, "1:02:03.250000" },
        { "negative is 0", -1.0, "0:00:00.000000" },
        { "a hundred hours", 360000.0, "100:00:00.000000" },
        { "up to the microsecond", 59.9999996, "0:01:00.000000" },
        { "down to the microsecond", 1.0000004, "0:00:01.000000" },
    };
    const char* const previous = std::setlocale (LC_NUMERIC, nullptr);
    // In a German locale printf-style formatting uses a decimal comma, which would break a CSV
    // field in two. Where that locale is not installed, the call changes nothing.
    std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
    for (const auto& c : cases)
        EXPECT_EQ (velmora::reaper_time_text (c.seconds), c.text) << c.name;
    std::setlocale (LC_NUMERIC, previous);
}

TEST (ReaperCsvText, TheLengthIsEndMinusStartInWholeMicroseconds)
{
    // 0.1 + 0.2 is not 0.3 in doubles; the Length comes from the rounded microseconds.
    const std::string text = velmora::reaper_csv_text ({ { true, 1, "r", 0.1, 0.1 + 0.2, "" } });
    // 300000 - 100000 = 200000 microseconds, so Length agrees with the two times as written, which
    // is what the reader compares it with.
    EXPECT_EQ (text, header + "R1,r,0:00:00.100000,0:00:00.300000,0:00:00.200000,\r\n");
}

TEST (ReaperCsvColour, MapColoursBecomeUpperCaseDigitsOrNothing)
{
    struct Case { const char* name; std::optional<std::string> colour; const char* field; };
    // A colour is kept only as six hex digits after at most one #. The other forms give an empty
    // field rather than an error, so a colour name in a map does not stop the export.
    const Case cases[] = {
        { "lower case", "#1a2b3c", "1A2B3C" }, { "no hash", "a0b0c0", "A0B0C0" }, { "none", std::nullopt, "" },
        { "a name", "red", "" },               { "three digits", "#abc", "" },   { "two hashes", "##1a2b3c", "" },
        { "not hex", "#12345G", "" },          { "too long", "#1a2b3c4", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::csv_colour (c.colour), c.field) << c.name;
}

TEST (ReaperCsvReader, SplitsFieldsAndReadsTimesOfAnyForm)
{
    using Fields = std::vector<std::string>;
    // An empty line is one empty field and a trailing comma opens one more: the field count is the
    // number of commas outside quotes plus one.
    EXPECT_EQ (velmora::split_csv_line (""), Fields { "" });
    EXPECT_EQ (velmora::split_csv_line ("a,"), (Fields { "a", "" }));
    EXPECT_EQ (velmora::split_csv_line ("\"a,b\",\"c\"\"d\""), (Fields { "a,b", "c\"d" }));
    EXPECT_EQ (velmora::split_csv_line ("x\"y,z\"w"), Fields { "xy,zw" }) << "a quote inside a field starts quoted text too";

    struct Case { const char* text; double seconds; };
    // Each colon multiplies what came before by 60, so a fourth part works as well: 1:0:0:0 is 1 *
    // 60 * 60 * 60 = 216000. Digits may be missing on one side of the dot, but not on both.
    const Case cases[] = { { "83.5", 83.5 },          { "1:23.5", 83.5 }, { "0:01:23.500000", 83.5 }, { ".5", 0.5 },
                           { "5.", 5.0 },             { "007", 7.0 },     { "1:0:0", 3600.0 },        { "1:0:0:0", 216000.0 },
                           { "00.250", 0.25 } };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::parse_reaper_time (c.text), c.seconds) << c.text;
}

TEST (ReaperCsvReader, EachFaultHasItsSentence)
{
    struct Case { const char* name; std::string text; std::string error; };
    const std::string no_header = "The first line must be the header row: #,Name,Start,End,Length,Color";
    // The messages quote the line or the time as it was read. The 20-character case holds a number
    // that would fit in 64 bits and is still refused; 18 digits pass, as the round trip shows. A
    // sign is refused too, although the writer gives M-3 for a negative number, so only rows with
    // unsigned numbers can make the round trip.
    const Case cases[] = {
        { "empty", "", no_header },
        { "another header", "#,Name,Start\r\n", no_header },
        { "LF line ends", "#,Name,Start,End,Length,Color\nM1,a,1,,,\n", no_header },
        { "five fields", header + "M1,a,1,,\r\n", "Expected 6 fields, found 5: M1,a,1,," },
        { "seven fields", header + "M1,a,1,,,,\r\n", "Expected 6 fields, found 7: M1,a,1,,,," },
        { "other letter", header + "X1,a,1,,,\r\n", "The first field must be R or M and a number: X1,a,1,,," },
        { "no number", header + "M,a,1,,,\r\n", "The first field must be R or M and a number: M,a,1,,," },
        { "a sign", header + "M-1,a,1,,,\r\n", "The first field must be R or M and a number: M-1,a,1,,," },
        { "lower case", header + "m1,a,1,,,\r\n", "The first field must be R or M and a number: m1,a,1,,," },
        { "20 characters", header + "M1234567890123456789,a,1,,,\r\n",
          "The first field must be R or M and a number: M1234567890123456789,a,1,,," },
        { "length off by 3 microseconds", header + "R1,a,0:00:01.000000,0:00:02.000000,0:00:01.000003,\r\n",
          "The Length field does not equal End minus Start: R1,a,0:00:01.000000,0:00:02.000000,0:00:01.000003," },
        { "letters in a time", header + "M1,a,1:x,,,\r\n", "'1:x' is not a time." },
        { "empty time", header + "M1,a,,,,\r\n", "'' is not a time." },
        { "empty part", header + "M1,a,1::2,,,\r\n", "'1::2' is not a time." },
        { "a dot alone", header + "M1,a,.,,,\r\n", "'.' is not a time." },
        { "two dots", header + "M1,a,1.2.3,,,\r\n", "'1.2.3' is not a time." },
        { "negative", header + "M1,a,-1,,,\r\n", "'-1' is not a time." },
        { "a region's empty end", header + "R1,a,1,,1,\r\n", "'' is not a time." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (reader_error (c.text), c.error) << c.name;
}

TEST (ReaperCsvReader, AcceptsWhatREAPERWritesAndSkipsEmptyLines)
{
    // The empty line after the header gives no row. In the region, 1:30.000001 - 1:00 is 30.000001
    // s against a Length of 0:30, one microsecond apart; three are refused in the fault table.
    const auto rows = velmora::read_reaper_csv (header + "\r\nM7,Intro,83.5,,,\r\n"
                                                         "R2,Verse,1:00,1:30.000001,0:30,3D8BFD\r\n"
                                                         "M18,x,0,ignored,ignored,\r\n");
    ASSERT_EQ (rows.size(), 3u);
    EXPECT_FALSE (rows[0].isRegion);
    EXPECT_EQ (rows[0].number, 7);
    EXPECT_EQ (rows[0].name, "Intro");
    EXPECT_EQ (rows[0].start, 83.5);
    EXPECT_FALSE (rows[0].end.has_value());
    EXPECT_TRUE (rows[1].isRegion);
    EXPECT_EQ (rows[1].end, 90.000001) << "a Length within 2 microseconds of End minus Start is accepted";
    EXPECT_EQ (rows[1].colour, "3D8BFD");
    EXPECT_EQ (rows[2].number, 18) << "a marker's End and Length are not read";
}

std::vector<ReaperRow> awkward_rows()
{
    // The names hold a comma, quotes, UTF-8, and a bare LF and CR although lines end in CR LF. The
    // UTF-8 literals are cut after their escapes because a hex escape takes in every hex digit
    // that follows, and the b and e of "ber" are such digits.
    return {
        { true, 1, "Verse, part 2", 0.5, 3.25, "1A2B3C" },
        { true, 12, "quote \" inside", 3.25, 7200.000001, "" },
        { false, 999999999999999999, "", 10.0, std::nullopt, "E0533D" },
        { false, 2, "line\nbreak and lone\rreturn", 12.345678, std::nullopt, "" },
        { false, 3, "\xC3\x9C" "ber, \xE2\x80\x9C" "quoted\xE2\x80\x9D", 0.0, std::nullopt, "" },
    };
}

TEST (ReaperCsvRoundTrip, TheReaderGivesTheWrittenRowsBack)
{
    const auto rows = awkward_rows();
    const auto back = velmora::read_reaper_csv (velmora::reaper_csv_text (rows));
    ASSERT_EQ (back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ (back[i].isRegion, rows[i].isRegion) << i;
        EXPECT_EQ (back[i].number, rows[i].number) << i;
        EXPECT_EQ (back[i].name, rows[i].name) << i;
        // Exact comparison of doubles works because the sample times have at most six decimals, so
        // the written text names the same double when it is parsed.
        EXPECT_EQ (back[i].start, rows[i].start) << i;
        EXPECT_EQ (back[i].end, rows[i].end) << i;
        EXPECT_EQ (back[i].colour, rows[i].colour) << i;
    }
}

TEST (ReaperCsvRoundTrip, PythonsCsvModuleReadsTheSameFields)
{
    // The helper returns the reason why Python cannot be used, or an empty text. Such a machine
    // skips the test instead of failing it.
    if (const auto missing = velmora::test::python_csv_missing(); ! missing.empty())
        GTEST_SKIP() << missing;
    const std::string text = velmora::reaper_csv_text (awkward_rows());
    const auto rows = velmora::test::python_csv_rows (text, ',');
    ASSERT_EQ (rows.size(), 6u);
    EXPECT_EQ (rows[0], (std::vector<std::string> { "#", "Name", "Start", "End", "Length", "Color" }));
    EXPECT_EQ (rows[1], (std::vector<std::string> { "R1", "Verse, part 2", "0:00:00.500000", "0:00:03.250000", "0:00:02.750000", "1A2B3C" }));
    // 7200.000001 - 3.25 = 7196.750001 s, which is 1:59:56.750001: the last microsecond survives
    // the subtraction.
    EXPECT_EQ (rows[2][4], "1:59:56.750001");
    EXPECT_EQ (rows[3], (std::vector<std::string> { "M999999999999999999", "", "0:00:10.000000", "", "", "E0533D" }));
    const auto written = awkward_rows();
    for (std::size_t i = 0; i < written.size(); ++i)
    {
        // The header is row 0, so written row i is found at i + 1. The size is asserted before
        // fields 1 and 5 are read by index.
        ASSERT_EQ (rows[i + 1].size(), 6u) << i;
        EXPECT_EQ (rows[i + 1][1], written[i].name) << i;
        EXPECT_EQ (rows[i + 1][5], written[i].colour) << i;
    }
}

} // namespace
