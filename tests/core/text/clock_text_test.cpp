/*
 * Compares two clock formats on the same kinds of time. format_clock has only minutes and seconds,
 * lets the minutes grow past 59 and turns a negative or non-finite time into zero; clock_text adds
 * an hours field and keeps the sign. Both are also run under a locale chosen for its decimal
 * comma.
 */
#include "core/text/clock_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace
{

TEST (ClockText, MinutesAndSecondsWithHalvesGoingUp)
{
    struct Case { const char* name; double seconds; int decimals; const char* expected; };
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding comes before the split into fields: 59.96 becomes 60.0 and then 1:00.0, where the
    // other order would show 0:60.0. 75.25 is exact in binary, so it is a true half.
    const Case cases[] = {
        { "rounds up to the next minute", 59.96, 1, "1:00.0" },
        { "ten minutes", 600.0, 0, "10:00" },
        { "no hours field", 3725.5, 3, "62:05.500" },
        { "half goes up", 75.25, 1, "1:15.3" },
        { "leading zero", 9.4, 0, "0:09" },
        { "half of a whole second goes up", 0.5, 0, "0:01" },
        { "negative is zero", -2.0, 1, "0:00.0" },
        { "NaN is zero", std::nan (""), 1, "0:00.0" },
        { "infinity is zero", inf, 2, "0:00.00" },
        { "minus infinity is zero", -inf, 0, "0:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::format_clock (c.seconds, c.decimals), c.expected) << c.name;
}

TEST (ClockText, HoursMinutesAndSecondsWithTheSignOfTheTime)
{
    struct Case { const char* name; double seconds; int decimals; const char* expected; };
    // The sign is decided after rounding, so -0.0004 at three decimals has none.
    const Case cases[] = {
        { "three decimals", 83.5, 3, "0:01:23.500" },
        { "hours, half goes up", 3725.25, 1, "1:02:05.3" },
        { "no decimals, half goes up", 83.5, 0, "0:01:24" },
        { "up into the next hour", 3599.9996, 3, "1:00:00.000" },
        { "hours are not padded or limited", 360000.0, 0, "100:00:00" },
        { "negative", -83.5, 3, "-0:01:23.500" },
        { "negative that rounds to 0 has no sign", -0.0004, 3, "0:00:00.000" },
        { "negative zero", -0.0, 2, "0:00:00.00" },
        { "six decimals", 0.1234565, 6, "0:00:00.123457" },
        { "NaN is zero", std::nan (""), 1, "0:00:00.0" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::clock_text (c.seconds, c.decimals), c.expected) << c.name;
}

TEST (ClockText, AHugeFiniteTimeGivesATextAndNoLocaleSeparator)
{
    const char* const previous = std::setlocale (LC_NUMERIC, nullptr);
    // German numbers use a decimal comma, so a formatter that obeyed this locale would write
    // 1:01,25.
    std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
    const auto text = velmora::format_clock (1e300, 1);
    EXPECT_EQ (velmora::format_clock (61.25, 2), "1:01.25");
    EXPECT_EQ (velmora::clock_text (3661.25, 2), "1:01:01.25");
    // The locale holds for the whole process, so it is put back for the tests that follow.
    std::setlocale (LC_NUMERIC, previous);
    EXPECT_NE (text.find (':'), std::string::npos);
}

} // namespace
