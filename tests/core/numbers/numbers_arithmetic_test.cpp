/*
 * Checks velmora's number functions for exact results. Tables pin edge cases such as signed zeros,
 * ties, overflow and NaN, and seeded random tests compare against an independent computation:
 * exact_quotient for division, a 128-bit total printed by i128_text for WideSum. The fsum,
 * division and median tables compare through same_double, since == would accept the wrong sign of
 * zero and reject an expected NaN. The long loops use ASSERT, so they stop at the first mismatch.
 */
#include "core/numbers/reference_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();

// Stricter than == for zeros and looser for NaNs: 0.0 and -0.0 differ in the sign bit and count as
// different, while two NaNs match whatever their sign or payload.
bool same_double (double a, double b)
{
    if (std::isnan (a) || std::isnan (b))
        return std::isnan (a) && std::isnan (b);
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

// The compiler's 128-bit integers are an extension; they serve only as the reference here.
__extension__ typedef unsigned __int128 u128;
__extension__ typedef __int128 i128;

int bit_length (u128 v)
{
    int n = 0;
    for (; v != 0; v >>= 1)
        ++n;
    return n;
}

// a / b rounded to the nearest double, ties to even, by one wide division: the
// numerator is shifted until its top bit is bit 127, so the quotient carries at
// least 64 significant bits, and the remainder decides the sticky bit.
double exact_quotient (std::int64_t a, std::int64_t b)
{
    // Negating in unsigned arithmetic keeps the lowest value legal: 0 - 2^63 wraps to 2^63,
    // whereas -v on the signed type would overflow.
    const auto magnitude = [] (std::int64_t v) {
        const auto bits = static_cast<std::uint64_t> (v);
        return u128 (v < 0 ? std::uint64_t { 0 } - bits : bits);
    };
    const u128 ua = magnitude (a);
    const u128 ub = magnitude (b);
    // For zero the shift below would be 128, which is undefined for a 128-bit type, so it leaves
    // here. It still carries the quotient's sign: 0 / -5 is -0.0.
    if (ua == 0)
        return (a < 0) == (b < 0) ? 0.0 : -0.0;

    const int shift = 128 - bit_length (ua);
    const u128 numerator = ua << shift;
    u128 q = numerator / ub;
    bool sticky = numerator % ub != 0;

    // Cuts the quotient to the 53 bits a double holds. ub is at most 2^63 and the numerator at
    // least 2^127, so q has at least 65 bits, drop is at least 12 and the shift by drop - 1 is
    // valid. For 1 / 3, shift is 127, q has 126 bits and drop is 73.
    const int drop = bit_length (q) - 53;
    const u128 kept = q >> drop;
    const u128 rest = q & ((u128 (1) << drop) - 1);
    const u128 half = u128 (1) << (drop - 1);
    sticky = sticky || (rest & (half - 1)) != 0;
    u128 mantissa = kept;
    // Rounds up past the halfway point, or exactly on it when the kept value is odd. A carry to
    // 2^53 needs no renormalising, because that is still exact as a double.
    if ((rest & half) != 0 && (sticky || (kept & 1) != 0))
        ++mantissa;

    // The numerator was scaled up by 2^shift and q cut by 2^drop, so the exponent is drop - shift.
    // For 1 / 3 this gives 6004799503160661 * 2^-54, with no second rounding.
    const double result = std::ldexp (static_cast<double> (static_cast<std::uint64_t> (mantissa)), drop - shift);
    return (a < 0) != (b < 0) ? -result : result;
}

std::string i128_text (i128 v)
{
    if (v == 0)
        return "0";
    const bool negative = v < 0;
    // Taking the magnitude in unsigned arithmetic works even for the lowest 128-bit value, whose
    // negation no signed value can hold.
    u128 m = negative ? u128 (0) - u128 (v) : u128 (v);
    std::string digits;
    for (; m != 0; m /= 10)
        digits.insert (digits.begin(), static_cast<char> ('0' + static_cast<int> (m % 10)));
    return negative ? "-" + digits : digits;
}

//==============================================================================
TEST (PyFsum, CompensatesRoundingErrors)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double expected;
    };
    // Plain left-to-right addition fails several rows: 1 + 1e100 + 1 - 1e100 would give 0, as both
    // ones are lost, and ten additions of 0.1 would give 0.9999999999999999. Minus zeros sum to
    // plus zero, and a total beyond the double range gives infinity, not an exception.
    const Case cases[] = {
        { "empty", {}, 0.0 },
        { "lone minus zero", { -0.0 }, 0.0 },
        { "two minus zeros", { -0.0, -0.0 }, 0.0 },
        { "one value", { 2.5 }, 2.5 },
        { "large cancels", { 1e100, 1.0, -1e100 }, 1.0 },
        { "small before large", { 1.0, 1e100, 1.0, -1e100 }, 2.0 },
        { "ten tenths", std::vector<double> (10, 0.1), 1.0 },
        { "infinity and finite values", { 1.0, inf, 2.0 }, inf },
        { "minus infinity first", { -inf, 1e308, 1.0 }, -inf },
        { "opposite infinities", { inf, -inf }, nan },
        { "NaN", { 1.0, nan }, nan },
        { "overflow", { 1e308, 1e308 }, inf },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_double (velmora::py_fsum (c.values), c.expected))
            << c.name << ": got " << velmora::py_fsum (c.values);
}

//==============================================================================
TEST (PyTrueDivide, RoundsTheExactQuotient)
{
    struct Case
    {
        const char* name;
        std::int64_t a;
        std::int64_t b;
        double expected;
    };
    // Doubles from 2^53 to 2^54 are 2 apart, so 2^53 + 1 and 2^53 + 3 are ties that go to the even
    // neighbour, 2^53 and 2^53 + 4. A zero divisor is no error: the sign of a picks the infinity,
    // and 0 / 0 is NaN.
    const Case cases[] = {
        { "a third", 1, 3, 1.0 / 3.0 },
        { "halves", -7, 2, -3.5 },
        { "2^62 + 1 over one", 4611686018427387905, 1, 4611686018427387904.0 },
        { "2^53 + 1 over one, tie to even", 9007199254740993, 1, 9007199254740992.0 },
        { "2^53 + 3 over one, tie to even up", 9007199254740995, 1, 9007199254740996.0 },
        { "largest over one", int64_max, 1, 9223372036854775808.0 },
        { "lowest over one", int64_min, 1, -9223372036854775808.0 },
        { "lowest over minus one", int64_min, -1, 9223372036854775808.0 },
        { "lowest over itself", int64_min, int64_min, 1.0 },
        { "one over lowest", 1, int64_min, -1.0 / 9223372036854775808.0 },
        { "zero over a large divisor", 0, int64_max, 0.0 },
        { "zero over a negative divisor", 0, -5, -0.0 },
        { "over zero", 5, 0, inf },
        { "negative over zero", -5, 0, -inf },
        { "zero over zero", 0, 0, nan },
        { "large over zero", int64_max, 0, inf },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_double (velmora::py_true_divide (c.a, c.b), c.expected))
            << c.name << ": got " << velmora::py_true_divide (c.a, c.b);
}

// Each operand gets a random bit width first, so that small and large magnitudes meet; uniform
// 64-bit draws would nearly always be huge. Negative operands come from the 64-bit draws, as
// narrower ones leave the sign bit clear.
TEST (PyTrueDivide, MatchesAWideRationalRounding)
{
    std::mt19937_64 random (0x5eed0201);
    std::uniform_int_distribution<int> bits (1, 64);
    const auto draw = [&] {
        const int n = bits (random);
        const std::uint64_t v = n == 64 ? random() : random() & ((std::uint64_t { 1 } << n) - 1);
        return static_cast<std::int64_t> (v);
    };
    for (int i = 0; i < 200000; ++i)
    {
        const std::int64_t a = draw();
        const std::int64_t b = draw();
        if (b == 0)
            continue;
        ASSERT_TRUE (same_double (velmora::py_true_divide (a, b), exact_quotient (a, b)))
            << a << " / " << b << ": got " << velmora::py_true_divide (a, b) << ", want " << exact_quotient (a, b);
    }
}

TEST (PyTrueDivide, HandlesExactHalfwayQuotients)
{
    // (2k + 1) * 2^10 / 2^11 needs 53 bits and a half: an exact tie after long division.
    std::mt19937_64 random (0x5eed0202);
    std::uniform_int_distribution<std::uint64_t> odd ((std::uint64_t { 1 } << 52), (std::uint64_t { 1 } << 53) - 1);
    for (int i = 0; i < 20000; ++i)
    {
        // With k as the drawn value, a / b is (2k + 1) * 2^9 / 2^10 = k + 0.5. k has 53 bits, so
        // doubles are 1 apart there and this is a tie: k = 2^52 goes down to 2^52, k = 2^52 + 1
        // goes up to 2^52 + 2. 2k + 1 is below 2^54, so a stays below 2^63.
        const auto a = static_cast<std::int64_t> ((2 * odd (random) + 1) << 9);
        const std::int64_t b = std::int64_t { 1 } << 10;
        ASSERT_TRUE (same_double (velmora::py_true_divide (a, b), exact_quotient (a, b))) << a << " / " << b;
        ASSERT_TRUE (same_double (velmora::py_true_divide (-a, b), exact_quotient (-a, b))) << -a << " / " << b;
    }
}

//==============================================================================
TEST (PyMedian, TakesTheMiddleOfTheSortedValues)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double expected;
    };
    // An even count averages the two middle values. For 1e308 and 1.7e308 the expected infinity
    // requires the sum to be formed before halving; halving each value first would give 1.35e308.
    const Case cases[] = {
        { "odd count", { 3.0, 1.0, 2.0 }, 2.0 },
        { "even count", { 4.0, 1.0, 3.0, 2.0 }, 2.5 },
        { "one value", { 7.25 }, 7.25 },
        { "two values", { 1.0, 2.0 }, 1.5 },
        { "repeated values", { 5.0, 5.0, 1.0, 5.0 }, 5.0 },
        { "negatives", { -3.0, -1.0, -2.0 }, -2.0 },
        { "mean overflows like the reference", { 1e308, 1.7e308 }, inf },
        { "with an infinity", { inf, 1.0, 2.0 }, 2.0 },
    };
    for (const auto& c : cases)
        EXPECT_TRUE (same_double (velmora::py_median (c.values), c.expected)) << c.name;
}

TEST (PyMedian, RefusesAnEmptyList)
{
    try
    {
        (void) velmora::py_median ({});
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "py_median: no values.");
    }
}

// Plain < is false for every comparison with NaN, which breaks the strict weak ordering that
// std::sort requires. NaNs still count as elements, so they shift the middle.
TEST (PyMedian, ListsWithNaNsAreSortedSafely)
{
    // NaNs sort after every number, so the order is well defined.
    EXPECT_EQ (velmora::py_median ({ nan, 1.0, 2.0 }), 2.0);
    // Sorted as 1, 2, 3, NaN, NaN, the middle index 2 holds 3.
    EXPECT_EQ (velmora::py_median ({ 3.0, nan, 1.0, 2.0, nan }), 3.0);

    std::mt19937_64 random (0x5eed0203);
    std::uniform_real_distribution<double> value (-1.0, 1.0);
    std::vector<double> values;
    // One value in three is NaN: 1667 of the 5001, leaving 3334 numbers. The middle index 2500
    // falls among those, so the sorted numbers alone give the expected median.
    for (int i = 0; i < 5001; ++i)
        values.push_back (i % 3 == 0 ? nan : value (random));
    std::vector<double> numbers;
    std::copy_if (values.begin(), values.end(), std::back_inserter (numbers), [] (double v) { return ! std::isnan (v); });
    std::sort (numbers.begin(), numbers.end());
    EXPECT_EQ (velmora::py_median (values), numbers[values.size() / 2]);
}

//==============================================================================
TEST (PyMod, TakesTheDivisorsSign)
{
    struct Case
    {
        const char* name;
        std::int64_t a;
        std::int64_t b;
        std::int64_t expected;
    };
    // The built-in % takes the dividend's sign, so -25 % 24 is -1, and adding the divisor gives
    // the expected 23. Likewise 7 by -2 gives 1 - 2 = -1. The lowest value by -1 has its own row
    // because % is undefined there: the quotient 2^63 does not fit.
    const Case cases[] = {
        { "minus one by 24", -1, 24, 23 },
        { "minus five by 2", -5, 2, 1 },
        { "five by 2", 5, 2, 1 },
        { "zero", 0, 24, 0 },
        { "the divisor", 24, 24, 0 },
        { "minus the divisor", -24, 24, 0 },
        { "minus 25 by 24", -25, 24, 23 },
        { "lowest by 24", int64_min, 24, 16 },
        { "largest by 24", int64_max, 24, 7 },
        { "lowest by 2", int64_min, 2, 0 },
        { "seven by minus two", 7, -2, -1 },
        { "minus seven by minus two", -7, -2, -1 },
        { "lowest by minus one", int64_min, -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::py_mod (c.a, c.b), c.expected) << c.name;
}

//==============================================================================
TEST (WideSum, AddsBeyond64Bits)
{
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> values;
        bool fits;
        const char* text;
    };
    // Fitting concerns the final total, not the steps: 2 * (2^63 - 1) - 2 * 2^63 + 5 leaves the
    // range and comes back to 3. The powers of ten guard the inner zeros: nine-digit chunks
    // printed without padding would turn 1000000000 into "10".
    const Case cases[] = {
        { "empty", {}, true, "0" },
        { "two minus ones", { -1, -1 }, true, "-2" },
        { "largest twice", { int64_max, int64_max }, false, "18446744073709551614" },
        { "lowest twice", { int64_min, int64_min }, false, "-18446744073709551616" },
        { "lowest and minus one", { int64_min, -1 }, false, "-9223372036854775809" },
        { "largest and one", { int64_max, 1 }, false, "9223372036854775808" },
        { "back into range", { int64_max, int64_max, int64_min, int64_min, 5 }, true, "3" },
        { "lowest", { int64_min }, true, "-9223372036854775808" },
        { "largest", { int64_max }, true, "9223372036854775807" },
        { "exactly 10^18", { 1000000000000000000 }, true, "1000000000000000000" },
        { "a billion", { 999999999, 1 }, true, "1000000000" },
        { "chunk with leading zeros", { int64_max, int64_max, int64_max, int64_max }, false, "36893488147419103228" },
    };
    for (const auto& c : cases)
    {
        velmora::WideSum sum;
        for (const auto v : c.values)
            sum.add (v);
        EXPECT_EQ (sum.fits_int64(), c.fits) << c.name;
        EXPECT_EQ (sum.to_text(), c.text) << c.name;
        if (c.fits)
        {
            EXPECT_EQ (std::to_string (sum.value()), c.text) << c.name;
        }
        else
        {
            try
            {
                (void) sum.value();
                ADD_FAILURE() << c.name << ": no exception";
            }
            catch (const std::range_error& e)
            {
                EXPECT_STREQ (e.what(), "The sum does not fit a 64-bit whole number.") << c.name;
            }
        }
    }
}

// The low 64 bits of these totals mislead: above is 2^64 - 2, whose low half reads as -2, and
// below is -2^63 - 1, whose low half reads as int64_max. A comparison that ignored the upper part
// would rank them wrongly.
TEST (WideSum, ComparesWithA64BitNumber)
{
    velmora::WideSum above;
    above.add (int64_max);
    above.add (int64_max);
    velmora::WideSum below;
    below.add (int64_min);
    below.add (-1);
    velmora::WideSum minus_two;
    minus_two.add (-1);
    minus_two.add (-1);

    struct Case
    {
        const char* name;
        const velmora::WideSum& sum;
        std::int64_t v;
        int expected;
    };
    const Case cases[] = {
        { "above range against largest", above, int64_max, 1 },
        { "above range against lowest", above, int64_min, 1 },
        { "below range against lowest", below, int64_min, -1 },
        { "below range against largest", below, int64_max, -1 },
        { "minus two against itself", minus_two, -2, 0 },
        { "minus two against minus one", minus_two, -1, -1 },
        { "minus two against minus three", minus_two, -3, 1 },
        { "minus two against largest", minus_two, int64_max, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.sum.compare (c.v), c.expected) << c.name;
}

// Up to 40 values stay within 40 * 2^63, below 2^69, so the 128-bit reference cannot overflow. A
// length of 0 covers the empty sum.
TEST (WideSum, MatchesA128BitSum)
{
    std::mt19937_64 random (0x5eed0204);
    std::uniform_int_distribution<int> length (0, 40);
    std::uniform_int_distribution<int> kind (0, 3);
    for (int round = 0; round < 5000; ++round)
    {
        velmora::WideSum sum;
        i128 reference = 0;
        const int n = length (random);
        for (int i = 0; i < n; ++i)
        {
            std::int64_t v = static_cast<std::int64_t> (random());
            const int k = kind (random);
            if (k == 1)
                v = v < 0 ? int64_min : int64_max;
            else if (k == 2)
                v = v % 1000;
            sum.add (v);
            reference += v;
        }
        const bool fits = reference >= int64_min && reference <= int64_max;
        ASSERT_EQ (sum.to_text(), i128_text (reference)) << "round " << round;
        ASSERT_EQ (sum.fits_int64(), fits) << "round " << round;

        const auto probe = static_cast<std::int64_t> (random());
        const int expected = reference < probe ? -1 : (reference > probe ? 1 : 0);
        ASSERT_EQ (sum.compare (probe), expected) << "round " << round;
        if (fits)
        {
            // A random probe almost never equals the total, so equality gets its own check; the
            // cast is exact because the total fits.
            ASSERT_EQ (sum.compare (static_cast<std::int64_t> (reference)), 0) << "round " << round;
        }
    }
}

//==============================================================================
TEST (HalfToFloat, ConvertsBinary16)
{
    struct Case
    {
        const char* name;
        std::uint16_t half;
        std::uint32_t float_bits;
    };
    // The 10 fraction bits of a half move up 13 places into the 23 of a float: 0x7C01 has payload
    // 1, which becomes 0x2000 in 0x7F802000. Half subnormals, fraction * 2^-24, are normal floats,
    // so they need a new exponent as well.
    const Case cases[] = {
        { "zero", 0x0000, 0x00000000 },
        { "minus zero", 0x8000, 0x80000000 },
        { "one", 0x3C00, 0x3F800000 },
        { "minus two", 0xC000, 0xC0000000 },
        { "smallest subnormal", 0x0001, std::bit_cast<std::uint32_t> (std::ldexp (1.0f, -24)) },
        { "largest subnormal", 0x03FF, std::bit_cast<std::uint32_t> (std::ldexp (1023.0f, -24)) },
        { "smallest normal", 0x0400, std::bit_cast<std::uint32_t> (std::ldexp (1.0f, -14)) },
        { "largest", 0x7BFF, std::bit_cast<std::uint32_t> (65504.0f) },
        { "a third", 0x3555, std::bit_cast<std::uint32_t> (0.333251953125f) },
        { "infinity", 0x7C00, 0x7F800000 },
        { "minus infinity", 0xFC00, 0xFF800000 },
        { "quiet NaN", 0x7E00, 0x7FC00000 },
        { "NaN payload in the top bits", 0x7C01, 0x7F802000 },
        { "negative NaN", 0xFE00, 0xFFC00000 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (std::bit_cast<std::uint32_t> (velmora::half_to_float (c.half)), c.float_bits) << c.name;
}

TEST (HalfToFloat, AgreesWithTheCompilersHalfTypeForEveryPattern)
{
#ifndef __FLT16_MAX__
    GTEST_SKIP() << "this compiler has no half type on this machine";
#else
    // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and never
    // end the loop.
    for (std::uint32_t pattern = 0; pattern <= 0xFFFF; ++pattern)
    {
        const auto half = static_cast<std::uint16_t> (pattern);
        const float expected = static_cast<float> (std::bit_cast<_Float16> (half));
        const float got = velmora::half_to_float (half);
        if (std::isnan (expected))
        {
            // The hardware conversion quiets a signalling NaN; ours keeps the payload as it is.
            ASSERT_TRUE (std::isnan (got)) << std::hex << pattern;
            // Setting the quiet bit on our result cancels that one difference, while sign and
            // payload must still match: for 0x7C01, 0x7F802000 becomes 0x7FC02000.
            ASSERT_EQ (std::bit_cast<std::uint32_t> (got) | 0x00400000u, std::bit_cast<std::uint32_t> (expected))
                << std::hex << pattern;
        }
        else
        {
            ASSERT_EQ (std::bit_cast<std::uint32_t> (got), std::bit_cast<std::uint32_t> (expected)) << std::hex << pattern;
        }
    }
#endif
}

//==============================================================================
TEST (MathWrappers, AreTheCLibraryFunctions)
{
    // No tolerance: each wrapper must return the very value of the std function, including NaN or
    // minus infinity instead of an exception.
    EXPECT_EQ (velmora::py_exp (1.0), std::exp (1.0));
    EXPECT_EQ (velmora::py_log (10.0), std::log (10.0));
    EXPECT_EQ (velmora::py_pow (2.0, 0.5), std::pow (2.0, 0.5));
    EXPECT_EQ (velmora::py_sqrt (2.0), std::sqrt (2.0));
    EXPECT_TRUE (std::isnan (velmora::py_sqrt (-1.0)));
    EXPECT_EQ (velmora::py_log (0.0), -inf);
}

} // namespace
