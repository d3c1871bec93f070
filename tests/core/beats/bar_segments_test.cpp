/*
 * Checks the path from per-frame codes to the input of bar tracking. downbeat_scores gives each
 * beat time a pair of scores and an evidence flag, and make_bar_segments then slices times and
 * scores at the given start indices, adding accents and onset profiles only when their weights are
 * non-zero. zscores is tested alone because the expected accents are standard scores. Helper
 * scores and codes encode their own index, so a wrong slice or frame shows up in the value.
 */
#include "beats_test_support.h"

#include "core/beats/bar_segments.h"
#include "core/beats/downbeat_scores.h"
#include "core/decoder/onset_codes.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/params_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace velmora
{
namespace
{
using beats_test::builtin_params;

//==============================================================================
TEST (DownbeatScores, ComeFromTheCodesNearTheNearestPeakOrThePrior)
{
    const auto& params = builtin_params();
    ASSERT_EQ (params.rho, 0.27);
    std::vector<std::uint8_t> downbeat (100, 10);
    downbeat[47] = 90;  // within three frames of the peak at frame 50
    downbeat[53] = 120;
    downbeat[54] = 250; // beyond them
    downbeat[4] = 60;
    downbeat[5] = 240;
    const std::vector<BeatPeak> peaks { { 1, 100, 0.02 }, { 50, 200, 1.0 } };

    struct Case { const char* name; double x; std::int64_t ld1; std::int64_t ld0; std::uint8_t evidence; };
    // The window is seven frames wide, so the peak at frame 50 reads 47 to 53 and scores code 120,
    // not the 250 at frame 54. At frame 1 it is clipped to 0 to 4 and gives 60. The prior pair
    // follows from rho: ln 0.27 and ln 0.73, times 65536 and rounded, are -85808 and -20625.
    const Case cases[] = {
        { "0.06 s from a peak", 1.06, params.LD1[120], params.LD0[120], 1 },
        { "0.06 s before a peak", 0.94, params.LD1[120], params.LD0[120], 1 },
        { "0.08 s from every peak", 1.08, -85808, -20625, 0 },
        { "a peak at frame 1 looks at frames 0 to 4", 0.03, params.LD1[60], params.LD0[60], 1 },
        { "halfway takes the earlier peak", 0.51, -85808, -20625, 0 },
    };
    for (const auto& c : cases)
    {
        const auto scores = downbeat_scores (std::vector<double> { c.x }, peaks, downbeat, params);
        ASSERT_EQ (scores.LD1.size(), 1u) << c.name;
        EXPECT_EQ (scores.LD1[0], c.ld1) << c.name;
        EXPECT_EQ (scores.LD0[0], c.ld0) << c.name;
        EXPECT_EQ (scores.evidence[0], c.evidence) << c.name;
    }

    const auto none = downbeat_scores (std::vector<double> { 1.0, 2.0 }, {}, downbeat, params);
    EXPECT_EQ (none.LD1, (std::vector<std::int64_t> { -85808, -85808 })) << "no peaks";
    const auto no_codes = downbeat_scores (std::vector<double> { 1.0 }, peaks, {}, params);
    EXPECT_EQ (no_codes.LD1, (std::vector<std::int64_t> { params.LD1[0] })) << "an empty window scores code 0";
}

TEST (DownbeatScores, NeedTheDownbeatTables)
{
    // Peaks and codes are empty here, so the error must come from the table check itself and not
    // from a lookup. Catching by hand lets the test compare the whole message.
    const auto stage_a = DecoderParams::builtin ("stage-a-2");
    try
    {
        (void) downbeat_scores (std::vector<double> { 1.0 }, {}, {}, stage_a);
        ADD_FAILURE() << "no error";
    }
    catch (const ParamsError& e)
    {
        EXPECT_STREQ (e.what(), "DecoderParams 'stage-a-2': the table LD1 has 0 entries, not 256, so it cannot score downbeats.");
    }
}

//==============================================================================
TEST (ZScores, AreStandardScores)
{
    struct Case { const char* name; std::vector<std::int64_t> values; std::vector<double> scores; };
    // The divisor is the population deviation: 1, 2, 3, 4 has mean 2.5 and variance 5 / 4 = 1.25.
    // A zero deviation, from one value or equal values, gives zeros instead of a division by zero.
    const Case cases[] = {
        { "none", {}, {} },
        { "one value", { 7 }, { 0.0 } },
        { "all equal", { 5, 5, 5 }, { 0.0, 0.0, 0.0 } },
        { "two values", { 0, 2 }, { -1.0, 1.0 } },
        { "four values", { 1, 2, 3, 4 }, { -1.5 / std::sqrt (1.25), -0.5 / std::sqrt (1.25), 0.5 / std::sqrt (1.25), 1.5 / std::sqrt (1.25) } },
    };
    for (const auto& c : cases)
    {
        const auto scores = zscores (c.values);
        ASSERT_EQ (scores.size(), c.scores.size()) << c.name;
        for (std::size_t i = 0; i < scores.size(); ++i)
            EXPECT_DOUBLE_EQ (scores[i], c.scores[i]) << c.name;
    }
}

//==============================================================================
DownbeatScores numbered_scores (std::size_t n)
{
    // Beat i carries i, -i and i % 2, so a segment's contents reveal which beats it was cut from.
    DownbeatScores s;
    for (std::size_t i = 0; i < n; ++i)
    {
        s.LD1.push_back (static_cast<std::int64_t> (i));
        s.LD0.push_back (-static_cast<std::int64_t> (i));
        s.evidence.push_back (static_cast<std::uint8_t> (i % 2));
    }
    return s;
}

TEST (BarSegments, CutTheBeatsAtEverySegmentStart)
{
    const auto& params = builtin_params();
    ASSERT_EQ (params.alpha, 0.0);
    ASSERT_EQ (params.beta, 0.0);
    const std::vector<double> times { 0.0, 0.5, 1.0, 1.5, 2.0 };
    const auto scores = numbered_scores (times.size());
    std::vector<std::uint8_t> codes (2000, 50);
    const OnsetCodes view { codes.data(), 2000, 64, 22050 };

    // Both views are supplied, so the empty accents and profiles below can only come from the zero
    // weights.
    const auto one = make_bar_segments (times, std::vector<std::int64_t> { 0 }, scores, params, &view, &view);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0].first, 0);
    EXPECT_EQ (one[0].times, times);
    EXPECT_TRUE (one[0].accents.empty()) << "alpha 0";
    EXPECT_TRUE (one[0].onset_profiles.empty()) << "beta 0";
    EXPECT_TRUE (one[0].bridged.empty());

    // Starts 0, 2 and 3 over five beats give the half-open ranges 0 to 2, 2 to 3 and 3 to 5; the
    // last one runs to the end of the beats.
    const auto three = make_bar_segments (times, std::vector<std::int64_t> { 0, 2, 3 }, scores, params, nullptr, nullptr);
    ASSERT_EQ (three.size(), 3u);
    EXPECT_EQ (three[1].first, 2);
    EXPECT_EQ (three[1].times, (std::vector<double> { 1.0 }));
    EXPECT_EQ (three[2].LD1, (std::vector<std::int64_t> { 3, 4 }));
    EXPECT_EQ (three[2].LD0, (std::vector<std::int64_t> { -3, -4 }));
    EXPECT_EQ (three[2].evidence, (std::vector<std::uint8_t> { 1, 0 }));

    EXPECT_TRUE (make_bar_segments ({}, {}, DownbeatScores {}, params, nullptr, nullptr).empty());
}

TEST (BarSegments, CarryAccentsAndOnsetProfilesWhenWeighted)
{
    auto params = builtin_params();
    params.alpha = 1.0;
    params.beta = 1.0;
    // 100 frames a second; the low band peaks near the first beat, the full band counts frames.
    std::vector<std::uint8_t> low (400, 0);
    low[102] = 40;
    low[103] = 10; // beyond snap_win of the beat at 1.0
    std::vector<std::uint8_t> full (400, 0);
    for (std::size_t k = 0; k < full.size(); ++k)
        full[k] = static_cast<std::uint8_t> (k % 256);
    const OnsetCodes low_view { low.data(), 400, 1, 100 };
    const OnsetCodes full_view { full.data(), 400, 1, 100 };

    const std::vector<double> times { 1.0, 1.6, 3.0 };
    const auto segments = make_bar_segments (times, std::vector<std::int64_t> { 0, 2 }, numbered_scores (3), params,
                                             &low_view, &full_view);
    ASSERT_EQ (segments.size(), 2u);
    // Accents are standardised within each segment. The beats at 1.0 and 1.6 differ, and two
    // different values become 1 and -1; the lone beat at 3.0 has no spread and gets 0.
    // Standardising the three beats together would give other numbers.
    EXPECT_EQ (segments[0].accents, (std::vector<double> { 1.0, -1.0 }));
    EXPECT_EQ (segments[1].accents, (std::vector<double> { 0.0 }));

    ASSERT_EQ (segments[0].onset_profiles.size(), 2u);
    // A profile samples twelve points, starting on the beat and spaced a twelfth of the interval
    // apart. For the beat at 1.0 the step is 0.05 s, so the frames run 100, 105 and so on up to
    // 155, and below 256 the code equals the frame.
    std::vector<std::int32_t> first;
    for (int k = 0; k < 12; ++k)
        first.push_back (static_cast<std::int32_t> (py_round (100.0 * ((k * 0.6000000000000001) / 12.0 + 1.0) / 1.0)));
    EXPECT_EQ (segments[0].onset_profiles[0], first) << "an interval to the next beat";
    EXPECT_EQ (segments[0].onset_profiles[1][0], 160);
    // The next beat, at 3.0, belongs to another segment, so the 0.6 s before this beat is reused
    // and the last sample falls near frame 215. The 1.4 s across the cut plays no part.
    EXPECT_EQ (segments[0].onset_profiles[1][11], static_cast<std::int32_t> (py_round (100.0 * ((11 * (1.6 - 1.0)) / 12.0 + 1.6))))
        << "the last beat takes the interval before it";
    // With no interval to borrow, the twelve samples stay on frame 300, whose code is 44.
    EXPECT_EQ (segments[1].onset_profiles[0], std::vector<std::int32_t> (12, 300 % 256)) << "a one-beat segment";
}

TEST (BarSegments, OnsetProfileFramesStayInsideTheView)
{
    auto params = builtin_params();
    params.beta = 1.0;
    std::vector<std::uint8_t> full { 11, 22, 33, 44 };
    const OnsetCodes view { full.data(), 4, 1, 100 };
    // At 100 frames a second these beats fall on frames -100 and 200 of a four-frame view, so
    // reads are clamped to frames 0 and 3.
    const auto segments = make_bar_segments (std::vector<double> { -1.0, 2.0 }, std::vector<std::int64_t> { 0, 1 },
                                             numbered_scores (2), params, nullptr, &view);
    EXPECT_EQ (segments[0].onset_profiles[0], std::vector<std::int32_t> (12, 11)) << "before the first frame";
    EXPECT_EQ (segments[1].onset_profiles[0], std::vector<std::int32_t> (12, 44)) << "after the last frame";

    const OnsetCodes empty {};
    const auto none = make_bar_segments (std::vector<double> { 1.0 }, std::vector<std::int64_t> { 0 }, numbered_scores (1),
                                         params, nullptr, &empty);
    EXPECT_EQ (none[0].onset_profiles[0], std::vector<std::int32_t> (12, 0)) << "a view without frames";
}

} // namespace
} // namespace velmora
