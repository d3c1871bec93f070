/*
 * Checks how a map's rhythm and a song's measured sound become rows of numbers that can be
 * compared. Rhythm rows pass through three steps that are also tested alone: envelope bytes are
 * pooled by fours, smoothed with a Gaussian, and normalised to mean 0 and deviation 1. Hits of
 * each lane are placed on the same frames and weighted lower. Sound rows are one normalised row
 * per band. Input that cannot give rows is refused with a SimilarError whose sentence is compared
 * word for word.
 */
#include "core/similar/feature_rows.h"
#include "core/similar/similar_features.h"
#include "similar_test_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace
{

using similar_test::envelope_map;

// The seed is fixed, so a failure can be repeated. The tests work out what they expect from these
// same bytes and do not depend on their values.
std::vector<std::uint8_t> random_bytes (std::size_t count, unsigned seed)
{
    std::mt19937 random (seed);
    // Drawn as int and narrowed afterwards, because the standard does not allow byte-sized types
    // for this distribution.
    std::uniform_int_distribution<int> byte (0, 255);
    std::vector<std::uint8_t> bytes (count);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t> (byte (random));
    return bytes;
}

// The rows lie one after another in a single vector, each as long as the frame count: with 100
// frames, row 2 starts at index 200.
std::vector<double> row_of (const velmora::SimilarFeatures& features, std::size_t r)
{
    const auto begin = features.values.begin() + static_cast<std::ptrdiff_t> (r * features.frames);
    return { begin, begin + static_cast<std::ptrdiff_t> (features.frames) };
}

velmora::LaneHits lane (const char* name, std::vector<double> t, std::vector<double> strength)
{
    // Taken before the call because t is moved from there, and the order in which arguments are
    // evaluated is not fixed.
    const std::size_t n = t.size();
    return hit_test::lane (name, std::move (t), std::move (strength), std::vector<double> (n, 0.5));
}

//==============================================================================
// Rhythm rows

TEST (RhythmFeatures, RowsFollowTheLanesTheMapHas)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> lanes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        { "no lanes", {}, { "onset", "onset low" } },
        { "four lanes in document order bass first", { "bass", "hihat", "snare", "kick" },
          { "onset", "onset low", "kick", "snare", "hihat", "bass" } },
        { "no snare", { "kick", "hihat", "bass" }, { "onset", "onset low", "kick", "hihat", "bass" } },
        { "the full-mix lane gives no row", { "all", "kick" }, { "onset", "onset low", "kick" } },
    };
    // The two onset rows come first whatever the lanes are. Lane rows then follow a fixed order,
    // kick, snare, hihat, bass, and not the order in the map; a lane that is absent leaves no gap.
    for (const auto& c : cases)
    {
        std::vector<velmora::LaneHits> lanes;
        for (const char* name : c.lanes)
            lanes.push_back (lane (name, { 1.0, 2.5 }, { 0.8, 0.4 }));
        const auto features = velmora::rhythm_features (envelope_map (random_bytes (400, 1), random_bytes (400, 2), lanes));
        EXPECT_EQ (features.names, c.rows) << c.name;
        EXPECT_EQ (features.mode, velmora::SimilarMode::rhythm) << c.name;
        EXPECT_TRUE (features.centre_rows) << c.name;
        EXPECT_EQ (features.rate, 12.5) << c.name;
        // Four envelope frames make one feature frame, so 400 bytes give 100 frames.
        EXPECT_EQ (features.frames, 100u) << c.name;
        EXPECT_EQ (features.values.size(), c.rows.size() * 100) << c.name;
    }
}

TEST (RhythmFeatures, EnvelopeRowsAreSmoothedNormalisedAndLanesWeighted)
{
    const auto full = random_bytes (397, 3);
    const auto low = random_bytes (397, 4);
    const auto features = velmora::rhythm_features (envelope_map (full, low, { lane ("kick", { 0.0, 4.0, 7.9 }, { 1.0, 0.5, 0.25 }) }));
    ASSERT_EQ (features.frames, 100u); // 397 envelope frames, rounded up to whole fours

    // The onset row worked out independently: the loudest of each four bytes, a 13-tap Gaussian
    // that falls off at the ends, then mean 0 and deviation 1.
    std::vector<double> expected (100, 0.0);
    // Frame 99 gets a single byte, number 396, since 397 is not a multiple of four. Dividing by
    // 255 brings the bytes to the range 0 to 1.
    for (std::size_t i = 0; i < full.size(); ++i)
        expected[i / 4] = std::max (expected[i / 4], full[i] / 255.0);
    std::vector<double> smoothed (100, 0.0);
    double weight_sum = 0.0;
    // The divisor 8 is twice the square of a sigma of 2, and the 13 taps reach three sigmas to
    // each side.
    for (int i = -6; i <= 6; ++i)
        weight_sum += std::exp (-i * i / 8.0);
    // Taps outside the row are skipped, but the sum is still divided by the full weight. That is
    // what makes the ends fall off; dividing by the weights actually used would give other values
    // there.
    for (int j = 0; j < 100; ++j)
        for (int i = -6; i <= 6; ++i)
            if (j + i >= 0 && j + i < 100)
                smoothed[static_cast<std::size_t> (j)] += std::exp (-i * i / 8.0) / weight_sum * expected[static_cast<std::size_t> (j + i)];
    double mean = 0.0;
    for (const double v : smoothed)
        mean += v / 100.0;
    // Population variance, divided by the count and not by the count less one. The row under test
    // has to use the same, or each value would be off by a constant factor.
    double variance = 0.0;
    for (const double v : smoothed)
        variance += (v - mean) * (v - mean) / 100.0;
    const auto onset = row_of (features, 0);
    for (std::size_t j = 0; j < 100; ++j)
        EXPECT_NEAR (onset[j], (smoothed[j] - mean) / std::sqrt (variance), 1e-9) << "frame " << j;

    // Lane rows weigh 0.4: their deviation is 0.4 and their mean 0.
    const auto kick = row_of (features, 2);
    double kick_mean = 0.0;
    double kick_square = 0.0;
    for (const double v : kick)
    {
        kick_mean += v / 100.0;
        kick_square += v * v / 100.0;
    }
    // With the mean at 0, the mean of the squares is the variance, so its root below is the
    // deviation.
    EXPECT_NEAR (kick_mean, 0.0, 1e-12);
    EXPECT_NEAR (std::sqrt (kick_square), 0.4, 1e-12);
}

TEST (RhythmFeatures, HitsOutsideTheFramesAndSharedFramesKeepTheLaneRow)
{
    const auto full = random_bytes (400, 5);
    const auto low = random_bytes (400, 6);
    // Index 2 is the kick row, after the two onset rows. The envelopes stay the same in every
    // call, so two results can differ only through the hits.
    const auto kick_row = [&] (std::vector<double> t, std::vector<double> strength) {
        return row_of (velmora::rhythm_features (envelope_map (full, low, { lane ("kick", std::move (t), std::move (strength)) })), 2);
    };
    // At 12.5 frames a second the hit at 2.0 s falls on frame 25. So do 1.98 s (24.75) and 2.02 s
    // (25.25), which the shared-frame cases below use. Normalising divides by the deviation, so
    // the comparisons can demand exact equality only if the same hits remain.
    const auto alone = kick_row ({ 2.0 }, { 0.9 });
    // 7.98 s rounds to frame 100 = F; -0.05 s rounds to -1; NaN and huge times never convert.
    EXPECT_EQ (kick_row ({ -0.05, 2.0, 7.98, NAN, 1e300 }, { 1.0, 0.9, 1.0, 1.0, 1.0 }), alone);
    // Two hits on one frame: the stronger stays, whichever comes first.
    EXPECT_EQ (kick_row ({ 1.98, 2.0 }, { 0.3, 0.9 }), alone);
    EXPECT_EQ (kick_row ({ 2.0, 2.02 }, { 0.9, 0.3 }), alone);
    // A hit without a strength is left out.
    EXPECT_EQ (kick_row ({ 2.0, 3.0 }, { 0.9 }), alone);
    // A lane without hits is constant and becomes all zeros.
    EXPECT_EQ (kick_row ({}, {}), std::vector<double> (100, 0.0));
}

TEST (RhythmFeatures, MapsWithoutUsableEnvelopesAreRefused)
{
    const std::string text = "This beat map has no transient envelopes, so its rhythm cannot be compared. Open the song's "
                             "audio file to analyse it again.";
    struct Case
    {
        const char* name;
        velmora::BeatMap map;
    };
    auto no_evidence = envelope_map ({ 1 }, { 1 });
    no_evidence.evidence = nullptr;
    auto hop_zero = envelope_map ({ 1, 2 }, { 1, 2 });
    // The copies are taken while hop_zero is still whole. They share one evidence object, and each
    // block below gives just its own map a changed copy, so every case has exactly one fault.
    auto rate_zero = hop_zero;
    auto short_low = hop_zero;
    auto long_full = hop_zero;
    {
        auto e = *hop_zero.evidence;
        e.onset.hop = 0;
        hop_zero.evidence = std::make_shared<const velmora::Evidence> (e);
    }
    {
        auto e = *rate_zero.evidence;
        e.onset.sampleRate = 0;
        rate_zero.evidence = std::make_shared<const velmora::Evidence> (e);
    }
    {
        auto e = *short_low.evidence;
        // The low envelope is now one byte shorter than the full one. Both must match the frame
        // count, so this is refused, and so is the full envelope with a byte too many below.
        e.onset.low.data.bytes.pop_back();
        short_low.evidence = std::make_shared<const velmora::Evidence> (e);
    }
    {
        auto e = *long_full.evidence;
        e.onset.full.data.bytes.push_back (3);
        long_full.evidence = std::make_shared<const velmora::Evidence> (e);
    }
    const Case cases[] = {
        { "a map never decoded", velmora::BeatMap {} },
        { "no evidence at all", no_evidence },
        { "no envelope frames", envelope_map ({}, {}) },
        { "hop 0", hop_zero },
        { "sample rate 0", rate_zero },
        { "low envelope short", short_low },
        { "full envelope long", long_full },
    };
    for (const auto& c : cases)
    {
        // The try block is used instead of EXPECT_THROW because the sentence matters as well as
        // the type. Reaching ADD_FAILURE means nothing was thrown.
        try
        {
            (void) velmora::rhythm_features (c.map);
            ADD_FAILURE() << c.name << ": features made";
        }
        catch (const velmora::SimilarError& e)
        {
            EXPECT_EQ (std::string (e.what()), text) << c.name;
        }
    }
}

//==============================================================================
// Row helpers

TEST (PoolEnvelope, EachFrameIsTheLoudestOfFourEnvelopeFrames)
{
    // n = 5 gives F = 2: frame 0 from envelope frames 0 to 3, frame 1 from frame 4 alone.
    const std::vector<std::uint8_t> bytes { 10, 255, 0, 51, 102 };
    // The loudest of 10, 255, 0 and 51 gives 255/255 = 1.0, and 102 alone gives 102/255 = 0.4.
    EXPECT_EQ (velmora::pool_envelope (bytes, 2), (std::vector<double> { 1.0, 0.4 }));
    EXPECT_EQ (velmora::rhythm_features (envelope_map (bytes, bytes)).frames, 2u);
    // The frame count is the caller's to choose: a frame beyond the bytes is 0, and with one frame
    // the fifth byte is left out.
    EXPECT_EQ (velmora::pool_envelope (bytes, 3), (std::vector<double> { 1.0, 0.4, 0.0 }));
    EXPECT_EQ (velmora::pool_envelope (bytes, 1), (std::vector<double> { 1.0 }));
    EXPECT_TRUE (velmora::pool_envelope ({}, 0).empty());
}

TEST (GaussianSmooth, SpreadsAnImpulseAndFallsOffAtTheEnds)
{
    std::vector<double> impulse (21, 0.0);
    impulse[10] = 1.0;
    velmora::gaussian_smooth (impulse, 2.0);
    double total = 0.0;
    for (int i = -6; i <= 6; ++i)
        total += std::exp (-i * i / 8.0);
    for (int j = 0; j < 21; ++j)
    {
        const int i = j - 10;
        // Smoothing a single 1 returns the weights themselves, centred on index 10, so this checks
        // the shape, the width and the division by the total all at once.
        const double expected = std::abs (i) <= 6 ? std::exp (-i * i / 8.0) / total : 0.0;
        EXPECT_NEAR (impulse[static_cast<std::size_t> (j)], expected, 1e-15) << j;
    }

    // A constant row keeps its value in the middle and loses the weights outside at the ends.
    std::vector<double> ones (40, 1.0);
    velmora::gaussian_smooth (ones, 2.0);
    EXPECT_NEAR (ones[20], 1.0, 1e-12);
    // At the first value only the centre and one side of the weights fall inside the row, about
    // 0.6 of the total.
    EXPECT_LT (ones[0], 0.7);
    EXPECT_NEAR (ones[0], ones[39], 1e-15);

    struct Case
    {
        const char* name;
        std::vector<double> row;
        double sigma;
    };
    // These rows must come back exactly as they went in. The single value needs the exception:
    // smoothed like the others it would keep just the centre weight, about a fifth, and 5.0 would
    // become about 1.0.
    const Case untouched[] = {
        { "one value", { 5.0 }, 2.0 },
        { "empty", {}, 2.0 },
        { "sigma 0", { 1.0, 2.0, 3.0 }, 0.0 },
        { "sigma NaN", { 1.0, 2.0, 3.0 }, NAN },
        { "negative sigma", { 1.0, 2.0, 3.0 }, -1.0 },
    };
    for (const auto& c : untouched)
    {
        auto row = c.row;
        velmora::gaussian_smooth (row, c.sigma);
        EXPECT_EQ (row, c.row) << c.name;
    }
}

TEST (NormaliseFeatures, GivesMeanZeroDeviationOneOrZeros)
{
    std::vector<double> row { 1.0, 2.0, 3.0, 4.0 };
    velmora::normalise_features (row);
    const double sd = std::sqrt (1.25); // population deviation of 1..4
    // The mean is 2.5, so the squared distances are 2.25, 0.25, 0.25 and 2.25, and their average
    // is 1.25.
    EXPECT_EQ (row, (std::vector<double> { -1.5 / sd, -0.5 / sd, 0.5 / sd, 1.5 / sd }));

    struct Case
    {
        const char* name;
        std::vector<double> row;
        std::vector<double> expected;
    };
    // A row with almost no spread becomes zeros, since dividing by a tiny deviation would blow up
    // noise. For 0 and 2e-9 the deviation is 1e-9, which still counts as none.
    const Case cases[] = {
        { "constant", { 3.0, 3.0, 3.0 }, { 0.0, 0.0, 0.0 } },
        { "one value", { 7.0 }, { 0.0 } },
        { "deviation at the floor", { 0.0, 2e-9 }, { 0.0, 0.0 } },
        { "empty", {}, {} },
    };
    for (const auto& c : cases)
    {
        auto values = c.row;
        velmora::normalise_features (values);
        EXPECT_EQ (values, c.expected) << c.name;
    }
}

//==============================================================================
// Sound rows and names

TEST (SoundFeatures, OneNormalisedRowPerBandInBandOrder)
{
    velmora::SoundBands bands;
    bands.frames = 3;
    bands.bands = 32;
    bands.rate = 50.0;
    // The input goes frame by frame, 32 bands at a time, while the features hold one row per band.
    // The middle frame is doubled so that a mix-up of the two layouts would show in the rows.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 32; ++b)
            bands.values.push_back (static_cast<float> (b * (i == 1 ? 2 : 1)));
    const auto features = velmora::sound_features (bands);
    ASSERT_EQ (features.names.size(), 32u);
    // Names count from 1 and rows from 0, so row 9 is "band 10" and row 4, read below, is band 5.
    EXPECT_EQ (features.names.front(), "band 1");
    EXPECT_EQ (features.names[9], "band 10");
    EXPECT_EQ (features.names.back(), "band 32");
    EXPECT_EQ (features.mode, velmora::SimilarMode::sound);
    EXPECT_FALSE (features.centre_rows);
    EXPECT_EQ (features.rate, 50.0);
    EXPECT_EQ (features.frames, 3u);
    // Band 1 is 0 everywhere; every other band is b, 2b, b: normalised to -1/sqrt2, sqrt2, -1/sqrt2.
    EXPECT_EQ (row_of (features, 0), (std::vector<double> { 0.0, 0.0, 0.0 }));
    const auto band_5 = row_of (features, 4);
    EXPECT_NEAR (band_5[0], -std::sqrt (0.5), 1e-12);
    EXPECT_NEAR (band_5[1], std::sqrt (2.0), 1e-12);
    EXPECT_NEAR (band_5[2], -std::sqrt (0.5), 1e-12);
}

TEST (SoundFeatures, UnmeasuredOrInconsistentBandsAreRefused)
{
    velmora::SoundBands good;
    good.frames = 2;
    good.bands = 32;
    good.rate = 50.0;
    good.values.assign (64, 1.0f);
    struct Case
    {
        const char* name;
        velmora::SoundBands bands;
    };
    // Each case takes a copy of good and then changes the copy inside the vector, so good itself
    // stays usable for the last check.
    std::vector<Case> cases;
    cases.push_back ({ "no frames", { 0, 32, 50.0, {} } });
    cases.push_back ({ "no bands", { 2, 0, 50.0, {} } });
    cases.push_back ({ "a value missing", good });
    cases.back().bands.values.pop_back();
    cases.push_back ({ "a frame too many", good });
    // The values now make 3 frames of 32 while the frame count says 2. Too many values are refused
    // just like too few.
    cases.back().bands.values.resize (96);
    cases.back().bands.frames = 2;
    cases.push_back ({ "rate 0", good });
    cases.back().bands.rate = 0.0;
    cases.push_back ({ "rate NaN", good });
    cases.back().bands.rate = NAN;
    cases.push_back ({ "negative frames", { -1, 32, 50.0, {} } });
    for (const auto& c : cases)
    {
        try
        {
            (void) velmora::sound_features (c.bands);
            ADD_FAILURE() << c.name << ": features made";
        }
        catch (const velmora::SimilarError& e)
        {
            EXPECT_EQ (std::string (e.what()), "The sound of this song has not been measured, so it cannot be compared as a whole.")
                << c.name;
        }
    }
    // The unchanged bands pass, so each refusal above comes from the one thing altered. All values
    // are equal here, which shows that a flat sound is accepted.
    EXPECT_NO_THROW ((void) velmora::sound_features (good));
}

TEST (SimilarModeName, SoundOrElseRhythm)
{
    EXPECT_STREQ (velmora::similar_mode_name (velmora::SimilarMode::sound), "sound");
    EXPECT_STREQ (velmora::similar_mode_name (velmora::SimilarMode::rhythm), "rhythm");
    // Values outside the enum get the name "rhythm" too, so the function has an answer for any
    // number cast to the type.
    EXPECT_STREQ (velmora::similar_mode_name (static_cast<velmora::SimilarMode> (7)), "rhythm");
    EXPECT_STREQ (velmora::similar_mode_name (static_cast<velmora::SimilarMode> (-1)), "rhythm");
}

} // namespace
