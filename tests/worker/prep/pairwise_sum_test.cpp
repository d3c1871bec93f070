/*
 * Pins down the exact order in which pairwise_sum adds its values, not just the approximate total.
 * The expected sums are built here from left_to_right and eight_partials, the block offsets are
 * written out by hand, and EXPECT_EQ compares doubles exactly, so a change in rounding fails. The
 * input comes from order_sensitive, and one test checks that this input really tells the orders
 * apart. The others cover the stride and the sign of a zero result.
 */
#include "worker/prep/pairwise_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Values of many magnitudes and both signs, so that every change in the order of the
// additions changes the rounding of the result.
std::vector<double> order_sensitive (std::size_t n)
{
    std::vector<double> v (n);
    for (std::size_t i = 0; i < n; ++i)
    {
        // The fraction lies in [1, 2) and the exponent in -30..30. Since 37 and 61 share no
        // factor, 61 successive values use 61 different exponents, and neighbours differ widely: i
        // = 0 gives exponent -30, i = 1 gives 7.
        const double fraction = 1.0 + std::fmod (static_cast<double> (i) * 0.7548776662466927, 1.0);
        v[i] = std::ldexp (i % 3 == 0 ? -fraction : fraction, static_cast<int> ((i * 37) % 61) - 30);
    }
    return v;
}

double left_to_right (const std::vector<double>& v, std::size_t first, std::size_t count, double start)
{
    double sum = start;
    for (std::size_t i = first; i < first + count; ++i)
        sum += v[i];
    return sum;
}

/** The 8..128 rule written out: eight partial sums, combined in pairs, then the tail. */
double eight_partials (const std::vector<double>& v, std::size_t first, std::size_t n)
{
    double r[8];
    for (std::size_t j = 0; j < 8; ++j)
        r[j] = v[first + j];
    // At least eight values are needed, because r is filled without a check. With n = 9, whole is
    // 8, the loop adds nothing and the ninth value goes on last.
    const std::size_t whole = n - n % 8;
    for (std::size_t i = 8; i < whole; i += 8)
        for (std::size_t j = 0; j < 8; ++j)
            r[j] += v[first + i + j];
    return left_to_right (v, first + whole, n - whole, ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7])));
}

TEST (PairwiseSum, NoValuesGiveMinusZero)
{
    const double sum = velmora::pairwise_sum (nullptr, 0, 1);
    EXPECT_EQ (sum, 0.0);
    // -0.0 == 0.0 holds, so the sign bit needs its own check.
    EXPECT_TRUE (std::signbit (sum));
}

TEST (PairwiseSum, FollowsTheBlockingOfTheReferenceSum)
{
    struct Case
    {
        const char* name;
        std::size_t n;
        double (*expected) (const std::vector<double>&);
    };
    // Above 128 values the left half is rounded down to a multiple of 8: 300 / 2 = 150 becomes
    // 144, leaving 156. For 600 it is 296 and 304, which split again into 144 + 152 and 152 + 152.
    const Case cases[] = {
        { "1 value", 1, [] (const std::vector<double>& v) { return left_to_right (v, 0, 1, -0.0); } },
        { "7 values, left to right", 7, [] (const std::vector<double>& v) { return left_to_right (v, 0, 7, -0.0); } },
        { "8 values", 8, [] (const std::vector<double>& v) { return eight_partials (v, 0, 8); } },
        { "9 values, partial sums and the ninth", 9, [] (const std::vector<double>& v) { return eight_partials (v, 0, 9); } },
        { "128 values", 128, [] (const std::vector<double>& v) { return eight_partials (v, 0, 128); } },
        { "129 values, 64 and 65", 129,
          [] (const std::vector<double>& v) { return eight_partials (v, 0, 64) + eight_partials (v, 64, 65); } },
        { "300 values, 144 and 156", 300,
          [] (const std::vector<double>& v) { return eight_partials (v, 0, 144) + eight_partials (v, 144, 156); } },
        { "600 values, split twice", 600,
          [] (const std::vector<double>& v) {
              return (eight_partials (v, 0, 144) + eight_partials (v, 144, 152))
                     + (eight_partials (v, 296, 152) + eight_partials (v, 448, 152));
          } },
    };
    for (const auto& c : cases)
    {
        const std::vector<double> v = order_sensitive (c.n);
        EXPECT_EQ (velmora::pairwise_sum (v.data(), v.size(), 1), c.expected (v)) << c.name;
    }
}

TEST (PairwiseSum, TheTestValuesTellTheOrdersApart)
{
    const std::vector<double> v = order_sensitive (129);
    EXPECT_NE (left_to_right (v, 0, 129, -0.0), eight_partials (v, 0, 129));
    EXPECT_NE (eight_partials (v, 0, 129), eight_partials (v, 0, 64) + eight_partials (v, 64, 65));
}

TEST (PairwiseSum, StrideTakesEveryNthValue)
{
    for (const std::size_t n : { std::size_t { 5 }, std::size_t { 20 }, std::size_t { 200 } })
    {
        const std::vector<double> picked = order_sensitive (n);
        // The gaps hold 1.0e300, so one wrongly read value would swamp the sum. The three lengths
        // reach the plain loop, the eight partial sums and the splitting.
        std::vector<double> spread (n * 3, 1.0e300);
        for (std::size_t i = 0; i < n; ++i)
            spread[i * 3] = picked[i];
        EXPECT_EQ (velmora::pairwise_sum (spread.data(), n, 3), velmora::pairwise_sum (picked.data(), n, 1)) << n;
    }
}

TEST (PairwiseSum, FewValuesStartFromMinusZero)
{
    const double zeros[] = { -0.0, -0.0, -0.0 };
    EXPECT_TRUE (std::signbit (velmora::pairwise_sum (zeros, 3, 1)));
    // Adding 0.0 to -0.0 gives 0.0, so the negative sign survives only when the start and the
    // values are all -0.0.
    const double mixed[] = { -0.0, 0.0 };
    EXPECT_FALSE (std::signbit (velmora::pairwise_sum (mixed, 2, 1)));
}

} // namespace
