/*
 * Exercises the decoding of beats into bars on made-up segments whose downbeats are known
 * beforehand. Helpers list the downbeats, turn them into evidence and write the decoded bars as
 * short texts, so an expected layout reads as one string. The first tests run the whole decoder,
 * including its refusals and the case of no segments. The later ones call its steps directly on
 * hand-made tilings: meter runs, compound meters, the dominant meter and the ideal segment that
 * confidence is measured against.
 */
#include "core/bars/bar_decoding.h"

#include "core/beats/bar_segments.h"
#include "core/params/params_error.h"

#include "bars_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace
{

using velmora::BarTiling;
using velmora::decode_bars;
using velmora::MeterChoice;
using velmora::StageBBar;

/** Downbeats every `meter` beats from `offset` up to n. */
std::vector<std::int64_t> every (std::int64_t meter, std::int64_t n, std::int64_t offset = 0)
{
    // An offset above 0 leaves beats for a pickup: every (3, 27, 1) gives 1, 4 and so on to 25.
    // The meter must be positive or the loop would not end, and an offset at or past n gives an
    // empty list.
    std::vector<std::int64_t> beats;
    for (std::int64_t i = offset; i < n; i += meter)
        beats.push_back (i);
    return beats;
}

/** Bars as "first_beat:beat_count/meter kind" texts, one per bar. */
std::string layout (const std::vector<StageBBar>& bars)
{
    std::string text;
    for (const auto& bar : bars)
    {
        if (! text.empty())
            text += " ";
        text += std::to_string (bar.first_beat) + ":" + std::to_string (bar.beat_count) + "/" + std::to_string (bar.meter);
        // A pickup or cut bar is marked by the first letter of its kind, so "25:2/3f" is a final
        // bar at beat 25 holding 2 of its 3 beats. Whole bars get no letter.
        if (bar.partial != 0)
            text += velmora::partial_name (bar.partial).substr (0, 1);
    }
    return text;
}

/** n bars of the meter laid end to end, texts as layout() writes them. */
std::string bars_of (std::int64_t count, std::int64_t meter, std::int64_t first)
{
    // bars_of (2, 4, 0) gives "0:4/4 4:4/4". The spacing must match layout() exactly, since the
    // tests compare whole strings.
    std::string text;
    for (std::int64_t k = 0; k < count; ++k)
        text += (k == 0 ? "" : " ") + std::to_string (first + k * meter) + ":" + std::to_string (meter) + "/" + std::to_string (meter);
    return text;
}

TEST (BarDecoding, DecodesSyntheticMetersToTheirBars)
{
    const auto params = bars_test::full_params();
    // Eight bars of 4 fill beats 0 to 31 and eight bars of 3 fill beats 32 to 55. With evenly
    // spaced beats the 4-beat bars cover more time, 32 beats against 24, which makes 4 the
    // dominant meter.
    std::vector<std::int64_t> switching = every (4, 32);
    for (const auto beat : every (3, 24))
        switching.push_back (32 + beat);
    struct Case
    {
        const char* name;
        velmora::BarSegment segment;
        std::string bars;
        std::int32_t dominant;
    };
    // In the last case one pickup beat and eight bars of 3 use 25 of the 27 beats, so the bar at
    // beat 25 is cut to 2. The downbeat listed at 25 is what makes it a bar start.
    const Case cases[] = {
        { "3/4", bars_test::coded_segment (params, 24, every (3, 24)), bars_of (8, 3, 0), 3 },
        { "7/8 at a quarter second a beat", bars_test::coded_segment (params, 28, every (7, 28), 0.25), bars_of (4, 7, 0), 7 },
        { "4/4 then 3/4", bars_test::coded_segment (params, 56, switching), bars_of (8, 4, 0) + " " + bars_of (8, 3, 32), 4 },
        { "3/4 with a pickup and a cut last bar", bars_test::coded_segment (params, 27, every (3, 27, 1)),
          "0:1/3p " + bars_of (8, 3, 1) + " 25:2/3f", 3 },
    };
    for (const auto& c : cases)
    {
        const auto result = decode_bars ({ c.segment }, params);
        EXPECT_EQ (layout (result.bars), c.bars) << c.name;
        EXPECT_EQ (result.dominant_meter, c.dominant) << c.name;
        EXPECT_EQ (result.meters, (std::vector<std::int32_t> { 2, 3, 4, 5, 6, 7 })) << c.name;
        ASSERT_EQ (result.tilings.size(), 1u) << c.name;
        ASSERT_EQ (result.first_pass_tilings.size(), 1u) << c.name;
        // At the built-in temperature the decoded bars are the likeliest, not certain; measured
        // against perfect evidence for the same tiling they come out well above their posterior.
        // The last bar shares its beats with every longer bar cut there, so its own posterior
        // is lower; its confidence counts them all.
        for (const auto& bar : result.bars)
        {
            // The bar is recognised as the last one by its address, so the loop has to take bars
            // by reference; a copy would never match.
            if (&bar != &result.bars.back())
            {
                EXPECT_GT (bar.posterior, 0.4) << c.name << " bar at " << bar.first_beat;
            }
            ASSERT_TRUE (bar.conf.has_value()) << c.name;
            EXPECT_GE (*bar.conf, std::max (0.8, bar.posterior)) << c.name << " bar at " << bar.first_beat;
            EXPECT_LE (*bar.conf, 1.0) << c.name;
        }
    }
}

TEST (BarDecoding, NumbersBarsAcrossSegmentsAndReadsFinalBarsFromTheCutBars)
{
    const auto params = bars_test::full_params();
    // The second segment's beats carry on from 12, so its bars are placed by their beat in the
    // song and not in the segment. Its 14 beats hold four bars of 3 and leave 2 for a cut bar at
    // beat 12 + 12 = 24.
    const std::vector<velmora::BarSegment> segments { bars_test::coded_segment (params, 12, every (4, 12)),
                                                      bars_test::coded_segment (params, 14, every (3, 14), 0.5, 7.0, 12) };
    const auto result = decode_bars (segments, params);
    EXPECT_EQ (layout (result.bars), bars_of (3, 4, 0) + " " + bars_of (4, 3, 12) + " 24:2/3f");
    ASSERT_EQ (result.tilings.size(), 2u);
    EXPECT_EQ (result.bars.back().segment, 1);
    EXPECT_EQ (result.bars.front().segment, 0);

    // The cut bar's posterior and confidence are those of the cut bar starting there.
    const auto& cut = result.bars.back();
    EXPECT_EQ (cut.partial, 2);
    EXPECT_GT (cut.posterior, 0.3);
    ASSERT_TRUE (cut.conf.has_value());
    EXPECT_GT (*cut.conf, 0.8);
}

TEST (BarDecoding, GivenMetersReplaceTheFirstPass)
{
    const auto params = bars_test::full_params();
    const auto segment = bars_test::coded_segment (params, 12, every (3, 12));
    // A choice names the dominant meter first and then the meters to decode with. It stands in for
    // the first pass, so no first-pass tilings come back, and the list is returned in ascending
    // order.
    const auto result = decode_bars ({ segment }, params, MeterChoice { 3, { 4, 3 } });
    EXPECT_EQ (result.meters, (std::vector<std::int32_t> { 3, 4 }));
    EXPECT_EQ (result.dominant_meter, 3);
    EXPECT_TRUE (result.first_pass_tilings.empty());
    EXPECT_EQ (layout (result.bars), bars_of (4, 3, 0));

    const auto duplicates = decode_bars ({ segment }, params, MeterChoice { 4, { 4, 3, 4 } });
    // Sorting keeps repeats: { 4, 3, 4 } comes back as 3, 4, 4.
    EXPECT_EQ (duplicates.meters, (std::vector<std::int32_t> { 3, 4, 4 }));
}

TEST (BarDecoding, NothingToDecode)
{
    const auto result = decode_bars ({}, bars_test::full_params());
    EXPECT_TRUE (result.bars.empty());
    EXPECT_TRUE (result.tilings.empty());
    EXPECT_TRUE (result.first_pass_tilings.empty());
    // With no segments there is nothing to add to the standard meters or to vote for one, so the
    // list stays at 2 to 7 and the dominant meter falls back to 4.
    EXPECT_EQ (result.meters, (std::vector<std::int32_t> { 2, 3, 4, 5, 6, 7 }));
    EXPECT_EQ (result.dominant_meter, 4);
}

TEST (BarDecoding, SegmentsWithoutBarsBecomeOnePickup)
{
    const auto params = bars_test::full_params();
    // Every beat scores far better as a non-downbeat, so the bar-less tiling wins.
    const auto weak = [&params] (std::int64_t n, double start, std::int64_t first)
    { return bars_test::coded_segment (params, n, {}, 0.5, start, first, 0, 0); };
    struct Case
    {
        const char* name;
        std::vector<velmora::BarSegment> segments;
        std::optional<MeterChoice> choice;
        std::string bars;
    };
    // The meter written on the pickup depends on its length. Two or three beats are fewer than a
    // dominant meter of 4 and take that one. Three beats do not fit below a dominant meter of 2,
    // so the second case takes 5, the smallest listed meter above 3.
    const Case cases[] = {
        { "shorter than the dominant meter", { weak (2, 0.0, 0) }, std::nullopt, "0:2/4p" },
        { "as long as the dominant meter", { weak (3, 0.0, 0) }, MeterChoice { 2, { 2, 5, 7 } }, "0:3/5p" },
        { "after a segment with bars", { bars_test::coded_segment (params, 8, every (4, 8)), weak (3, 4.0, 8) }, std::nullopt,
          bars_of (2, 4, 0) + " 8:3/4p" },
    };
    for (const auto& c : cases)
    {
        const auto result = decode_bars (c.segments, params, c.choice);
        EXPECT_EQ (layout (result.bars), c.bars) << c.name;
        // Every beat already scores as a non-downbeat, so the perfect evidence is the same and
        // the pickup's relative confidence is 1.
        const auto& pickup = result.bars.back();
        EXPECT_GT (pickup.posterior, 0.1) << c.name;
        ASSERT_TRUE (pickup.conf.has_value()) << c.name;
        EXPECT_EQ (*pickup.conf, 1.0) << c.name;
        // The tiling itself holds no bars here; the pickup in the result is made from the beats
        // that the tiling leaves before any bar.
        EXPECT_TRUE (result.tilings.back().bars.empty()) << c.name;
    }
}

TEST (BarDecoding, RefusesWhatCannotBeDecoded)
{
    const auto full = bars_test::full_params();
    // The segment can be decoded, so a refusal can come only from the parameters, the choice or
    // the range of the case.
    const auto segment = bars_test::coded_segment (full, 6, every (3, 6));
    struct Case
    {
        const char* name;
        velmora::DecoderParams params;
        std::optional<MeterChoice> choice;
        std::vector<velmora::MeterRange> ranges;
        std::string message;
    };
    // The first case has two faults, a Stage A set and a meter of 0, and its message names the
    // set: the kind is checked before the meters. The 13 case pairs a valid list with a bad main
    // meter, so the main meter needs a check of its own.
    const Case cases[] = {
        { "a Stage A set", velmora::DecoderParams::builtin ("stage-a-2"), MeterChoice { 0, { 0 } }, {},
          "The parameter set 'stage-a-2' holds Stage A only; Stage B needs a set of kind 'full'." },
        { "a stored meter list with a zero", full, MeterChoice { 4, { 4, 0 } }, {},
          "The meter list asks for bars of 0 beats, but a bar holds 1 to 12 beats. Re-analyse the song to decode it again." },
        { "a stored main meter of 13", full, MeterChoice { 13, { 3, 4 } }, {},
          "The song's main meter asks for bars of 13 beats, but a bar holds 1 to 12 beats. Re-analyse the song to decode it again." },
        { "a tempo range asking for 13-beat bars", full, std::nullopt, { { 0.0, 2.0, { 13 } } },
          "A tempo range from 0.00 s to 2.00 s asks for bars of 13 beats, but a bar holds 1 to 12 beats. Change the range's meters and decode again." },
    };
    for (const auto& c : cases)
    {
        // Stays empty if nothing is thrown, so a case that is wrongly accepted fails the
        // comparison below.
        std::string message;
        try
        {
            (void) decode_bars ({ segment }, c.params, c.choice, c.ranges);
        }
        catch (const std::exception& e)
        {
            message = e.what();
        }
        EXPECT_EQ (message, c.message) << c.name;
    }
    // The kind of the set is checked even when there are no segments to decode.
    EXPECT_THROW ((void) decode_bars ({}, velmora::DecoderParams::builtin ("stage-a-1")), velmora::ParamsError);
}

TEST (BarDecoding, RelativeConfidenceOnlyWithItsSwitch)
{
    const auto params = velmora::DecoderParams::builtin ("stage-ab-1");
    ASSERT_EQ (params.conf_relative, 0);
    // One pickup beat and three bars of 4 make 13 beats exactly, so no cut bar follows.
    const auto result = decode_bars ({ bars_test::coded_segment (params, 13, every (4, 13, 1)) }, params);
    EXPECT_EQ (layout (result.bars), "0:1/4p " + bars_of (3, 4, 1));
    for (const auto& bar : result.bars)
        EXPECT_FALSE (bar.conf.has_value()) << "bar at " << bar.first_beat;
    // The pickup carries the probability that its first bar starts where it does.
    EXPECT_EQ (result.bars[0].posterior, result.bars[1].posterior);
}

TEST (BarDecoding, ThreeBeatRunsWithStrongEveryThirdBarRevealNineBeatBars)
{
    const auto params = bars_test::full_params();
    // 27 beats: downbeats of 3-beat bars at code 150, every third bar's at 230.
    std::vector<std::int64_t> strong = every (9, 27);
    auto segment = bars_test::coded_segment (params, 27, every (3, 27), 0.25, 0.0, 0, 150, 20);
    for (const auto beat : strong)
    {
        // Both scores are taken from the tables at the same code, 230, so the beat looks like one
        // coded that way from the start. The strong beats are 0, 9 and 18, the starts of every
        // third 3-beat bar.
        segment.LD1[static_cast<std::size_t> (beat)] = params.LD1[230];
        segment.LD0[static_cast<std::size_t> (beat)] = params.LD0[230];
    }
    const auto result = decode_bars ({ segment }, params);
    // 9 joins the standard meters because the first pass finds 3-beat bars whose strong downbeats
    // recur every third bar.
    EXPECT_EQ (result.meters, (std::vector<std::int32_t> { 2, 3, 4, 5, 6, 7, 9 }));
    ASSERT_EQ (result.first_pass_tilings.size(), 1u);
}

//==============================================================================
BarTiling tiling_of (std::int64_t pickup, const std::vector<std::pair<std::int32_t, std::int64_t>>& bars)
{
    // Each pair is a meter and a length in beats; a length below the meter makes a cut bar. Bars
    // are laid end to end after the pickup: with a pickup of 1, { 3, 3 } and { 4, 2 } start at
    // beats 1 and 4.
    BarTiling tiling;
    tiling.pickup = pickup;
    std::int64_t at = pickup;
    for (const auto& [meter, length] : bars)
    {
        tiling.bars.push_back ({ at, meter, length });
        at += length;
    }
    return tiling;
}

TEST (MeterRuns, SplitAtMeterChangesAndSkipCutBars)
{
    // The two bars of 3 form one run and the whole bar of 4 another. The cut bar of 4 is left out,
    // so the second run has one bar, and the last bar of 3 starts a third run.
    const auto runs = velmora::meter_runs (tiling_of (1, { { 3, 3 }, { 3, 3 }, { 4, 4 }, { 4, 2 }, { 3, 3 } }));
    ASSERT_EQ (runs.size(), 3u);
    EXPECT_EQ (runs[0].size(), 2u);
    EXPECT_EQ (runs[1].size(), 1u);
    EXPECT_EQ (runs[2].size(), 1u);
    EXPECT_EQ (runs[2][0].meter, 3);
    EXPECT_TRUE (velmora::meter_runs ({}).empty());
}

TEST (CompoundMeters, PhasesOfStrongDownbeatsAddNineOrTwelve)
{
    auto params = bars_test::full_params();
    // A threshold of 1.0 lets the cases land exactly on it. Scores are integers with 65536 to the
    // unit, so 1 becomes 65536, while 0.99 becomes 64880 and falls short.
    params.delta_cmp = 1.0;
    constexpr std::int64_t q = 65536;
    // A segment of `count` bars of `meter` beats whose bar starts have LD1 - LD0 = v[k] (units).
    const auto run = [] (std::int32_t meter, const std::vector<double>& v, std::uint8_t evidence)
    {
        std::vector<double> times;
        std::vector<std::int64_t> ld1, ld0;
        std::vector<std::pair<std::int32_t, std::int64_t>> bars;
        for (std::size_t k = 0; k < v.size(); ++k)
        {
            for (std::int32_t i = 0; i < meter; ++i)
            {
                times.push_back (static_cast<double> (times.size()) * 0.5);
                // Only a bar's first beat gets a score, and LD0 is 0 throughout, so the difference
                // between the two is v[k] itself.
                ld1.push_back (i == 0 ? static_cast<std::int64_t> (v[k] * static_cast<double> (q)) : 0);
                ld0.push_back (0);
            }
            bars.push_back ({ meter, meter });
        }
        auto segment = bars_test::segment_of (times, ld1, ld0);
        // One flag value for all beats: with 0 the scores are still there but must not count as
        // evidence.
        segment.evidence.assign (segment.times.size(), evidence);
        return std::make_pair (segment, tiling_of (0, bars));
    };
    struct Case
    {
        const char* name;
        std::int32_t meter;
        std::vector<double> v;
        std::uint8_t evidence;
        std::vector<std::int32_t> expected;
    };
    // The meter added is the bar length times the spacing of strong bars: 3 * 3 = 9, 3 * 4 = 12, 6
    // * 2 = 12. Clear patterns over seven 3-beat or five 6-beat bars are turned down for length
    // alone, and a difference equal to the threshold is enough.
    const Case cases[] = {
        { "every third of nine 3-beat bars", 3, { 5, -5, -5, 5, -5, -5, 5, -5, -5 }, 1, { 9 } },
        { "every fourth of eight 3-beat bars", 3, { 5, -5, -5, -5, 5, -5, -5, -5 }, 1, { 12 } },
        { "seven 3-beat bars are too few", 3, { 5, -5, -5, 5, -5, -5, 5 }, 1, {} },
        { "difference exactly delta_cmp", 3, { 1, 0, 0, 1, 0, 0, 1, 0, 0 }, 1, { 9 } },
        { "difference just below delta_cmp", 3, { 0.99, 0, 0, 0.99, 0, 0, 0.99, 0, 0 }, 1, {} },
        { "alternating 6-beat bars", 6, { 5, -5, 5, -5, 5, -5 }, 1, { 12 } },
        { "five 6-beat bars are too few", 6, { 5, -5, 5, -5, 5 }, 1, {} },
        { "no evidence flags", 3, { 5, -5, -5, 5, -5, -5, 5, -5, -5 }, 0, {} },
        { "4-beat bars are never compound", 4, { 5, -5, -5, 5, -5, -5, 5, -5, -5 }, 1, {} },
    };
    for (const auto& c : cases)
    {
        const auto [segment, tiling] = run (c.meter, c.v, c.evidence);
        EXPECT_EQ (velmora::compound_meters ({ segment }, { tiling }, params), c.expected) << c.name;
    }
}

TEST (DominantMeter, CoversTheMostSecondsWithTiesToTheSmallest)
{
    // Beats every half second; a 3-beat bar lasts 1.5 s, a 4-beat bar 2 s.
    const auto segment = bars_test::segment_of ({ 0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5 }, std::vector<std::int64_t> (12),
                                                std::vector<std::int64_t> (12));
    struct Case
    {
        const char* name;
        BarTiling tiling;
        std::vector<std::int32_t> candidates;
        std::int32_t dominant;
    };
    // In the third case two bars of 2 cover 2 s and the one bar of 6 covers 3 s, so 6 wins with
    // fewer bars. In the fourth both meters cover 2 s and the smaller is taken. With only a cut
    // bar nothing is counted, and the answer is 4 although 4 is not a candidate.
    const Case cases[] = {
        { "four 3-beat bars against nothing", tiling_of (0, { { 3, 3 }, { 3, 3 }, { 3, 3 }, { 3, 3 } }), { 2, 3, 4 }, 3 },
        { "cut bars do not count", tiling_of (0, { { 3, 3 }, { 3, 3 }, { 4, 4 }, { 4, 2 } }), { 3, 4 }, 3 },
        { "more seconds win over more bars", tiling_of (0, { { 2, 2 }, { 2, 2 }, { 6, 6 } }), { 2, 6 }, 6 },
        { "equal seconds go to the smaller meter", tiling_of (0, { { 4, 4 }, { 2, 2 }, { 2, 2 } }), { 2, 4 }, 2 },
        { "only cut bars", tiling_of (10, { { 4, 2 } }), { 2, 3 }, 4 },
        { "the last bar's last beat lasts as long as the one before", tiling_of (0, { { 6, 6 }, { 6, 6 } }), { 6 }, 6 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::choose_dominant_meter ({ segment }, { c.tiling }, c.candidates), c.dominant) << c.name;
    EXPECT_EQ (velmora::choose_dominant_meter ({}, {}, { 2, 3 }), 4);

    // A one-beat segment's one bar lasts no time at all.
    const auto single = bars_test::segment_of ({ 3.0 }, { 0 }, { 0 });
    // With a single beat there is no earlier interval to borrow a length from, so the bar covers 0
    // s and the fallback of 4 applies even though 1 is the only candidate.
    EXPECT_EQ (velmora::choose_dominant_meter ({ single }, { tiling_of (0, { { 1, 1 } }) }, { 1 }), 4);
}

TEST (IdealSegment, AgreesPerfectlyWithTheTiling)
{
    const auto params = bars_test::full_params();
    // The segment's own downbeat is at beat 2, where the tiling below has none, so the expected
    // scores can come only from the tiling. The fields set next differ from beat to beat to show
    // what is copied and what is replaced.
    auto segment = bars_test::coded_segment (params, 7, { 2 });
    segment.evidence = { 0, 1, 0, 1, 0, 1, 0 };
    segment.accents = { 1, 2, 3, 4, 5, 6, 7 };
    segment.bridged = { 0, 0, 1, 0, 0, 0, 0 };
    segment.first = 40;
    const auto ideal = velmora::ideal_segment (segment, tiling_of (1, { { 3, 3 }, { 3, 3 } }), params);
    const auto bar = params.LD1[255], other = params.LD1[0];
    // A pickup of 1 and two bars of 3 put the bar starts at beats 1 and 4. Those get the scores of
    // code 255, the rest those of code 0.
    EXPECT_EQ (ideal.LD1, (std::vector<std::int64_t> { other, bar, other, other, bar, other, other }));
    EXPECT_EQ (ideal.LD0, (std::vector<std::int64_t> { params.LD0[0], params.LD0[255], params.LD0[0], params.LD0[0], params.LD0[255],
                                                       params.LD0[0], params.LD0[0] }));
    // The flags are all set, whatever the segment had, so the perfect evidence counts on every
    // beat.
    EXPECT_EQ (ideal.evidence, std::vector<std::uint8_t> (7, 1));
    EXPECT_EQ (ideal.times, segment.times);
    EXPECT_EQ (ideal.accents, segment.accents);
    EXPECT_EQ (ideal.bridged, segment.bridged);
    EXPECT_EQ (ideal.first, 40);
}

TEST (PartialName, NamesEachKind)
{
    struct Case
    {
        std::int32_t kind;
        const char* name;
    };
    // Numbers outside the known kinds, above or below, read as "none" instead of failing.
    const Case cases[] = { { 0, "none" }, { 1, "pickup" }, { 2, "final" }, { 3, "none" }, { -1, "none" } };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::partial_name (c.kind), c.name) << c.kind;
}

} // namespace
