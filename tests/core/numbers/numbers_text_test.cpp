/*
 * Pins the text form of doubles, py_fixed and py_repr, and the reading of them, parse_double.
 * Tables of named cases fix the edge behaviour, and loops over random values compare the results
 * with the C library's snprintf and strtod. The py_repr loop reads its text back through
 * parse_double, so a failure there can come from either function. The random engines have fixed
 * seeds, and the ASSERT macros end a loop at its first mismatch and print the input that caused
 * it.
 */
#include "core/numbers/reference_numbers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares unequal to itself, so results that may be NaN go through same_double or are
// compared as text.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Stricter than == for zeros and looser for NaN: comparing bits tells 0.0 from -0.0, while two
// NaNs count as the same whatever their sign or payload.
bool same_double (double a, double b)
{
    // This must come before the bit comparison, because the NaN read from "-nan" may differ in its
    // sign bit from the one in the table.
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

// Returns the message of the std::runtime_error that py_fixed throws. An exception that does not
// derive from it passes through and fails the test by itself.
std::string fixed_error (double x, int n)
{
    try
    {
        (void) velmora::py_fixed (x, n);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    // A marker that cannot equal an expected message, so a call that wrongly succeeds shows up
    // plainly in the comparison.
    return "<no exception>";
}

// glibc's printf is exact and rounds ties to even, so it serves as the reference.
std::string printf_fixed (double x, int n)
{
    // Must hold the longest text asked for: snprintf cuts longer output without an error, and the
    // comparison would then fail for the wrong reason. The longest here is 512 characters.
    char text[1024];
    // The star takes the number of decimals from n. C treats a negative precision as if none were
    // given, which means six decimals.
    std::snprintf (text, sizeof (text), "%.*f", n, x);
    return text;
}

//==============================================================================
TEST (PyFixed, RoundsTheExactValueHalfToEven)
{
    struct Case
    {
        const char* name;
        double x;
        int n;
        const char* expected;
    };
    // The double nearest 2.675 is 2.67499999..., so it rounds down to 2.67 without being a tie.
    // 0.125 and 0.375 are exact in binary and therefore true ties, which go to the even digits
    // 0.12 and 0.38. The last row shows that NaN is answered before n is held against the size
    // limit, since a finite number with an n that large is refused.
    const Case cases[] = {
        { "2.675 lies below", 2.675, 2, "2.67" },
        { "tie to even down", 0.125, 2, "0.12" },
        { "tie to even up", 0.375, 2, "0.38" },
        { "no decimals, no point", 1.0, 0, "1" },
        { "half to zero", 0.5, 0, "0" },
        { "one and a half", 1.5, 0, "2" },
        { "two and a half", 2.5, 0, "2" },
        { "three and a half", 3.5, 0, "4" },
        { "1e22 in full", 1e22, 0, "10000000000000000000000" },
        { "exact tail of a tenth", 0.1, 20, "0.10000000000000000555" },
        { "negative n counts as six", 1.23456789, -1, "1.234568" },
        { "negative", -2.5, 1, "-2.5" },
        { "minus zero", -0.0, 3, "-0.000" },
        { "minus zero one decimal", -0.0, 1, "-0.0" },
        { "minus zero no decimals", -0.0, 0, "-0" },
        { "small negative keeps the sign", -0.001, 2, "-0.00" },
        { "smallest subnormal", 5e-324, 0, "0" },
        { "carry into a new digit", 9.9999, 3, "10.000" },
        { "NaN", nan, 2, "nan" },
        { "negative NaN", -nan, 2, "nan" },
        { "infinity", inf, 2, "inf" },
        { "minus infinity", -inf, 0, "-inf" },
        { "NaN whatever n", nan, 2000000000, "nan" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::py_fixed (c.x, c.n), c.expected) << c.name;
}

TEST (PyFixed, Holds512BytesSignIncluded)
{
    struct Case
    {
        const char* name;
        double x;
        int n;
        // True: the text must equal printf's. False: py_fixed must throw.
        bool fits;
    };
    // The rows sit on both sides of the limit. 1e308 has 309 digits before the point, so 202
    // decimals give 309 + 1 + 202 = 512 bytes, and a minus sign leaves room for 201. Zero has one
    // digit before the point: 1 + 1 + 510 = 512, or 509 decimals with the sign of -0.0.
    const Case cases[] = {
        { "1e308 with 202 decimals is 512 bytes", 1e308, 202, true },
        { "1e308 with 203 decimals is 513 bytes", 1e308, 203, false },
        { "the sign takes a byte", -1e308, 202, false },
        { "-1e308 with 201 decimals", -1e308, 201, true },
        { "zero with 510 decimals", 0.0, 510, true },
        { "zero with 511 decimals", 0.0, 511, false },
        { "minus zero with 509 decimals", -0.0, 509, true },
        { "minus zero with 510 decimals", -0.0, 510, false },
        { "n at 999999999", 1.0, 999999999, false },
        { "n above 999999999", 1.0, 1000000000, false },
        { "largest n", 1.0, std::numeric_limits<int>::max(), false },
    };
    for (const auto& c : cases)
    {
        // Only the rows that fit reach printf_fixed, so the huge values of n are not formatted by
        // the C library.
        if (c.fits)
        {
            const std::string text = velmora::py_fixed (c.x, c.n);
            EXPECT_EQ (text, printf_fixed (c.x, c.n)) << c.name;
        }
        else
        {
            EXPECT_EQ (fixed_error (c.x, c.n), "py_fixed: the number does not fit.") << c.name;
        }
    }
    // Ties the limit to a number: the comparison with printf above would hold for a text of any
    // length.
    EXPECT_EQ (velmora::py_fixed (1e308, 202).size(), 512u);
}

TEST (PyFixed, MatchesExactFormattingOfRandomDoubles)
{
    std::mt19937_64 random (0x5eed0101);
    std::uniform_int_distribution<int> exponent_of_two (-1074, 1023);
    std::uniform_int_distribution<int> decimals (0, 40);
    std::uniform_real_distribution<double> unit (-2.0, 2.0);
    for (int i = 0; i < 20000; ++i)
    {
        // Dividing by 8 truncates towards zero, so the exponent runs from -134 to 127 and x stays
        // within 2^128, about 3.4e38. With up to 39 digits before the point and 40 decimals, the
        // text keeps well inside the limit of py_fixed. The two draws are arguments of one call,
        // so their order is up to the compiler.
        const double x = std::ldexp (unit (random), exponent_of_two (random) / 8); // mostly moderate magnitudes
        const int n = decimals (random);
        ASSERT_EQ (velmora::py_fixed (x, n), printf_fixed (x, n)) << "x " << x << ", n " << n;
    }
}

TEST (PyFixed, ExactTiesGoToEven)
{
    // odd / 2^m has exactly m decimals ending in 5: cutting at m - 1 is an exact tie.
    std::mt19937_64 random (0x5eed0102);
    std::uniform_int_distribution<std::uint64_t> odd (0, (std::uint64_t { 1 } << 40));
    // Starts at 1 so that m - 1 is at least 0; a negative n would mean six decimals.
    std::uniform_int_distribution<int> power (1, 30);
    for (int i = 0; i < 20000; ++i)
    {
        const int m = power (random);
        // 2k + 1 is at most 2^41 + 1, which a double holds exactly, and scaling by a power of two
        // keeps it exact. For k = 2 and m = 3 this is 5 / 8 = 0.625, which at two decimals is a
        // tie between 0.62 and 0.63 and goes to 0.62.
        const double x = std::ldexp (static_cast<double> (2 * odd (random) + 1), -m);
        ASSERT_EQ (velmora::py_fixed (x, m - 1), printf_fixed (x, m - 1)) << "x " << x << ", n " << m - 1;
        // The sign must not turn the rounding: -0.625 gives -0.62, the mirror of the positive
        // case.
        ASSERT_EQ (velmora::py_fixed (-x, m - 1), printf_fixed (-x, m - 1)) << "x " << -x << ", n " << m - 1;
    }
}

//==============================================================================
TEST (PyRepr, WritesTheShortestRoundTripText)
{
    struct Case
    {
        const char* name;
        double x;
        const char* expected;
    };
    // The layout changes at two points: values from 1e-4 to below 1e16 are positional and keep at
    // least one decimal, the others use an exponent of at least two digits. The rows stand just on
    // and beside both borders.
    const Case cases[] = {
        { "one", 1.0, "1.0" },
        { "a tenth", 0.1, "0.1" },
        { "sum with a tail", 0.1 + 0.2, "0.30000000000000004" },
        { "a third", 1.0 / 3.0, "0.3333333333333333" },
        { "hundred", 100.0, "100.0" },
        { "some decimals", 123456.789, "123456.789" },
        { "1e-4 is positional", 0.0001, "0.0001" },
        { "1.5e-4 is positional", 0.00015, "0.00015" },
        { "1e-5 is scientific", 0.00001, "1e-05" },
        { "just below 1e-4", 9.999e-5, "9.999e-05" },
        { "1e-7", 1e-7, "1e-07" },
        { "1e15 is positional", 1e15, "1000000000000000.0" },
        { "2^53", 9007199254740992.0, "9007199254740992.0" },
        { "1e16 - 2", 9999999999999998.0, "9999999999999998.0" },
        { "1e16 is scientific", 1e16, "1e+16" },
        { "1.5e16", 1.5e16, "1.5e+16" },
        { "eighteen digits", 123456789012345678.0, "1.2345678901234568e+17" },
        { "1e22", 1e22, "1e+22" },
        { "three-digit exponent", 1e100, "1e+100" },
        { "1.5e300", 1.5e300, "1.5e+300" },
        { "largest double", 1.7976931348623157e308, "1.7976931348623157e+308" },
        { "smallest normal", 2.2250738585072014e-308, "2.2250738585072014e-308" },
        { "smallest subnormal", 5e-324, "5e-324" },
        { "negative", -2.5, "-2.5" },
        { "negative scientific", -1e-10, "-1e-10" },
        { "zero", 0.0, "0.0" },
        { "minus zero", -0.0, "-0.0" },
        { "NaN", nan, "nan" },
        { "negative NaN", -nan, "nan" },
        { "infinity", inf, "inf" },
        { "minus infinity", -inf, "-inf" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::py_repr (c.x), c.expected) << c.name;
}

TEST (PyRepr, RandomBitPatternsReadBackExactly)
{
    std::mt19937_64 random (0x5eed0103);
    for (int i = 0; i < 100000; ++i)
    {
        // Random bits spread evenly over the exponents, so very large, very small and subnormal
        // values all turn up, and now and then an infinity or a NaN.
        const double x = std::bit_cast<double> (random());
        const std::string text = velmora::py_repr (x);
        const auto parsed = velmora::parse_double (text);
        ASSERT_TRUE (parsed.ok) << text;
        ASSERT_TRUE (same_double (parsed.value, x)) << text;

        // One digit fewer, correctly rounded, must not read back: the text is the shortest.
        if (std::isfinite (x) && x != 0.0)
        {
            // Without an exponent this is npos, and substr then takes the whole text.
            const auto e_at = text.find ('e');
            std::string significant;
            for (const char c : text.substr (0, e_at))
                if (c >= '0' && c <= '9')
                    significant += c;
            const auto first = significant.find_first_not_of ('0');
            const auto last = significant.find_last_not_of ('0');
            // Counts the significant digits without the zeros at either end: "0.00015" gives the
            // digits 000015, first is 4, last is 5, and k is 2.
            const int k = first == std::string::npos ? 0 : static_cast<int> (last - first + 1);
            if (k > 1)
            {
                char shorter[64];
                // The format writes one digit before the point, so k - 2 decimals make k - 1
                // digits. For 0.1 + 0.2, k is 17 and the shorter text reads back as 0.3, a
                // different double.
                std::snprintf (shorter, sizeof (shorter), "%.*e", k - 2, x);
                ASSERT_NE (std::strtod (shorter, nullptr), x) << text << " against " << shorter;
            }
        }
    }
}

//==============================================================================
TEST (ParseDouble, ReadsNumbersAndReportsWholeText)
{
    struct Case
    {
        const char* name;
        const char* text;
        double value;
        // True when the whole text was used. On false, value still holds the number read from the
        // front of the text, or 0.0 when there is none.
        bool ok;
    };
    // Has to outlive the table, which keeps a pointer into it.
    const std::string many_nines (400, '9');
    // Leaving the range is not an error: the value becomes an infinity or a signed zero and ok
    // depends on the tail alone. The borders follow rounding to nearest: half the smallest
    // subnormal is about 2.47032822920623272e-324, so a text ending in 28 rounds up to 5e-324 and
    // one ending in 27 down to zero.
    const Case cases[] = {
        { "plain", "1.5", 1.5, true },
        { "negative", "-1.5", -1.5, true },
        { "whole", "42", 42.0, true },
        { "exponent", "1E5", 100000.0, true },
        { "signed exponent", "25e-1", 2.5, true },
        { "leading point", ".5", 0.5, true },
        { "trailing point", "5.", 5.0, true },
        { "minus zero", "-0", -0.0, true },
        { "nearest double", "0.1", 0.1, true },
        { "thirty digits", "123456789012345678901234567890", 1.2345678901234568e29, true },
        { "largest double", "1.7976931348623157e308", 1.7976931348623157e308, true },
        { "smallest subnormal", "4.9406564584124654e-324", 5e-324, true },
        { "rounds up to the smallest subnormal", "2.4703282292062328e-324", 5e-324, true },
        { "subnormal", "1e-320", 1e-320, true },
        { "zero with a huge exponent", "0e99999999999999999999", 0.0, true },
        { "valid prefix", "1.5x", 1.5, false },
        { "prefix before a blank", "2 ", 2.0, false },
        { "dangling exponent", "1e", 1.0, false },
        { "dangling exponent sign", "1e+", 1.0, false },
        { "empty", "", 0.0, false },
        { "no number", "x", 0.0, false },
        { "lone minus", "-", 0.0, false },
        { "lone point", ".", 0.0, false },
        { "plus sign refused", "+1", 0.0, false },
        { "leading blank refused", " 1", 0.0, false },
        { "inf", "inf", inf, true },
        { "INF", "INF", inf, true },
        { "Infinity", "Infinity", inf, true },
        { "minus infinity", "-infinity", -inf, true },
        { "inf with a tail", "infx", inf, false },
        { "nan", "nan", nan, true },
        { "NaN", "NaN", nan, true },
        { "minus nan", "-nan", nan, true },
        // Outside the double range.
        { "too large", "1e400", inf, true },
        { "too large negative", "-1e400", -inf, true },
        { "too small", "1e-400", 0.0, true },
        { "too small negative", "-1e-400", -0.0, true },
        { "too large with a tail", "1e400x", inf, false },
        { "too small with a tail", "-1e-400abc", -0.0, false },
        { "just above the largest", "1.7976931348623159e308", inf, true },
        { "just below half the smallest", "2.4703282292062327e-324", 0.0, true },
        { "too large by digits alone", many_nines.c_str(), inf, true },
        { "too large by a fraction's exponent", "0.0001e313", inf, true },
        { "too small by leading zeros", "0.0001e-321", 0.0, true },
        { "huge exponent", "1e99999999999999999999", inf, true },
        { "huge negative exponent", "-1e-99999999999999999999", -0.0, true },
    };
    for (const auto& c : cases)
    {
        const auto parsed = velmora::parse_double (c.text);
        EXPECT_TRUE (same_double (parsed.value, c.value)) << c.name << ": got " << parsed.value;
        EXPECT_EQ (parsed.ok, c.ok) << c.name;
    }
}

TEST (ParseDouble, AgreesWithTheCLibraryOverTheWholeRange)
{
    // strtod gives +-HUGE_VAL and +-0.0 past the range, which is what parse_double must give too.
    std::mt19937_64 random (0x5eed0104);
    std::uniform_int_distribution<int> digit_count (1, 25);
    std::uniform_int_distribution<int> digit (0, 9);
    // Reaches past both ends of the double range, so some of the texts overflow and some vanish to
    // zero.
    std::uniform_int_distribution<int> exponent (-360, 360);
    std::uniform_int_distribution<int> coin (0, 1);
    for (int i = 0; i < 50000; ++i)
    {
        std::string text = coin (random) ? "-" : "";
        const int count = digit_count (random);
        const int point = std::uniform_int_distribution<int> (0, count) (random);
        for (int d = 0; d < count; ++d)
        {
            // A point drawn as 0 or as count adds none, so the text has a digit on both sides of
            // any point. With three digits, 1 gives "4.27", while 0 and 3 give "427".
            if (d == point && d > 0)
                text += '.';
            text += static_cast<char> ('0' + digit (random));
        }
        text += 'e' + std::to_string (exponent (random));

        // strtod takes its decimal point from the C locale; under a locale with a comma it would
        // stop at the point and the comparison would fail.
        const double expected = std::strtod (text.c_str(), nullptr);
        const auto parsed = velmora::parse_double (text);
        ASSERT_TRUE (parsed.ok) << text;
        ASSERT_TRUE (same_double (parsed.value, expected)) << text << ": got " << parsed.value << ", want " << expected;
    }
}

} // namespace
