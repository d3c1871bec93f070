/*
 * Checks the steps that turn a curve of singing levels per frame into passages, levels per beat,
 * shares per section and one figure for how sure the result is. curve and beats_at build small
 * inputs whose frame numbers convert to seconds at 100 frames per second. The expected values are
 * compared exactly, so the cases sit right on the limits: one frame more or less changes the
 * outcome.
 */
#include "core/vocals/vocal_passages.h"

#include "core/beatmap/beat.h"
#include "core/beatmap/structure.h"
#include "tests/core/structure/detected_structure.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace
{

constexpr double fps = 100.0;

struct Stretch
{
    std::size_t from = 0; // first frame
    std::size_t to = 0;   // one past the last
    float level = 0.0f;
};

// Frames outside the stretches stay 0, and a later stretch overwrites an earlier one. Each stretch
// must end within frames, as the writes are not checked.
std::vector<float> curve (std::size_t frames, const std::vector<Stretch>& stretches)
{
    std::vector<float> values (frames, 0.0f);
    for (const Stretch& s : stretches)
        for (std::size_t k = s.from; k < s.to; ++k)
            values[k] = s.level;
    return values;
}

std::vector<velmora::Beat> beats_at (const std::vector<double>& times)
{
    std::vector<velmora::Beat> beats;
    for (const double t : times)
    {
        velmora::Beat beat;
        beat.t = t;
        beats.push_back (beat);
    }
    return beats;
}

TEST (VocalPassages, JoinKeepConfirmAndCutFollowTheRulesFrameByFrame)
{
    // Passages are written in frames; each is expected at frames / 100 seconds.
    struct Case
    {
        const char* name;
        std::vector<Stretch> stretches;
        double duration;
        std::vector<std::pair<double, double>> passages;
    };
    // A weak run is kept when it lies within 4 s of a kept one: 460 - 60 = 400 frames is near
    // enough, 461 - 60 is not. Nearness passes along a chain in both directions. In the first
    // chain the opening run ends 510 frames before the confirmed one, too far by itself, but the
    // run at 300 to 390 is 210 frames from either and links them.
    const Case cases[] = {
        { "a 0.4 s gap is bridged", { { 0, 60, 0.95f }, { 100, 160, 0.95f } }, 60.0, { { 0, 160 } } },
        { "a 0.5 s gap is not", { { 0, 60, 0.95f }, { 110, 170, 0.95f } }, 60.0, { { 0, 60 }, { 110, 170 } } },
        { "exactly 0.5 s is kept", { { 200, 250, 0.95f } }, 60.0, { { 200, 250 } } },
        { "0.49 s is dropped, very strong as it is", { { 200, 249, 1.0f } }, 60.0, {} },
        { "a frame just under 0.5 is not sung", { { 200, 300, 0.4999f } }, 60.0, {} },
        { "0.6 s at 0.95 is confirmed", { { 300, 360, 0.95f } }, 60.0, { { 300, 360 } } },
        { "0.9 s at 0.85 is not", { { 300, 390, 0.85f } }, 60.0, {} },
        { "1 s at 0.85 is", { { 300, 400, 0.85f } }, 60.0, { { 300, 400 } } },
        { "0.9 s at 0.85 exactly 4 s after a confirmed run", { { 0, 60, 0.95f }, { 460, 550, 0.85f } }, 60.0,
          { { 0, 60 }, { 460, 550 } } },
        { "0.9 s at 0.85 4.01 s after one", { { 0, 60, 0.95f }, { 461, 551, 0.85f } }, 60.0, { { 0, 60 } } },
        { "0.9 s at 0.85 4 s before a confirmed run", { { 0, 90, 0.85f }, { 490, 550, 0.95f } }, 60.0,
          { { 0, 90 }, { 490, 550 } } },
        { "a chain of weak runs before a confirmed one", { { 0, 90, 0.85f }, { 300, 390, 0.85f }, { 600, 660, 0.95f } }, 60.0,
          { { 0, 90 }, { 300, 390 }, { 600, 660 } } },
        { "a chain after one", { { 0, 60, 0.95f }, { 300, 390, 0.85f }, { 600, 690, 0.85f } }, 60.0,
          { { 0, 60 }, { 300, 390 }, { 600, 690 } } },
        { "cut at the duration", { { 0, 100, 0.95f } }, 0.7, { { 0, 70 } } },
        { "starting at the duration, dropped", { { 0, 100, 0.95f }, { 200, 260, 0.95f } }, 2.0, { { 0, 100 } } },
    };
    for (const Case& c : cases)
    {
        const auto found = velmora::find_vocal_passages (curve (800, c.stretches), fps, c.duration, velmora::VocalRules {});
        // A wrong count ends the test here, because the loop below indexes both lists with i.
        ASSERT_EQ (found.size(), c.passages.size()) << c.name;
        for (std::size_t i = 0; i < found.size(); ++i)
        {
            EXPECT_EQ (found[i].t0, std::min (c.duration, c.passages[i].first / fps)) << c.name << ", passage " << i;
            EXPECT_EQ (found[i].t1, std::min (c.duration, c.passages[i].second / fps)) << c.name << ", passage " << i;
        }
    }
}

TEST (SingingPerBeat, EachBeatAveragesItsFramesAndTheLastLooksOneBeatAhead)
{
    // Frame k holds k / 1000, so a mean over [a, b) is (a + b - 1) / 2000.
    std::vector<float> ramp (400);
    for (std::size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<float> (k) / 1000.0f;
    // Sums in frame order and in double, because the results are compared without a tolerance and
    // another order could differ in the last bits. b must be greater than a.
    const auto mean = [&ramp] (std::size_t a, std::size_t b) {
        double sum = 0.0;
        for (std::size_t k = a; k < b; ++k)
            sum += static_cast<double> (ramp[k]);
        return sum / static_cast<double> (b - a);
    };

    struct Case
    {
        const char* name;
        std::vector<double> beats;
        std::vector<double> levels;
    };
    // A beat covers the frames from its time up to the next beat. The last beat borrows the length
    // before it: 1.3 + 0.3 gives frames 130 to 159. Frames past the curve's 400 are left out of
    // the mean, so 3.8 averages only 380 to 399. At 0.071 the position is 7.1, and the first frame
    // at or after it is 8. In doubles 0.07 * 100 comes out slightly above 7, so plain rounding up
    // would wrongly give frame 8.
    const Case cases[] = {
        { "the last beat as long as the one before", { 0.0, 1.0, 1.3 }, { mean (0, 100), mean (100, 130), mean (130, 160) } },
        { "a lone beat looks 0.5 s ahead", { 1.0 }, { mean (100, 150) } },
        { "a beat past the curve gets 0", { 3.8, 4.5 }, { mean (380, 400), 0.0 } },
        { "a beat narrower than a frame takes its first frame", { 0.071, 0.074 }, { ramp[8], ramp[8] } },
        { "a time on a frame boundary starts at that frame", { 0.07, 0.08 }, { ramp[7], ramp[8] } },
    };
    for (const Case& c : cases)
        EXPECT_EQ (velmora::singing_per_beat (beats_at (c.beats), ramp, fps), c.levels) << c.name;

    EXPECT_EQ (velmora::singing_per_beat (beats_at ({ 0.0, 0.5 }), {}, fps), (std::vector<double> { 0.0, 0.0 })) << "an empty curve";
    EXPECT_EQ (velmora::singing_per_beat (beats_at ({ 0.0 }), std::vector<float> (100, 1.5f), fps), (std::vector<double> { 1.0 }))
        << "levels are limited to 1";
}

TEST (VocalParts, EachDetectedSectionGetsItsSungShare)
{
    const velmora::Structure structure = structure_test::structure_of ({ { -1.0 }, { 0.0 }, { 16.0 }, { 16.0 }, { 24.0 }, { 40.0 } });
    // 1 s sung of the 16 s section is 0.0625: three decimals round the half away from zero.
    const std::vector<velmora::VocalPassage> passages { { 3.0, 4.0, {} }, { 20.0, 30.0, {} } };
    const auto parts = velmora::vocal_parts (passages, structure, 32.0);
    ASSERT_EQ (parts.size(), 3u) << "none before 0, past the duration or on an earlier part's start";
    EXPECT_EQ (parts[0].t, 0.0);
    EXPECT_EQ (parts[0].sung, 0.063);
    // The passage from 20 to 30 covers 4 s between 16 and 24, but the part kept is the first of
    // the two at 16. That one has no length, so its share is 0 and not 0.5.
    EXPECT_EQ (parts[1].t, 16.0);
    EXPECT_EQ (parts[1].sung, 0.0) << "the section ends where the next one at the same start begins";
    EXPECT_EQ (parts[2].t, 24.0);
    EXPECT_EQ (parts[2].sung, 0.75) << "6 s of the 8 s up to the duration";
}

TEST (VocalsSure, TheShareOfVeryStrongSungFramesRoundsItsHalfAwayFromZero)
{
    // 500 of 1600 sung frames are very strong: 0.3125.
    const auto values = curve (2000, { { 0, 500, 0.95f }, { 500, 1600, 0.6f }, { 1600, 2000, 0.2f } });
    // The passage covers 1900 frames, but the 300 at 0.2 are not sung and stay out of the divisor:
    // 500 / 1600, not 500 / 1900.
    const std::vector<velmora::VocalPassage> passages { { 0.0, 19.0, {} } };
    EXPECT_EQ (velmora::vocals_sure (values, fps, passages, velmora::VocalRules {}), 0.313);
    // All 200 frames are at 0.2, so the divisor would be 0; the answer is 0.0 and not NaN.
    EXPECT_EQ (velmora::vocals_sure (values, fps, { { 17.0, 19.0, {} } }, velmora::VocalRules {}), 0.0) << "no frame sung";
    // Such a time fits no integer index, and converting it would be undefined behaviour, so the
    // range has to be limited while it is still a double.
    EXPECT_EQ (velmora::vocals_sure (values, fps, { { 1e300, 1e301, {} } }, velmora::VocalRules {}), 0.0) << "past the curve";
}

} // namespace
