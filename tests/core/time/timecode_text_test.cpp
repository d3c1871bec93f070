/*
 * Covers the text side of timecodes: writing labels, reading them back strictly, reading looser
 * time entries, and reading a new start timecode. Four parts make a timecode, which depends on the
 * rate and is measured from the offset; one to three parts are seconds or a clock time, which
 * ignore the offset. Refused text gives an empty result instead of an exception. The start
 * timecode tests also cover snapping to whole frames and the limit of 100 hours.
 */
#include "core/time/timecode_text.h"

#include "timecode_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{

using namespace velmora::test;

TEST (FormatTimecode, PadsToTwoDigitsAndPicksTheSeparatorByRate)
{
    struct Case { const char* name; velmora::Timecode tc; int rate; const char* text; };
    // The semicolon before the frames comes from the rate argument alone, as a label does not know
    // its rate. Hours are padded to two digits but not cut, so 123 stays whole.
    const Case cases[] = {
        { "five seconds seven frames", label (0, 0, 5, 7), fps25, "00:00:05:07" },
        { "one hour drop frame", label (1, 0, 0, 0), df, "01:00:00;00" },
        { "123 hours keep three digits", label (123, 4, 5, 6), fps30, "123:04:05:06" },
        { "ten of everything", label (10, 10, 10, 10), fps24, "10:10:10:10" },
        { "negative", label (0, 0, 1, 0, true), fps25, "-00:00:01:00" },
        { "separator follows the rate passed", label (0, 0, 0, 29), df, "00:00:00;29" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::format_timecode (c.tc, c.rate), c.text) << c.name;
}

TEST (ParseTimecode, AcceptsFourPartsWithinTheirRanges)
{
    struct Case { const char* name; std::string text; int rate; std::optional<velmora::Timecode> expected; };
    // Either separator is read at drop and non-drop rates, even mixed. Frames must be below the
    // nominal rate, so 25 is refused at 25 fps while 29 passes at 30. The twelve-digit limit on
    // hours counts leading zeros: 000000000001 passes, and the same value with one more zero does
    // not. A skipped drop-frame label is kept as typed, and minus zero loses its sign.
    const Case cases[] = {
        { "plain", "01:02:03:04", fps25, label (1, 2, 3, 4) },
        { "blanks and tabs around", " \t01:02:03:04\t ", fps25, label (1, 2, 3, 4) },
        { "semicolons at a non-drop rate", "01;02;03;04", fps25, label (1, 2, 3, 4) },
        { "colons at drop frame", "01:02:03:04", df, label (1, 2, 3, 4) },
        { "mixed separators", "01;02:03;04", fps30, label (1, 2, 3, 4) },
        { "single digits", "1:2:3:4", fps25, label (1, 2, 3, 4) },
        { "minus sign", "-00:00:01:00", fps25, label (0, 0, 1, 0, true) },
        { "plus sign", "+00:00:01:00", fps25, label (0, 0, 1, 0) },
        { "minus zero is not negative", "-00:00:00:00", fps25, label (0, 0, 0, 0) },
        { "hours of 12 digits", "999999999999:59:59:29", fps30, label (999999999999, 59, 59, 29) },
        { "skipped drop label accepted", "00:01:00;00", df, label (0, 1, 0, 0) },
        { "leading zeros in a part", "000000000001:00:00:00", fps25, label (1, 0, 0, 0) },
        { "frame 29 at 30 fps", "00:00:00:29", fps30, label (0, 0, 0, 29) },
        { "three parts", "01:02:03", fps25, std::nullopt },
        { "five parts", "01:02:03:04:05", fps25, std::nullopt },
        { "minutes 60", "01:60:00:00", fps25, std::nullopt },
        { "seconds 60", "01:00:60:00", fps25, std::nullopt },
        { "frame 30 at 30 fps", "00:00:00:30", fps30, std::nullopt },
        { "frame 25 at 25 fps", "00:00:00:25", fps25, std::nullopt },
        { "empty fourth part", "1:2:3:", fps25, std::nullopt },
        { "empty first part", ":2:3:4", fps25, std::nullopt },
        { "hours of 13 digits", "0000000000001:00:00:00", fps25, std::nullopt },
        { "blank inside", "01: 02:03:04", fps25, std::nullopt },
        { "two signs", "+-01:02:03:04", fps25, std::nullopt },
        { "sign after blank", "- 01:02:03:04", fps25, std::nullopt },
        { "fraction", "01:02:03:04.5", fps25, std::nullopt },
        { "letters", "01:02:03:0a", fps25, std::nullopt },
        { "empty", "", fps25, std::nullopt },
        { "only a sign", "-", fps25, std::nullopt },
    };
    // Comparing optionals covers both outcomes: an empty result equals only an empty expectation.
    for (const auto& c : cases)
        EXPECT_EQ (velmora::parse_timecode (c.text, c.rate), c.expected) << c.name;
}

TEST (ParseTimeText, ReadsSecondsClockTimesAndTimecodes)
{
    struct Case { const char* name; std::string text; std::optional<double> expected; };
    // Only the last part may have a fraction, with a full stop or a comma. Seconds must be below
    // 60 once minutes are given, but minutes may exceed 59, so 0:75:00 and 75:00 are both 4500 s.
    // Signs are refused except on a full timecode, and semicolons work only there. Text of 24
    // characters passes and 25 is refused. The bad timecode fails because frame 25 does not exist
    // at 25 fps.
    const Case cases[] = {
        { "whole seconds", "90", 90.0 },
        { "decimal seconds", "83.5", 83.5 },
        { "minutes and seconds", "1:30", 90.0 },
        { "minutes and decimal seconds", "1:23.5", 83.5 },
        { "hours minutes seconds", "1:00:00", 3600.0 },
        { "minutes above 59 in three parts", "0:75:00", 4500.0 },
        { "minutes above 59 in two parts", "75:00", 4500.0 },
        { "leading full stop", ".5", 0.5 },
        { "trailing full stop", "1:30.", 90.0 },
        { "comma as decimal point", "5,25", 5.25 },
        { "leading zeros", "007", 7.0 },
        { "leading zeros before a point", "00.5", 0.5 },
        { "blanks around", "\t 1:30 ", 90.0 },
        { "seconds just below 60", "1:59.999", 119.999 },
        { "lone seconds may exceed 59", "75", 75.0 },
        { "24 characters", "123456789012345678901234", 123456789012345678901234.0 },
        { "timecode", "00:00:01:00", 1.0 },
        { "negative timecode", "-00:00:01:00", -1.0 },
        { "semicolon in three parts", "1;30", std::nullopt },
        { "semicolon in two parts", "0:1;30", std::nullopt },
        { "seconds of 60", "1:60", std::nullopt },
        { "leading minus", "-5", std::nullopt },
        { "leading plus", "+5", std::nullopt },
        { "exponent", "1e3", std::nullopt },
        { "lone full stop", ".", std::nullopt },
        { "lone comma", ",", std::nullopt },
        { "two points", "1.2.3", std::nullopt },
        { "point and comma", "1.2,3", std::nullopt },
        { "empty", "", std::nullopt },
        { "only blanks", " \t ", std::nullopt },
        { "empty seconds", "1:", std::nullopt },
        { "empty minutes", ":30", std::nullopt },
        { "fraction in minutes", "1.5:30", std::nullopt },
        { "25 characters", "1234567890123456789012345", std::nullopt },
        { "13-digit minutes", "1234567890123:00", std::nullopt },
        { "five parts", "1:2:3:4:5", std::nullopt },
        { "bad timecode", "00:00:01:25", std::nullopt },
        { "infinity", "inf", std::nullopt },
        { "blank inside", "1: 30", std::nullopt },
    };
    const velmora::TimecodeSettings settings { fps25, 0.0, 0 };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::parse_time_text (c.text, settings), c.expected) << c.name;
}

TEST (ParseTimeText, MeasuresATypedTimecodeFromTheStartTimecode)
{
    const velmora::TimecodeSettings settings { fps25, 3600.0, 0 };
    // The label stands for 3601 s and the project starts at 3600, which leaves 1.0. A label before
    // the start gives a negative time.
    EXPECT_EQ (velmora::parse_time_text ("01:00:01:00", settings), 1.0);
    EXPECT_EQ (velmora::parse_time_text ("00:59:59:00", settings), -1.0);
    EXPECT_EQ (velmora::parse_time_text ("1:00", settings), 60.0); // not a timecode: no offset
}

TEST (ParseStartTimecode, TakesATimecodeOrATimeSnappedToAFrame)
{
    struct Case { const char* name; std::string text; std::optional<double> offset; };
    // A minus is accepted here even before plain seconds or a clock time, with blanks around it,
    // unlike in parse_time_text. Times snap to frames: 0.03 s is 0.75 frames and becomes frame 1,
    // or 0.04 s, while 0.01 s is 0.25 frames and becomes 0. Exactly 100 hours, 360000 s, is still
    // allowed in either form, but one frame more is not.
    const Case cases[] = {
        { "one hour timecode", "01:00:00:00", 3600.0 },
        { "timecode with frames", "00:00:01:05", 1.2 },
        { "negative timecode", "-00:00:05:00", -5.0 },
        { "minus and a clock time", "-0:05", -5.0 },
        { "minus and blanks", " - 0:05 ", -5.0 },
        { "plain seconds", "10", 10.0 },
        { "snapped to the nearest frame", "0.03", 0.04 },
        { "snapped down to frame 0", "0.01", 0.0 },
        { "exactly 100 hours", "100:00:00:00", 360000.0 },
        { "100 hours as seconds", "360000", 360000.0 },
        { "just over 100 hours", "100:00:00:01", std::nullopt },
        { "over 100 hours as seconds", "360000.5", std::nullopt },
        { "over 100 hours negative", "-360001", std::nullopt },
        { "not a time", "abc", std::nullopt },
        { "only a minus", "-", std::nullopt },
        { "empty", "", std::nullopt },
    };
    // The old offset of 123 s appears in no expected value, so the typed start must replace it
    // rather than be added to it.
    const velmora::TimecodeSettings settings { fps25, 123.0, 0 };
    for (const auto& c : cases)
    {
        const auto got = velmora::parse_start_timecode (settings, c.text);
        // Fatal when only one side has a value, so the reads of both optionals further down are
        // valid.
        ASSERT_EQ (got.has_value(), c.offset.has_value()) << c.name;
        if (! got)
            continue;
        EXPECT_EQ (got->rate, fps25) << c.name;
        EXPECT_EQ (got->rounding, 0) << c.name;
        EXPECT_DOUBLE_EQ (got->offset, *c.offset) << c.name;
    }
}

TEST (ParseStartTimecode, KeepsTheRoundingRuleWhenSnapping)
{
    // 0.07 s is 1.75 frames. Rounding down gives frame 1, or 0.04 s, where nearest would give
    // frame 2 and 0.08 s, so the result shows which rule was used.
    const velmora::TimecodeSettings down { fps25, 0.0, 1 };
    const auto got = velmora::parse_start_timecode (down, "0.07");
    ASSERT_TRUE (got.has_value());
    EXPECT_EQ (got->rounding, 1);
    EXPECT_DOUBLE_EQ (got->offset, 0.04);
    // Reads the snapped offset back under the same rounding rule, which must not lose a frame on
    // the way.
    EXPECT_EQ (velmora::format_timecode (velmora::start_timecode (*got), fps25), "00:00:00:01");
}

} // namespace
