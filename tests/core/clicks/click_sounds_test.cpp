#include "core/clicks/click_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace velmora
{
namespace
{

TEST (ClickSounds, HoldTheWholeSamplesOfTheirDuration)
{
    struct Case { const char* name; double rate_hz; std::size_t beat, hit, marker; };
    const Case cases[] = {
        { "48 kHz", 48000.0, 1200, 1440, 1920 },
        { "44.1 kHz", 44100.0, 1102, 1323, 1764 },
    };
    for (const auto& c : cases)
    {
        const auto sounds = make_click_sounds (c.rate_hz);
        EXPECT_EQ (sounds.beat.size(), c.beat) << c.name;
        EXPECT_EQ (sounds.accent.size(), c.beat) << c.name;
        EXPECT_EQ (sounds.hit.size(), c.hit) << c.name;
        EXPECT_EQ (sounds.marker.size(), c.marker) << c.name;
    }
    EXPECT_TRUE (make_chime_click (0.0).empty());
}

// The formulas written out again, sample by sample.
double sine (double hz, double t) { return std::sin (2.0 * std::numbers::pi * hz * t); }

double triangle (double phase)
{
    if (phase < 0.25)
        return 4.0 * phase;
    if (phase < 0.75)
        return 2.0 - 4.0 * phase;
    return 4.0 * phase - 4.0;
}

TEST (ClickSounds, FollowTheirFormulas)
{
    const double rate = 44100.0;
    struct Case { const char* name; std::vector<float> sound; std::function<double (double)> formula; };
    const Case cases[] = {
        { "beat", make_sine_click (1000.0, rate), [] (double t) { return 0.5 * sine (1000.0, t) * std::exp (-t / 0.005); } },
        { "accent", make_sine_click (2000.0, rate), [] (double t) { return 0.5 * sine (2000.0, t) * std::exp (-t / 0.005); } },
        { "hit", make_triangle_click (rate), [] (double t)
          { return 0.5 * triangle (std::fmod (3520.0 * t, 1.0)) * std::pow (0.002, t / 0.03); } },
        { "marker", make_chime_click (rate), [] (double t)
          { return 0.5 * (0.4 * sine (990.0, t) + 0.6 * sine (660.0, t)) * std::exp (-t / 0.01); } },
    };
    for (const auto& c : cases)
        for (std::size_t i = 0; i < c.sound.size(); ++i)
            ASSERT_NEAR (c.sound[i], c.formula (static_cast<double> (i) / rate), 1e-6) << c.name << " sample " << i;
}

TEST (ClickSounds, TheHitStartsAtZeroRisesAndDecaysToATinyFraction)
{
    const auto hit = make_triangle_click (48000.0);
    EXPECT_EQ (hit[0], 0.0f);
    EXPECT_GT (hit[1], 0.0f);
    // The last whole cycle's peak, at 0.0298 s, lies near 0.5 x 0.002.
    float tail = 0.0f;
    for (std::size_t i = hit.size() - 14; i < hit.size(); ++i)
        tail = std::max (tail, std::fabs (hit[i]));
    EXPECT_LT (tail, 0.0015f);
}

TEST (ClickSounds, AddClickMixesOnlyThePartInsideTheChunk)
{
    const std::vector<float> sound { 1.0f, 2.0f, 3.0f, 4.0f };
    struct Case { const char* name; std::int64_t start; std::vector<float> expected; };
    const Case cases[] = {
        { "began before", -2, { 2.5f, 3.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
        { "inside", 1, { 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 1.0f } },
        { "runs past the end", 4, { 1.0f, 1.0f, 1.0f, 1.0f, 1.5f, 2.0f } },
        { "over before", -4, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> left (8, 1.0f), right (8, 1.0f);
        float* channels[] = { left.data(), right.data() };
        add_click (sound, 0.5f, c.start, 6, channels, 2, 1);
        for (std::size_t j = 0; j < 6; ++j)
        {
            EXPECT_FLOAT_EQ (left[j + 1], c.expected[j]) << c.name << " sample " << j;
            EXPECT_FLOAT_EQ (right[j + 1], c.expected[j]) << c.name << " sample " << j;
        }
        EXPECT_EQ (left[0], 1.0f) << c.name;
        EXPECT_EQ (left[7], 1.0f) << c.name;
    }
}

} // namespace
} // namespace velmora
