/*
 * Checks how floating-point analysis values become byte codes. Logits are mapped linearly from a
 * given range to 0 to 255, while onset envelopes are first divided by their own 99.9th percentile.
 * The percentile is therefore tested by itself, against hand-worked values and a full sort, before
 * the envelope tests build on it. Many comparisons are exact, so a change in the order of the
 * arithmetic can fail them by the last bit alone.
 */
#include "core/decoder/evidence_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

using Codes = std::vector<std::uint8_t>;

TEST (EvidenceCodes, QuantiseLogitsOverTheRange)
{
    struct Case
    {
        const char* name;
        float logit;
        double zLo, zHi;
        int code;
    };
    // Over [-8, 8] the code is (v + 8) x 255 / 16. Zero gives 127.5, a tie that goes to the even
    // 128, and 8.5 gives about 263, which is clipped to 255. NaN needs a rule of its own, because
    // converting it to an integer is undefined in C++.
    const Case cases[] = {
        { "zero is the even 128", 0.0f, -8.0, 8.0, 128 },
        { "low end", -8.0f, -8.0, 8.0, 0 },
        { "high end", 8.0f, -8.0, 8.0, 255 },
        { "above the range", 8.5f, -8.0, 8.0, 255 },
        { "far below", -100.0f, -8.0, 8.0, 0 },
        { "infinity", std::numeric_limits<float>::infinity(), -8.0, 8.0, 255 },
        { "one step up", -8.0f + 16.0f / 255.0f, -8.0, 8.0, 1 },
        // (v - zLo) x 255 / width: 0.5 x 255 / 1 = 127.5 rounds to the even 128, and
        // 1.5 x 255 / 3 = 127.5 too.
        { "tie on another range", 0.5f, 0.0, 1.0, 128 },
        { "tie on a wider range", 1.5f, 0.0, 3.0, 128 },
        { "NaN codes to zero", std::numeric_limits<float>::quiet_NaN(), -8.0, 8.0, 0 },
    };
    for (const auto& c : cases)
    {
        const std::vector<float> logits { c.logit };
        EXPECT_EQ (velmora::quantise_logits (logits, c.zLo, c.zHi), (Codes { static_cast<std::uint8_t> (c.code) })) << c.name;
    }

    // One code per value, in order.
    const std::vector<float> run { -8.0f, 0.0f, 8.5f, -100.0f };
    EXPECT_EQ (velmora::quantise_logits (run, -8.0, 8.0), (Codes { 0, 128, 255, 0 }));
    EXPECT_TRUE (velmora::quantise_logits ({}, -8.0, 8.0).empty());
}

TEST (EvidenceCodes, PercentileInterpolatesAtNinetyNinePointNine)
{
    EXPECT_EQ (velmora::percentile_999 ({}), 0.0);
    const std::vector<float> one { 3.5f };
    // With one value the position is 0.999 x 0 = 0 and there is no upper neighbour, so the value
    // itself comes back.
    EXPECT_EQ (velmora::percentile_999 (one), 3.5);
    // Two values: p = 0.999, so 0.999 of the way from the smaller to the larger.
    const std::vector<float> two { 2.0f, 0.0f };
    EXPECT_EQ (velmora::percentile_999 (two), (2.0 - 0.0) * 0.999 + 0.0);

    std::vector<float> ramp;
    for (int k = 999; k >= 0; --k) // the order does not matter
        ramp.push_back (static_cast<float> (k));
    // The position is 998.001, between the values 998 and 999, so the result is 1 x 0.001 + 998.
    // The exact check repeats this arithmetic; the one after it allows for rounding in the written
    // decimal.
    const double p = 0.999 * 999.0;
    EXPECT_EQ (velmora::percentile_999 (ramp), (999.0 - 998.0) * (p - 998.0) + 998.0);
    EXPECT_NEAR (velmora::percentile_999 (ramp), 998.001, 1e-9);
}

TEST (EvidenceCodes, PercentileIsThatOfTheWholeSortedList)
{
    // Few distinct values, so that ties sit at the percentile's place.
    std::mt19937 random (999);
    std::uniform_int_distribution<int> length (1, 5000);
    // Thirteen levels from 0 to 3 in steps of 0.25, which floats hold exactly, so the widening to
    // double below adds no error.
    std::uniform_int_distribution<int> level (0, 12);
    for (int trial = 0; trial < 200; ++trial)
    {
        std::vector<float> values (static_cast<std::size_t> (length (random)));
        for (auto& v : values)
            v = static_cast<float> (level (random)) * 0.25f;
        std::vector<double> sorted (values.begin(), values.end());
        std::sort (sorted.begin(), sorted.end());
        const std::size_t last = sorted.size() - 1;
        const double p = 0.999 * static_cast<double> (last);
        const auto i = static_cast<std::size_t> (std::floor (p));
        // The upper neighbour is clamped for a list of one, where i + 1 would lie past the end.
        // For 5000 values the position is 0.999 x 4999 = 4994.001, so the result lies a thousandth
        // of the way from index 4994 to 4995.
        const double expected = (sorted[std::min (i + 1, last)] - sorted[i]) * (p - std::floor (p)) + sorted[i];
        EXPECT_EQ (velmora::percentile_999 (values), expected) << "trial " << trial;
    }
}

TEST (EvidenceCodes, ScaleEnvelopeAgainstItsLoudLevel)
{
    struct Case
    {
        const char* name;
        std::vector<float> envelope;
        double scale;
        Codes codes;
    };
    // A scale that is not positive is reported as 0 with all codes 0, so silence never leads to a
    // division by zero. For -1 and 1 the scale is 2 x 0.999 - 1 = 0.998; the negative value is
    // clipped to 0 and the other to 255.
    const Case cases[] = {
        { "empty", {}, 0.0, {} },
        { "one positive value", { 0.75f }, 0.75, { 255 } },
        { "one zero", { 0.0f }, 0.0, { 0 } },
        { "all zero", { 0.0f, 0.0f, 0.0f }, 0.0, { 0, 0, 0 } },
        { "all negative", { -1.0f, -2.0f }, 0.0, { 0, 0 } },
        // s = 0.999 x 4 = 3.996; 2 / 3.996 x 255 = 127.6; 4 is above s and gets 255.
        { "two values", { 0.0f, 4.0f }, 3.996, { 0, 255 } },
        { "a negative value beside positive ones codes to 0", { -1.0f, 1.0f }, 0.998, { 0, 255 } },
    };
    for (const auto& c : cases)
    {
        const auto scaled = velmora::scale_envelope (c.envelope);
        EXPECT_NEAR (scaled.scale, c.scale, 1e-12) << c.name;
        EXPECT_EQ (scaled.codes, c.codes) << c.name;
    }

    std::vector<float> ramp;
    for (int k = 0; k < 1000; ++k)
        ramp.push_back (static_cast<float> (k));
    const auto scaled = velmora::scale_envelope (ramp);
    EXPECT_EQ (scaled.scale, velmora::percentile_999 (ramp));
    ASSERT_EQ (scaled.codes.size(), 1000u);
    // 999 lies above the scale of 998.001, so its ratio is capped at 1 before coding.
    EXPECT_EQ (scaled.codes[999], 255);
    EXPECT_EQ (scaled.codes[998], 255); // 998 / 998.001 x 255 = 254.9997
    EXPECT_EQ (scaled.codes[499], 127); // 499 / 998.001 x 255 = 127.4998
    EXPECT_EQ (scaled.codes[0], 0);
    // Brute force: every code as the formula gives it.
    for (std::size_t k = 0; k < ramp.size(); ++k)
        EXPECT_EQ (scaled.codes[k], static_cast<std::uint8_t> (std::nearbyint (std::min (ramp[k] / scaled.scale, 1.0) * 255.0)))
            << k;
}

} // namespace
