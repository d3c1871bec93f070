/*
 * Checks how peaks are chosen from an envelope, first rule by rule and then together. A frame has
 * to be a local maximum, reach a share of the moving maximum around it and stand clear of the
 * local mean; its strength is its value over a reference level, capped at 1. The helpers for
 * maxima, reference level and moving maximum are tested alone, so the tests of the full selection
 * can use envelopes built to make one rule decide. Frames and strengths are parallel lists
 * throughout.
 */
#include "worker/features/peak_picking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Turns flags into ascending indices, so the expected values can be written as short lists and a
// failure prints positions.
std::vector<std::size_t> marked (const std::vector<bool>& flags)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            out.push_back (i);
    return out;
}

TEST (LocalMaxima, StrictlyAboveThePastAndAtLeastTheFuture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<double> e;
        std::size_t w;
        std::vector<std::size_t> maxima;
    };
    // The uneven comparison picks exactly one frame of a plateau, its first: in { 0, 2, 2, 0 }
    // index 2 fails because index 1 is not smaller. In the half-width cases the peaks are 3 frames
    // apart, so 3 hides the lower one and 2 keeps both. Comparisons with NaN are false, so a NaN
    // can neither win nor be beaten.
    const Case cases[] = {
        { "single peak", { 0, 1, 3, 1, 0 }, 1, { 2 } },
        { "first of two equal values", { 0, 2, 2, 0 }, 1, { 1 } },
        { "plateau of three", { 0, 2, 2, 2, 0 }, 2, { 1 } },
        { "nothing positive", { 0, -1, -0.5, 0 }, 1, {} },
        { "edges count", { 5, 1, 1, 4 }, 2, { 0, 3 } },
        { "wide half-width hides the smaller", { 0, 3, 0, 0, 2, 0 }, 3, { 1 } },
        { "narrow half-width keeps both", { 0, 3, 0, 0, 2, 0 }, 2, { 1, 4 } },
        { "NaN is never marked", { 0, nan, 0 }, 1, {} },
        { "a NaN neighbour blocks", { 0, 1, nan, 0 }, 1, {} },
        { "empty", {}, 3, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (marked (velmora::local_maxima (c.e, c.w)), c.maxima) << c.name;
}

TEST (ReferenceLevel, RankFollowsTheShareOfStrongPeaks)
{
    const velmora::LaneParams params;
    // Builds a list whose largest value is 100, with strong values in steps of 0.1 and weak ones
    // at 1, far below the quarter that counts as strong.
    const auto descending = [] (std::size_t strong, std::size_t weak) {
        std::vector<double> v;
        for (std::size_t i = 0; i < strong; ++i)
            v.push_back (100.0 - static_cast<double> (i) * 0.1); // all above a quarter of 100
        for (std::size_t i = 0; i < weak; ++i)
            v.push_back (1.0);
        return v;
    };
    struct Case
    {
        const char* name;
        std::vector<double> values;
        double level;
    };
    // The ranks fit a tenth of the strong values, rounded up and at most 15: 11 gives the second,
    // 25 the third, and 500 the fifteenth instead of the fiftieth. In the last case all eleven
    // values reach a quarter of 4, so the second largest, 1, is the level; without the values
    // equal to the floor it would be 4.
    const Case cases[] = {
        { "none", {}, 0.0 },
        { "one", { 7.0 }, 7.0 },
        { "10 strong give the largest", descending (10, 0), 100.0 },
        { "11 strong give the second", descending (11, 0), 99.9 },
        { "25 strong give the third", descending (25, 0), 99.8 },
        { "500 strong give the fifteenth", descending (500, 0), 100.0 - 14 * 0.1 },
        { "weak values do not count", descending (10, 300), 100.0 },
        { "the floor itself counts", { 4.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 }, 1.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::reference_level (c.values, params), c.level) << c.name;
}

TEST (MovingMax, CutWindowsAreRaisedToZero)
{
    struct Case
    {
        const char* name;
        std::vector<double> e;
        std::size_t a;
        std::vector<double> out;
    };
    // A window that runs past either end behaves as if it held a zero there: -5 at the edge
    // becomes 0, while the inner windows keep -3. With half-width 0 no window is cut, so -1 stays.
    const Case cases[] = {
        { "ordinary", { 1, 3, 2, 0, 0, 5 }, 1, { 3, 3, 3, 2, 5, 5 } },
        { "negative inside stays", { -5, -4, -3, -4, -5 }, 1, { 0, -3, -3, -3, 0 } },
        { "whole envelope in every window", { -2, -1 }, 3, { 0, 0 } },
        { "zero half-width", { 2, -1, 4 }, 0, { 2, -1, 4 } },
        { "empty", {}, 5, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::moving_max (c.e, c.a), c.out) << c.name;
}

TEST (MovingMax, AgreesWithAPlainScan)
{
    std::vector<double> e (500);
    // The offset pushes many values below 0, so the rule for cut windows affects the result.
    for (std::size_t i = 0; i < e.size(); ++i)
        e[i] = std::sin (static_cast<double> (i) * 0.37) * std::cos (static_cast<double> (i) * 0.011) - 0.2;
    // 689 is longer than the envelope of 500, so every window is cut at both ends; 172 frames are
    // about 2 seconds at 86.1328125 frames a second.
    for (const std::size_t a : { 1u, 13u, 172u, 689u })
    {
        const std::vector<double> fast = velmora::moving_max (e, a);
        for (std::size_t i = 0; i < e.size(); ++i)
        {
            // Compared before subtracting, because i - a would wrap around for the first frames.
            const std::size_t lo = i >= a ? i - a : 0;
            const std::size_t hi = std::min (e.size() - 1, i + a);
            double best = e[lo];
            for (std::size_t j = lo; j <= hi; ++j)
                best = std::max (best, e[j]);
            if ((i < a || i + a > e.size() - 1) && best < 0.0)
                best = 0.0;
            // A maximum only selects one of its inputs and never rounds, so the fast and the plain
            // result have to be equal.
            ASSERT_EQ (fast[i], best) << "a " << a << ", frame " << i;
        }
    }
}

TEST (PickPeaks, NoPositiveValuesGiveNoPeaks)
{
    const velmora::LaneParams params;
    // An empty, a zero and a negative envelope all end in an empty result; none of them offers a
    // positive value to serve as reference.
    EXPECT_TRUE (velmora::pick_peaks ({}, 86.1328125, params, 0.5, 0.04).frames.empty());
    EXPECT_TRUE (velmora::pick_peaks (std::vector<double> (100, 0.0), 86.1328125, params, 0.5, 0.04).frames.empty());
    EXPECT_TRUE (velmora::pick_peaks (std::vector<double> (100, -1.0), 86.1328125, params, 0.5, 0.04).frames.empty());
}

TEST (PickPeaks, StrengthIsTheValueOverTheReferenceCappedAt1)
{
    const velmora::LaneParams params;
    // Peaks every 20 frames on a zero floor: 10 of them, so the reference is the largest.
    std::vector<double> e (220, 0.0);
    // The largest value, 8, occurs several times, and all peaks lie close enough that each one's
    // 2-second window contains an 8.
    const double heights[] = { 4.0, 8.0, 6.0, 8.0, 2.0, 7.0, 8.0, 5.0, 3.0, 8.0 };
    for (std::size_t p = 0; p < 10; ++p)
        e[10 + 20 * p] = heights[p];

    const velmora::Peaks peaks = velmora::pick_peaks (e, 86.1328125, params, 0.1, 0.04);
    ASSERT_EQ (peaks.frames.size(), 10u);
    for (std::size_t p = 0; p < 10; ++p)
    {
        EXPECT_EQ (peaks.frames[p], 10 + 20 * p) << p;
        EXPECT_EQ (peaks.strengths[p], heights[p] / 8.0) << p;
    }
    EXPECT_EQ (peaks.strengths[1], 1.0);

    // Against the moving maximum: with threshold 0.5 the peaks below half of the largest
    // within 2 seconds (172 frames) are dropped.
    const velmora::Peaks loud = velmora::pick_peaks (e, 86.1328125, params, 0.5, 0.04);
    // Half of 8 is 4: the peaks of 2 at frame 90 and 3 at frame 170 go, while the 4 at frame 10
    // meets the limit exactly and stays.
    const std::vector<std::uint64_t> expected = { 10, 30, 50, 70, 110, 130, 150, 190 };
    EXPECT_EQ (loud.frames, expected);
}

TEST (PickPeaks, ALocalMeanAboveTheRelativeFactorIsNeeded)
{
    const velmora::LaneParams params;
    // A broad hump: its top is a local maximum, but its value is not 1.5 times the mean of
    // the 17 frames before and 9 after it.
    std::vector<double> e (200, 0.0);
    // The top is 1.05 at frame 100, and the mean around it about 1.043, so it would need about
    // 1.56.
    for (std::size_t i = 50; i < 150; ++i)
        e[i] = 1.0 + 0.001 * (50.0 - std::abs (static_cast<double> (i) - 100.0));
    EXPECT_TRUE (velmora::pick_peaks (e, 86.1328125, params, 0.1, 0.04).frames.empty());
    // A single raised frame moves the mean only to about 1.115; 1.5 times that is 1.67, well below
    // 3.
    e[100] = 3.0;
    EXPECT_EQ (velmora::pick_peaks (e, 86.1328125, params, 0.1, 0.04).frames, (std::vector<std::uint64_t> { 100 }));
}

TEST (PickPeaks, TheLocalMeanSpans17FramesBeforeAnd9After)
{
    // At 86.1328125 frames a second the mean runs from frame i - 17 to i + 9. The peak at 100
    // passes against that mean with little room: one frame fewer (a zero) raises the mean past
    // it, one frame more takes in a 30.
    const velmora::LaneParams params;
    // The mean for frame 100 covers frames 83 to 109, 27 in all, with the sum 16.8 + 2 + 16.8 =
    // 35.6. Times 1.5 that requires 1.978, just under 2. Over 26 frames it would be 2.054, and
    // with a 30 included about 3.5.
    std::vector<double> e (220, 0.0);
    e[82] = 30.0;
    e[84] = 16.8;
    e[100] = 2.0;
    e[108] = 16.8;
    e[110] = 30.0;
    // The threshold is as low as 0.05 because the moving maximum at frame 100 is 30: 1.5 is passed
    // by a value of 2, but 0.1 would require 3. The two 16.8 frames each stand two frames from a
    // 30 and are not peaks.
    EXPECT_EQ (velmora::pick_peaks (e, 86.1328125, params, 0.05, 0.04).frames,
               (std::vector<std::uint64_t> { 82, 100, 110 }));
}

TEST (KeepPeaks, KeepsTheFlaggedOnesInOrder)
{
    velmora::Peaks peaks;
    peaks.frames = { 3, 9, 20, 31 };
    peaks.strengths = { 0.1, 0.2, 0.3, 0.4 };
    // The flags are matched by position, and a strength has to leave or stay together with its
    // frame.
    const velmora::Peaks kept = velmora::keep_peaks (peaks, { true, false, false, true });
    EXPECT_EQ (kept.frames, (std::vector<std::uint64_t> { 3, 31 }));
    EXPECT_EQ (kept.strengths, (std::vector<double> { 0.1, 0.4 }));
}

TEST (Max3, LooksOneFrameEachWay)
{
    const std::vector<double> e = { 1, 5, 2, 0, 7 };
    // At either end the missing neighbour is left out, so a single value is its own maximum.
    EXPECT_EQ (velmora::max3 (e, 0), 5.0);
    EXPECT_EQ (velmora::max3 (e, 2), 5.0);
    EXPECT_EQ (velmora::max3 (e, 3), 7.0);
    EXPECT_EQ (velmora::max3 (e, 4), 7.0);
    EXPECT_EQ (velmora::max3 (std::vector<double> { 3 }, 0), 3.0);
}

} // namespace
