/*
 * Runs section detection on made-up songs whose right answer is known beforehand, first as a whole
 * through detect_sections and then stage by stage: novelty, candidates, start scores, choice of
 * starts and energy curve. The songs share one time scale, 2 s, 4 beats and 20 feature frames to a
 * bar, which is how frame numbers in the lambdas turn into bar numbers in the expectations. Most
 * tests use the default decoder parameters, so a changed default can move their results. The last
 * tests set smoothing and percentiles themselves or pass ranges directly, to get curves that can
 * be worked out by hand.
 */
#include "core/structure/energy_curve.h"
#include "core/structure/section_detection.h"
#include "core/structure/section_novelty.h"
#include "core/structure/section_starts.h"
#include "core/structure/structure_features.h"

#include "core/beatmap/beat_map.h"
#include "core/numbers/reference_numbers.h"
#include "core/params/decoder_params.h"
#include "tests/core/hits/hit_test_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace
{

using velmora::BarSpan;
using velmora::BeatMap;
using velmora::DecoderParams;
using velmora::StructureFeatures;

constexpr double beat_seconds = 0.5;
constexpr std::size_t beats_per_bar = 4;
constexpr double frame_rate = 10.0;

// Bars of four quarter beats, half a second each; the first beat of each bar in segment_bars
// starts a new grid segment.
BeatMap make_map (std::size_t bars, const std::vector<std::size_t>& segment_bars = {}, bool with_bars = true)
{
    // Segment starts are given in bars but the grid wants beats: bar 12 becomes beat 48.
    std::vector<std::size_t> segment_beats;
    for (const std::size_t bar : segment_bars)
        segment_beats.push_back (bar * beats_per_bar);
    const std::size_t beats = bars * beats_per_bar;
    // Zero beats per bar stands for a grid that has beats but no bars.
    return hit_test::grid_map (hit_test::even_beats (0.0, beat_seconds, beats), static_cast<double> (beats) * beat_seconds,
                               with_bars ? static_cast<std::int64_t> (beats_per_bar) : 0, segment_beats);
}

struct Frame
{
    std::array<float, 12> mfcc {};
    std::array<float, 12> chroma {};
    float loudness = 0.0f;
    float brightness = 0.0f;
};

// Features at ten frames a second covering the map's bars, one more frame at the end.
StructureFeatures make_features (std::size_t bars, const std::function<Frame (std::size_t frame)>& frame_at)
{
    StructureFeatures f;
    f.rate = frame_rate;
    // Seven bars give 7 * 4 * 5 + 1 = 141 frames. The product beat_seconds * frame_rate is cut to
    // a whole number, so it has to be whole for the frames to cover the bars.
    f.frames = bars * beats_per_bar * static_cast<std::size_t> (beat_seconds * frame_rate) + 1;
    for (std::size_t t = 0; t < f.frames; ++t)
    {
        // frame_at is called once per frame and in rising order; a callback that draws random
        // numbers depends on this to give the same song on each run.
        const Frame x = frame_at (t);
        // The twelve values of a frame are appended as one block, so value k of frame t ends up at
        // index t * 12 + k.
        f.mfcc.insert (f.mfcc.end(), x.mfcc.begin(), x.mfcc.end());
        f.chroma.insert (f.chroma.end(), x.chroma.begin(), x.chroma.end());
        f.loudness.push_back (x.loudness);
        f.brightness.push_back (x.brightness);
    }
    return f;
}

// A frame that is the same at all times, so a song made of it has no change to find. Tests start
// from it and alter just the values they are about.
Frame steady (std::size_t)
{
    Frame x;
    x.mfcc.fill (1.0f);
    x.chroma.fill (1.0f / 12.0f);
    x.loudness = 3.0f;
    x.brightness = 0.4f;
    return x;
}

std::vector<BarSpan> spans (std::size_t bars)
{
    // Bar i runs from 2i to 2i + 2 seconds and begins at beat 4i, the same scale as make_map, but
    // without building a map.
    std::vector<BarSpan> out (bars);
    for (std::size_t i = 0; i < bars; ++i)
        out[i] = { static_cast<double> (i) * 2.0, static_cast<double> (i + 1) * 2.0, i * 4, 4, false };
    return out;
}

//==============================================================================
TEST (SectionDetection, ASongTooShortForCandidatesHasNoSectionsButAnEnergyCurve)
{
    // With the default parameters a candidate needs four bars before it and four after it, as the
    // SectionStarts cases show. Seven bars leave no such place, so even the clear timbre change at
    // frame 40, the start of bar 2, yields nothing. The energy curve needs beats alone and still
    // has 7 * 4 = 28 values.
    const auto map = make_map (7);
    const auto features = make_features (7, [] (std::size_t t) {
        Frame x = steady (t);
        x.loudness = static_cast<float> (t % 20);
        x.mfcc[0] = t < 40 ? 1.0f : -1.0f;
        return x;
    });
    const auto r = velmora::detect_sections (map, features, DecoderParams {});
    EXPECT_EQ (r.structure.version, 1);
    EXPECT_EQ (r.structure.energy.t.size(), 28u);
    EXPECT_EQ (r.structure.energy.v.bytes.size(), 28u);
    EXPECT_EQ (r.bars.size(), 7u);
    EXPECT_TRUE (r.candidates.empty());
    EXPECT_TRUE (r.starts.empty());
    EXPECT_TRUE (r.structure.sections.empty());
}

TEST (SectionDetection, GridSegmentStartsAreSectionStartsThatNoSectionCrosses)
{
    struct Case { const char* name; std::vector<std::size_t> segments; bool change_at_16; std::vector<std::size_t> starts; };
    // The second row ends up with a section of two bars, which shows that fixed starts are kept
    // however close they are. The third row adds a detected start at bar 16 between two fixed
    // ones.
    const Case cases[] = {
        { "steady song", { 12, 20 }, false, { 0, 12, 20 } },
        { "a short section between fixed ends", { 12, 14 }, false, { 0, 12, 14 } },
        { "a change between the segment starts", { 12, 20 }, true, { 0, 12, 16, 20 } },
    };
    for (const auto& c : cases)
    {
        const auto map = make_map (32, c.segments);
        const bool change = c.change_at_16;
        const auto features = make_features (32, [change] (std::size_t t) {
            Frame x = steady (t);
            // Bar 16 begins at frame 16 * 20 = 320. Only the mfcc values change there; chroma,
            // loudness and brightness stay steady.
            if (change && t >= 16 * 20)
                x.mfcc = { -1, 2, -3, 4, -5, 6, -7, 8, -9, 10, -11, 12 };
            return x;
        });
        const auto r = velmora::detect_sections (map, features, DecoderParams {});
        EXPECT_EQ (r.starts, c.starts) << c.name;
        ASSERT_EQ (r.structure.sections.size(), c.starts.size()) << c.name;
        // Bars last 2 s, so a start at bar 12 must appear as 24 s.
        for (std::size_t v = 0; v < c.starts.size(); ++v)
            EXPECT_EQ (r.structure.sections[v].t, static_cast<double> (c.starts[v]) * 2.0) << c.name << ", section " << v;
    }
}

TEST (SectionDetection, ASectionsEnergyIsReadFromTheCurvesBytes)
{
    // A steady song normalises to 0.5 everywhere, stored as the byte 128 (127.5 to even).
    const auto r = velmora::detect_sections (make_map (32, { 12, 20 }), make_features (32, steady), DecoderParams {});
    ASSERT_EQ (r.structure.energy.v.bytes.size(), 128u);
    for (const auto byte : r.structure.energy.v.bytes)
        EXPECT_EQ (byte, 128);
    ASSERT_EQ (r.structure.sections.size(), 3u);
    for (const auto& section : r.structure.sections)
    {
        // 128 / 255 is 0.50196..., which four decimals turn into 0.502. The stats keep the
        // unrounded mean, hence the tolerance there and the exact comparison here.
        EXPECT_EQ (section.energy, 0.502);
        EXPECT_EQ (section.energy, velmora::round_decimals (128.0 / 255.0, 4));
        EXPECT_EQ (section.colour, velmora::section_colour (section.name));
    }
    EXPECT_NEAR (r.stats[0].energy, 128.0 / 255.0, 1e-12);
    // Twelve bars of four beats are 48, and the eight bars up to the next segment start are 32.
    EXPECT_EQ (r.stats[0].beats, 48.0);
    EXPECT_EQ (r.stats[1].beats, 32.0);
}

TEST (SectionDetection, SectionStatsComeFromTheBeatsOfTheirBars)
{
    // A song growing louder, cut by its grid segments into sections of 12, 8 and 12 bars; the
    // stats are worked out again here from the stored bytes.
    const auto features = make_features (32, [] (std::size_t t) {
        Frame x = steady (t);
        // The slow ramp makes later sections louder. The seven-frame ripple does not line up with
        // the five-frame beats, so neighbouring beats differ unevenly and a mean taken over the
        // wrong beats would show.
        x.loudness = static_cast<float> (t) * 0.01f + static_cast<float> (t % 7) * 0.2f;
        return x;
    });
    const auto r = velmora::detect_sections (make_map (32, { 12, 20 }), features, DecoderParams {});
    ASSERT_EQ (r.starts, (std::vector<std::size_t> { 0, 12, 20 }));
    std::vector<double> e;
    // Works from the stored bytes rather than the curve before storing, because the stats are
    // expected to carry the byte rounding as well.
    for (const auto byte : r.structure.energy.v.bytes)
        e.push_back (byte / 255.0);
    const auto mean = [&] (std::size_t from_bar, std::size_t to_bar) {
        double sum = 0.0;
        for (std::size_t j = from_bar * 4; j < to_bar * 4; ++j)
            sum += e[j];
        return sum / static_cast<double> ((to_bar - from_bar) * 4);
    };
    // The ends are the next section's start, and the bar count for the last section.
    const std::size_t ends[] = { 12, 20, 32 };
    ASSERT_EQ (r.stats.size(), 3u);
    for (std::size_t v = 0; v < 3; ++v)
    {
        // A quarter of the section's bars, at least one, is compared at each end. For bars 12 to
        // 20 d is 8 and q is 2, so the rise is the mean of bars 18 and 19 less that of bars 12 and
        // 13.
        const std::size_t a = r.starts[v], b = ends[v], d = b - a, q = std::max<std::size_t> (1, d / 4);
        double rise = 0.0;
        for (std::size_t i = 0; i < q; ++i)
            rise += mean (b - q + i, b - q + i + 1) - mean (a + i, a + i + 1);
        EXPECT_NEAR (r.stats[v].energy, mean (a, b), 1e-12) << v;
        // Start and end energy cover two bars each, whatever the section's length, unlike the rise
        // with its quarter.
        EXPECT_NEAR (r.stats[v].startEnergy, mean (a, a + 2), 1e-12) << v;
        EXPECT_NEAR (r.stats[v].endEnergy, mean (b - 2, b), 1e-12) << v;
        EXPECT_NEAR (r.stats[v].rise, rise / static_cast<double> (q), 1e-12) << v;
        EXPECT_EQ (r.stats[v].beats, static_cast<double> (d * 4)) << v;
        EXPECT_EQ (r.structure.sections[v].energy, velmora::round_decimals (r.stats[v].energy, 4)) << v;
    }
    EXPECT_GT (r.stats[2].energy, r.stats[0].energy);
}

TEST (SectionDetection, AnABABSongIsCutIntoItsPartsAndClustered)
{
    // The fixed seed repeats the song from run to run, but the standard leaves the algorithms of
    // the distributions open, so another standard library can give other values. The checks below
    // depend on the pattern of parts and not on exact figures.
    std::mt19937 random (24);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    std::array<float, 12> a {}, b {};
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    for (std::size_t k = 0; k < 12; ++k)
    {
        a[k] = value (random);
        b[k] = value (random);
    }
    // The generator is captured by reference, so parts and noise come from one running sequence;
    // changing the order of the draws changes the song.
    const auto features = make_features (64, [&] (std::size_t t) {
        // 320 frames are 16 bars, so the parts change at bars 16, 32 and 48.
        const bool part_b = (t / 320) % 2 == 1;
        Frame x;
        for (std::size_t k = 0; k < 12; ++k)
        {
            x.mfcc[k] = (part_b ? b[k] : a[k]) + noise (random);
            // Each part has one strong pitch class, 0 or 7, over a low floor, so the parts differ
            // in harmony as well as in timbre, loudness and brightness.
            x.chroma[k] = (k == (part_b ? 7u : 0u) ? 0.8f : 0.02f) + noise (random) * 0.1f;
        }
        x.loudness = part_b ? 4.0f : 2.5f;
        x.brightness = part_b ? 0.6f : 0.4f;
        return x;
    });
    const auto r = velmora::detect_sections (make_map (64), features, DecoderParams {});
    ASSERT_EQ (r.starts.size(), 4u);
    // One bar of slack is allowed around 0, 16, 32 and 48, since the noise may tip a start to a
    // neighbouring bar.
    for (std::size_t v = 0; v < 4; ++v)
        EXPECT_LE (std::abs (static_cast<long> (r.starts[v]) - static_cast<long> (16 * v)), 1) << "section " << v;
    // Both parts come back, so the third section has to rejoin the first one's cluster instead of
    // opening a third. Cluster 0 is then written as "A" and 1 as "B".
    EXPECT_EQ (r.clusters, (std::vector<std::int64_t> { 0, 1, 0, 1 }));
    ASSERT_EQ (r.structure.sections.size(), 4u);
    const char* letters[] = { "A", "B", "A", "B" };
    for (std::size_t v = 0; v < 4; ++v)
        EXPECT_EQ (r.structure.sections[v].cluster, letters[v]) << "section " << v;
}

TEST (SectionDetection, FeaturesWithoutFramesGiveNoEnergyAndNoSections)
{
    const StructureFeatures none;
    // Grid segments alone must not produce sections: the map with bars has segment starts at 12
    // and 20, yet without frames the result holds only the version number.
    for (const bool with_bars : { true, false })
    {
        const auto r = velmora::detect_sections (make_map (32, { 12, 20 }, with_bars), none, DecoderParams {});
        EXPECT_EQ (r.structure.version, 1) << with_bars;
        EXPECT_TRUE (r.structure.energy.t.empty()) << with_bars;
        EXPECT_TRUE (r.structure.energy.v.bytes.empty()) << with_bars;
        EXPECT_TRUE (r.structure.sections.empty()) << with_bars;
        EXPECT_TRUE (r.starts.empty()) << with_bars;
    }
    EXPECT_TRUE (velmora::energy_curve (make_map (8), none, DecoderParams {}).empty());
}

TEST (SectionDetection, BeatsWithoutBarsStillHaveAnEnergyCurve)
{
    // Sections are counted in bars, so a grid without them gives none, while the curve still gets
    // one value for each of the 8 * 4 = 32 beats.
    const auto r = velmora::detect_sections (make_map (8, {}, false), make_features (8, steady), DecoderParams {});
    EXPECT_EQ (r.structure.energy.v.bytes.size(), 32u);
    EXPECT_TRUE (r.bars.empty());
    EXPECT_TRUE (r.structure.sections.empty());
}

TEST (SectionDetection, NoveltyPeaksAtTheFirstBarOfANewPart)
{
    // Eight bars of one unit vector, then eight of an orthogonal one: at bar 8 the pairs on
    // each side are alike (cosine 1) and every pair across is not (cosine 0).
    velmora::BarVectors bars;
    // Vectors lie one after another in a flat list, dims values to a bar.
    bars.dims = 2;
    for (std::size_t i = 0; i < 16; ++i)
        bars.values.insert (bars.values.end(), { i < 8 ? 1.0 : 0.0, i < 8 ? 0.0 : 1.0 });
    for (const std::int64_t k : { 2, 4, 8 })
    {
        const auto novelty = velmora::checkerboard_novelty (bars, k);
        ASSERT_EQ (novelty.size(), 16u);
        EXPECT_EQ (novelty[0], 0.0) << k;
        // The two like quadrants hold 1 and the two across hold 0, and (1 + 1 - 0 - 0) / 4 gives
        // 0.5 whatever the kernel size.
        EXPECT_NEAR (novelty[8], 0.5, 1e-12) << k;
        for (std::size_t n = 1; n < 16; ++n)
        {
            if (n == 8)
                continue;
            EXPECT_LT (novelty[n], novelty[8]) << k << ", bar " << n;
        }
    }
    // A kernel size of zero still returns one value per bar, so callers can index the result as
    // usual.
    EXPECT_EQ (velmora::checkerboard_novelty (bars, 0), std::vector<double> (16, 0.0));
}

//==============================================================================
TEST (SectionStarts, OfEqualNeighboursOnlyTheEarlierIsACandidate)
{
    struct Case { const char* name; std::vector<double> novelty, contrast; std::vector<std::size_t> candidates; };
    const std::vector<double> flat (12, 0.2);
    // Takes the list by value, so flat stays unchanged and calls can be nested to raise two bars.
    const auto with = [] (std::vector<double> v, std::size_t i, double x) { v[i] = x; return v; };
    // The base novelty of 0.2 is itself too low, as 0.29 already fails, so only raised bars can be
    // candidates. Of two adjacent bars one survives, by contrast if the novelty is equal and
    // otherwise the earlier. With twelve bars the places allowed run from 4 to 8, four bars from
    // either end.
    const Case cases[] = {
        { "equal novelty and contrast", with (with (flat, 6, 0.9), 7, 0.9), with (with (flat, 6, 0.5), 7, 0.5), { 6 } },
        { "equal novelty, more contrast later", with (with (flat, 6, 0.9), 7, 0.9), with (with (flat, 6, 0.5), 7, 0.6), { 7 } },
        { "two bars apart", with (with (flat, 4, 0.9), 6, 0.9), with (with (flat, 4, 0.5), 6, 0.5), { 4, 6 } },
        { "novelty below sec_peak", with (flat, 6, 0.29), with (flat, 6, 0.5), {} },
        { "contrast below sec_contrast", with (flat, 6, 0.9), with (flat, 6, 0.09), {} },
        { "too near the start", with (flat, 3, 0.9), with (flat, 3, 0.5), {} },
        { "at the last place allowed", with (flat, 8, 0.9), with (flat, 8, 0.5), { 8 } },
        { "too near the end", with (flat, 9, 0.9), with (flat, 9, 0.5), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::section_candidates (c.novelty, c.contrast, DecoderParams {}), c.candidates) << c.name;
}

TEST (SectionStarts, ACandidatesScoreSpreadsOverTheShift)
{
    std::vector<double> novelty (32, 0.0);
    novelty[16] = 0.8;
    const auto score = velmora::start_scores (32, { 16 }, novelty, 1);
    // There is one more score than there are bars, so the end of the song has a place too.
    ASSERT_EQ (score.size(), 33u);
    // With a shift of 1 the candidate's own bar gets its full novelty of 0.8, the bars beside it
    // half of that, 0.4, and the rest nothing.
    for (std::size_t p = 0; p < score.size(); ++p)
        EXPECT_DOUBLE_EQ (score[p], p == 16 ? 0.8 : p == 15 || p == 17 ? 0.4 : 0.0) << p;
}

TEST (SectionStarts, OnlyTheListedLengthsEarnTheBonus)
{
    // Two candidates one bar apart, the later one slightly stronger: the earlier wins only when
    // its section's length earns the bonus (8 bars), not for 9 bars. Of two equal paths the one
    // through the earlier start stays.
    struct Case { const char* name; std::size_t bars; std::size_t early; double later_novelty; std::vector<std::size_t> starts; };
    // In the third row, 17 bars split at 8 give lengths 8 and 9, and split at 9 give 9 and 8. With
    // equal novelty both paths earn the same total, which makes it a true tie.
    const Case cases[] = {
        { "8 bars earn the bonus", 20, 8, 0.12, { 0, 8 } },
        { "9 bars do not", 22, 9, 0.12, { 0, 10 } },
        { "equal paths keep the earlier start", 17, 8, 0.1, { 0, 8 } },
    };
    DecoderParams params;
    // Without a shift a candidate scores on its own bar alone; otherwise the two adjacent
    // candidates would add to each other's score.
    params.sec_shift = 0;
    for (const auto& c : cases)
    {
        std::vector<double> novelty (c.bars, 0.0);
        novelty[c.early] = 0.1;
        novelty[c.early + 1] = c.later_novelty;
        EXPECT_EQ (velmora::choose_section_starts (spans (c.bars), { c.early, c.early + 1 }, novelty, params), c.starts)
            << c.name;
    }
}

//==============================================================================
TEST (EnergyCurve, LoudnessBrightnessAndHitsAreMixedByTheirWeights)
{
    // Per beat: loudness alternates, brightness every second pair; kick hits on every bar's
    // first beat. No smoothing and whole-range percentiles, so the curve is the mix.
    const auto features = make_features (8, [] (std::size_t t) {
        const std::size_t beat = t / 5;
        Frame x = steady (t);
        x.loudness = beat % 2 == 0 ? 2.0f : 3.0f;
        x.brightness = (beat / 2) % 2 == 0 ? 0.1f : 0.5f;
        return x;
    });
    DecoderParams params;
    // Percentiles 0 and 100 are the least and greatest values, so loudness 2 and 3 and brightness
    // 0.1 and 0.5 each become exactly 0 and 1.
    params.en_smooth_bars = 0.0;
    params.en_lo_pct = 0.0;
    params.en_hi_pct = 100.0;

    // Every lane has a hit of strength 1 on each bar's first beat.
    const auto lanes_with = [] (std::optional<std::string> id, const std::vector<std::string>& names) {
        std::vector<velmora::LaneHits> hits;
        for (const auto& name : names)
            hits.push_back (hit_test::lane (name, hit_test::even_beats (0.0, 2.0, 8), 1.0));
        auto lanes = hit_test::lanes (std::move (hits));
        lanes.paramsId = std::move (id);
        return std::make_shared<const velmora::Lanes> (std::move (lanes));
    };
    struct Case { const char* name; std::shared_ptr<const velmora::Lanes> lanes; bool hits; };
    // Hits count only when the lanes carry a parameter-set id and there is a lane besides "all".
    // The second and third rows each lack one of the two.
    const Case cases[] = {
        { "no lanes", std::make_shared<const velmora::Lanes>(), false },
        { "lanes without a parameter-set id", lanes_with (std::nullopt, { "kick" }), false },
        { "only the full-mix lane", lanes_with ("lanes-3", { "all" }), false },
        { "a kick lane", lanes_with ("lanes-3", { "all", "kick" }), true },
    };
    for (const auto& c : cases)
    {
        auto map = make_map (8);
        map.lanes = c.lanes;
        const auto curve = velmora::energy_curve (map, features, params);
        ASSERT_EQ (curve.size(), 32u) << c.name;
        std::vector<double> mix;
        for (std::size_t j = 0; j < curve.size(); ++j)
        {
            const double l = j % 2 == 0 ? 0.0 : 1.0;
            const double b = (j / 2) % 2 == 0 ? 0.0 : 1.0;
            const double h = j % 4 == 0 ? 1.0 : 0.0;
            // Without hits the other two weights are divided by their sum, 0.7, so the mix still
            // reaches 1. With hits the first four beats give 0.3, 0.5, 0.2 and 0.7, which the
            // normalisation below turns into 0.2, 0.6, 0 and 1.
            mix.push_back (c.hits ? 0.5 * l + 0.2 * b + 0.3 * h : (0.5 * l + 0.2 * b) / 0.7);
        }
        // The final normalisation maps the mix's whole range onto 0 ... 1.
        const double lo = *std::min_element (mix.begin(), mix.end());
        const double hi = *std::max_element (mix.begin(), mix.end());
        for (std::size_t j = 0; j < curve.size(); ++j)
            EXPECT_NEAR (curve[j], (mix[j] - lo) / (hi - lo), 1e-12) << c.name << ", beat " << j;
    }
}

TEST (EnergyCurve, RangesAreNormalisedWithTheirLeastWidth)
{
    struct Case { const char* name; std::vector<double> values; double least; std::vector<double> out; };
    // A range narrower than the least width grows equally on both sides: 1.0 to 1.1 becomes 0.95
    // to 1.15, so 1.0 lands at 0.05 / 0.2 = 0.25. By that rule constant values fall in the middle,
    // at 0.5, but values at or very near zero give 0, so that silence does not read as medium
    // energy.
    const Case cases[] = {
        { "constant loudness", { 3.0, 3.0, 3.0 }, 0.2, { 0.5, 0.5, 0.5 } },
        { "silence", { 0.0, 0.0, 0.0 }, 0.2, { 0.0, 0.0, 0.0 } },
        { "nearly silence", { 1e-10, -1e-10 }, 0.2, { 0.0, 0.0 } },
        { "a narrow range is widened about its middle", { 1.0, 1.1 }, 0.2, { 0.25, 0.75 } },
        { "a wide range is kept", { 0.0, 2.0, 1.0 }, 0.2, { 0.0, 1.0, 0.5 } },
        { "nothing", {}, 0.2, {} },
    };
    for (const auto& c : cases)
    {
        const auto got = velmora::normalise_range (c.values, c.least, 0.0, 100.0);
        ASSERT_EQ (got.size(), c.out.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR (got[i], c.out[i], 1e-12) << c.name << ", value " << i;
    }
    // The input need not be sorted. The middle of 1, 2, 3, 4 falls between 2 and 3 and is
    // interpolated to 2.5; a percentage above 100 gives the greatest value.
    EXPECT_DOUBLE_EQ (velmora::percentile ({ 4.0, 1.0, 3.0, 2.0 }, 50.0), 2.5);
    EXPECT_DOUBLE_EQ (velmora::percentile ({ 4.0, 1.0, 3.0, 2.0 }, 150.0), 4.0);
}

} // namespace
