/*
 * Checks rounding and decimal reading in velmora: ties go to the even neighbour, signs of zero
 * survive in double results, and input that cannot be handled raises an exception with a fixed
 * text. Failing calls run through error_text, which turns the outcome into a string to compare.
 * Two random tests take strtod as the reference, one of them on text from snprintf. The locale
 * test changes the global locale and has to put it back for whatever runs after it.
 */
#include "core/numbers/reference_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <stdexcept>
#include <string>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// round_q16 is expected to fail with these py_round texts too, so a change of wording touches the
// tests of both.
const char* const not_finite = "py_round: the value is not a finite number.";
const char* const not_fit = "py_round: the value does not fit 64 bits.";

// Same value and same sign of zero (or both NaN).
bool same_double (double a, double b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

// Runs the call and returns the exception's text, or a marker that matches no expected message.
// Classes derived from Exception are caught too, so asking for runtime_error also accepts
// range_error.
template <typename Exception, typename Call>
std::string error_text (Call&& call)
{
    try
    {
        call();
    }
    catch (const Exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "<other exception>";
    }
    return "<no exception>";
}

//==============================================================================
TEST (PyRound, RoundsHalfToEven)
{
    struct Case
    {
        const char* name;
        double x;
        std::int64_t expected;
    };
    // The values next to a half catch the shortcut floor (x + 0.5): for 0.49999999999999994 the
    // sum itself rounds to 1, and for 2^52 + 1 it rounds to 2^52 + 2. The range is uneven: -2^63
    // fits, while the last double on the upper side is 2^63 - 1024.
    const Case cases[] = {
        { "zero", 0.0, 0 },
        { "half", 0.5, 0 },
        { "one and a half", 1.5, 2 },
        { "two and a half", 2.5, 2 },
        { "three and a half", 3.5, 4 },
        { "minus half", -0.5, 0 },
        { "minus one and a half", -1.5, -2 },
        { "minus two and a half", -2.5, -2 },
        { "just below a half", 0.49999999999999994, 0 },
        { "just above a half", 0.5000000000000001, 1 },
        { "odd above 2^52", 4503599627370497.0, 4503599627370497 },
        { "lowest 64-bit value", -9223372036854775808.0, int64_min },
        { "largest double below 2^63", 9223372036854774784.0, 9223372036854774784 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::py_round (c.x), c.expected) << c.name;
}

TEST (PyRound, RefusesWhatDoesNotFit)
{
    struct Case
    {
        const char* name;
        double x;
        const char* message;
    };
    // The literal 9223372036854775807.0 has no exact double and becomes 2^63, one past the largest
    // result. Below -2^63 the next double is 2048 further down.
    const Case cases[] = {
        { "2^63 spelt as INT64_MAX", 9223372036854775807.0, not_fit },
        { "first double below -2^63", -9223372036854777856.0, not_fit },
        { "huge", 1e300, not_fit },
        { "huge negative", -1e300, not_fit },
        { "infinity", inf, not_finite },
        { "minus infinity", -inf, not_finite },
        { "NaN", nan, not_finite },
    };
    for (const auto& c : cases)
        EXPECT_EQ (error_text<std::range_error> ([&] { (void) velmora::py_round (c.x); }), c.message) << c.name;
}

TEST (RoundQ16, RoundsTheScaledValue)
{
    struct Case
    {
        const char* name;
        double x;
        std::int64_t expected;
    };
    // A power of two scales without rounding error, so 2.5 / 65536 times 65536 is exactly 2.5
    // again, a true tie that gives 2.
    const Case cases[] = {
        { "one", 1.0, 65536 },
        { "one and a half", 1.5, 98304 },
        { "half a step", 0.5 / 65536, 0 },
        { "one and a half steps", 1.5 / 65536, 2 },
        { "two and a half steps", 2.5 / 65536, 2 },
        { "minus one and a half steps", -1.5 / 65536, -2 },
        { "largest that fits", 9223372036854774784.0 / 65536, 9223372036854774784 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::round_q16 (c.x), c.expected) << c.name;
}

TEST (RoundQ16, RefusesOnTheScaledValue)
{
    struct Case
    {
        const char* name;
        double x;
        const char* message;
    };
    // The checks apply after scaling: 2^47 * 2^16 is 2^63, and 1e308 overflows to infinity, hence
    // the text for values that are not finite.
    const Case cases[] = {
        { "2^47 scales to 2^63", 140737488355328.0, not_fit },
        { "finite but infinite once scaled", 1e308, not_finite },
        { "minus finite but infinite once scaled", -1e308, not_finite },
        { "NaN", nan, not_finite },
    };
    for (const auto& c : cases)
        EXPECT_EQ (error_text<std::range_error> ([&] { (void) velmora::round_q16 (c.x); }), c.message) << c.name;
}

TEST (RoundEven, KeepsSignsAndLargeValues)
{
    struct Case
    {
        const char* name;
        double x;
        double expected;
    };
    // The result stays a double, so 1e300, infinity and NaN pass through where py_round throws.
    const Case cases[] = {
        { "two and a half", 2.5, 2.0 },
        { "three and a half", 3.5, 4.0 },
        { "minus two and a half", -2.5, -2.0 },
        { "minus half gives minus zero", -0.5, -0.0 },
        { "half gives zero", 0.5, 0.0 },
        { "beyond 64 bits", 1e300, 1e300 },
        { "infinity", inf, inf },
        { "NaN", nan, nan },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_double (velmora::round_even (c.x), c.expected)) << c.name;
}

//==============================================================================
TEST (RoundDecimals, RoundsTheWayTheTextRounds)
{
    struct Case
    {
        const char* name;
        double x;
        int n;
        double expected;
    };
    // Rounding follows the exact binary value: 2.675 is stored slightly below itself and gives
    // 2.67, while 0.125 and 0.375 are exact ties that go to the even digit, 0.12 and 0.38. The
    // last row expects NaN back even with an n far past the length limit, so that limit must not
    // be applied to NaN.
    const Case cases[] = {
        { "2.675 lies below in binary", 2.675, 2, 2.67 },
        { "exact tie goes to even", 0.125, 2, 0.12 },
        { "tie goes up to even", 0.375, 2, 0.38 },
        { "small negative keeps its sign", -0.001, 2, -0.0 },
        { "two and a half, no decimals", 2.5, 0, 2.0 },
        { "three and a half, no decimals", 3.5, 0, 4.0 },
        { "negative n counts as six", 1.23456789, -1, 1.234568 },
        { "sum with a tail", 0.1 + 0.2, 3, 0.3 },
        { "three decimals", 12.34567, 3, 12.346 },
        { "beyond 2^53 goes through the stream", 1e20, 3, 1e20 },
        { "hundreds of digits", 1e300, 2, 1e300 },
        { "many decimals", 1.0, 398, 1.0 },
        { "smallest subnormal", 5e-324, 330, 5e-324 },
        { "rounds away to zero", 1e-5, 3, 0.0 },
        { "rounds away to minus zero", -1e-5, 3, -0.0 },
        { "infinity unchanged", inf, 2, inf },
        { "minus infinity unchanged", -inf, 2, -inf },
        { "NaN unchanged", nan, 2, nan },
        { "NaN unchanged whatever n", nan, 2000000000, nan },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_double (velmora::round_decimals (c.x, c.n), c.expected))
            << c.name << ": got " << velmora::round_decimals (c.x, c.n);
}

TEST (RoundDecimals, RefusesTextsOver400Bytes)
{
    struct Case
    {
        const char* name;
        double x;
        int n;
        bool fits;
    };
    // The limit counts the whole text: 1e308 has 309 digits before the point, so with the point
    // and 90 decimals it makes 400 bytes, and a minus sign makes 401. For 1.0 the sum is 1 + 1 +
    // 398.
    const Case cases[] = {
        { "1e308 with 90 decimals is 400 bytes", 1e308, 90, true },
        { "1e308 with 91 decimals is 401 bytes", 1e308, 91, false },
        { "the sign counts", -1e308, 90, false },
        { "one with 398 decimals", 1.0, 398, true },
        { "one with 399 decimals", 1.0, 399, false },
        { "n above 999999999", 1.0, 1000000000, false },
        { "n at 999999999 is still too long", 1.0, 999999999, false },
    };
    for (const auto& c : cases)
    {
        if (c.fits)
            EXPECT_NO_THROW ((void) velmora::round_decimals (c.x, c.n)) << c.name;
        else
            EXPECT_EQ (error_text<std::runtime_error> ([&] { (void) velmora::round_decimals (c.x, c.n); }),
                       "round_decimals: the number does not fit.")
                << c.name;
    }
}

TEST (RoundDecimals, MatchesCorrectlyRoundedTextReadBack)
{
    // glibc's printf and strtod are exact, so together they are the reference.
    std::mt19937_64 random (0x5eed0001);
    std::uniform_int_distribution<int> exponent_of_two (-40, 60);
    std::uniform_int_distribution<int> decimals (0, 12);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    for (int i = 0; i < 20000; ++i)
    {
        const double x = std::ldexp (unit (random), exponent_of_two (random));
        const int n = decimals (random);
        // Ample room: up to 2^60 the text has at most 19 whole digits, a sign, a point and 12
        // decimals.
        char text[512];
        std::snprintf (text, sizeof (text), "%.*f", n, x);
        const double expected = std::strtod (text, nullptr);
        ASSERT_TRUE (same_double (velmora::round_decimals (x, n), expected)) << "x " << x << ", n " << n;
    }
}

//==============================================================================
TEST (ReadFixedText, ReadsDecimalTexts)
{
    struct Case
    {
        const char* name;
        const char* text;
        double expected;
    };
    const Case cases[] = {
        { "plain", "12.375", 12.375 },
        { "tenth", "0.1", 0.1 },
        { "negative zero", "-0.00", -0.0 },
        { "whole", "42", 42.0 },
        { "trailing point", "42.", 42.0 },
        { "largest fast whole", "9007199254740991", 9007199254740991.0 },
        { "beyond 2^53, tie to even", "9007199254740993", 9007199254740992.0 },
        { "22 decimals", "0.1234567890123456789012", 0.1234567890123456789012 },
        { "23 decimals", "0.12345678901234567890123", 0.12345678901234567890123 },
        { "long whole part", "123456789012345678901234567890.5", 123456789012345678901234567890.5 },
        { "exponent goes through the stream", "1e5", 100000.0 },
        { "negative through the stream", "-12345678901234567890.25", -12345678901234567890.25 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_double (velmora::read_fixed_text (c.text), c.expected)) << c.name;
}

TEST (ReadFixedText, RefusesWhatTheStreamCannotRead)
{
    // A sign or a point alone is not a number; at least one digit is needed.
    const char* const texts[] = { "", "-", ".", "abc", "-x" };
    for (const char* text : texts)
        EXPECT_EQ (error_text<std::runtime_error> ([&] { (void) velmora::read_fixed_text (text); }),
                   "round_decimals: the number cannot be read back.")
            << '"' << text << '"';
}

// Digits up to 2^53 - 1 and powers of ten up to 10^22 are exact as doubles, so a single division
// of the two is correctly rounded. The random texts stay within both limits.
TEST (ReadFixedText, FastPathIsCorrectlyRounded)
{
    std::mt19937_64 random (0x5eed0002);
    std::uniform_int_distribution<std::uint64_t> whole (0, (std::uint64_t { 1 } << 53) - 1);
    std::uniform_int_distribution<int> decimals (0, 22);
    for (int i = 0; i < 20000; ++i)
    {
        std::string digits = std::to_string (whole (random));
        const int n = decimals (random);
        // Leading zeros leave at least one digit before the point: "42" with n = 5 becomes
        // "000042" and then "0.00042".
        if (static_cast<int> (digits.size()) <= n)
            digits.insert (0, static_cast<std::size_t> (n) + 1 - digits.size(), '0');
        if (n > 0)
            digits.insert (digits.size() - static_cast<std::size_t> (n), ".");
        ASSERT_TRUE (same_double (velmora::read_fixed_text (digits), std::strtod (digits.c_str(), nullptr))) << digits;
    }
}

// A locale whose decimal mark is a comma, built here so no installed locale is needed.
struct CommaDecimal : std::numpunct<char>
{
    // Streams take their decimal mark from this facet; with the comma, a stream reading "2.5"
    // would stop at the point and yield 2.
    char do_decimal_point() const override { return ','; }
};

TEST (ReadFixedText, IgnoresTheProgramLocale)
{
    // The locale owns the facet and deletes it with its last copy, so new needs no delete here.
    // Streams created from now on start with this locale.
    const std::locale before = std::locale::global (std::locale (std::locale::classic(), new CommaDecimal));
    double slow = 0.0;
    double fast = 0.0;
    // An exception must not skip restoring the locale. A caught one leaves 0.0 behind, so the
    // checks after the restore fail.
    try
    {
        // This text has too many digits for the fast path and goes through the stream; the next
        // one is short enough for the fast path.
        slow = velmora::read_fixed_text ("12345678901234567890.5");
        fast = velmora::read_fixed_text ("2.5");
    }
    catch (...)
    {
    }
    std::locale::global (before);
    EXPECT_EQ (slow, 12345678901234567890.5);
    EXPECT_EQ (fast, 2.5);
}

} // namespace
