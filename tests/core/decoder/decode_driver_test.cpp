/*
 * Tests run_decoder on synthetic songs, then the helpers that turn its result into a map: bars,
 * bar flags, meter ranges and tempo segments. The helper tests build their beats and bars by hand,
 * with numbers small enough to work out on paper, while the driver tests take theirs from
 * decode_test. The last test decodes one song twice and compares the text with a golden file,
 * which an environment variable makes it write anew.
 */
#include "decode_test_song.h"

#include "core/bars/bar_decoding.h"
#include "core/bars/bar_shape.h"
#include "core/checks/map_checks.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/map_bars.h"
#include "core/decoder/meter_ranges.h"
#include "core/decoder/tempo_segments.h"
#include "core/document/beat_map_file.h"
#include "core/files/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using decode_test::full_params;

// Gives one line for each broken rule and empty text for a valid map. Comparing with "" instead of
// testing a flag makes a failure print the rules that broke.
std::string problems_of (const BeatMap& map)
{
    std::string text;
    for (const auto& p : check_beat_map (map))
        text += problem_text (p) + "\n";
    return text;
}

Beat beat_at (std::int64_t id, double t, double conf = 1.0)
{
    Beat b;
    b.id = id;
    b.t = t;
    b.conf = conf;
    b.src = "model";
    return b;
}

//==============================================================================
TEST (DecodeDriver, NumbersRegridConstraintsAfterTheCallersLargestId)
{
    auto pin = decode_test::user_constraint ("PinBeat", 7);
    pin.t = 10.5; // a true beat, so the pin changes nothing
    // The smaller id comes second on purpose: numbering on from the last constraint would give 4,
    // and numbering by count would give 3, which is taken. Only the largest id, 7, leads to the
    // expected 8 and 9.
    auto low = decode_test::user_constraint ("ForbidBeat", 3);
    low.t0 = 59.6;
    low.t1 = 59.9;
    const auto song = decode_test::two_stretch_song();
    const auto d = run_decoder (song.evidence(), full_params(), song.duration, { pin, low }, false, {}, std::nullopt);
    // The caller's two stay first, in the order given and with their own ids; the two of the
    // regrid step follow.
    ASSERT_EQ (d.constraints.size(), 4u);
    EXPECT_EQ (d.constraints[0].id, 7);
    EXPECT_EQ (d.constraints[1].id, 3);
    EXPECT_EQ (d.constraints[2].id, 8);
    EXPECT_EQ (d.constraints[2].seq, 8);
    EXPECT_EQ (d.constraints[3].id, 9);
    EXPECT_EQ (d.constraints[3].seq, 9);
    ASSERT_TRUE (d.regrid.has_value());
    EXPECT_EQ (d.regrid->constraints[0].id, 1) << "the step's own record keeps its numbering";
}

// The fifth argument is true here, and the decoder then takes the meters from the evidence. No
// regrid record, added constraint or first-pass tiling may come out of such a run. The meters are
// given as 4, 3 and come back ascending, while the dominant one stays 4.
TEST (DecodeDriver, NeverRegridsWithTheEvidencesMeters)
{
    const auto song = decode_test::half_tempo_song();
    auto evidence = song.evidence();
    evidence.dominantMeter = 4;
    evidence.meterSet = { 4, 3 };
    const auto d = run_decoder (evidence, full_params(), song.duration, {}, true, {}, std::nullopt);
    EXPECT_FALSE (d.regrid.has_value());
    EXPECT_TRUE (d.constraints.empty());
    EXPECT_EQ (d.stageB.meters, (std::vector<std::int32_t> { 3, 4 }));
    EXPECT_EQ (d.stageB.dominant_meter, 4);
    EXPECT_TRUE (d.stageB.first_pass_tilings.empty());
}

TEST (DecodeDriver, RefusesAStoredMeterBeyondThirtyTwoBits)
{
    const auto song = decode_test::half_tempo_song();
    auto evidence = song.evidence();
    // The second value is 2^32 + 4, whose low 32 bits are just 4. A plain narrowing cast would
    // turn it into a valid meter and go unnoticed, so the decoder has to throw instead.
    evidence.meterSet = { 4, (std::int64_t { 1 } << 32) + 4 };
    EXPECT_THROW ((void) run_decoder (evidence, full_params(), song.duration, {}, true, {}, std::nullopt), std::out_of_range);
}

TEST (DecodeDriver, HandsTheCancelCheckToTheRegridStep)
{
    // A type of the test's own, so that the expected exception can't be confused with one the
    // decoder throws itself.
    struct Stop
    {
    };
    const auto song = decode_test::half_tempo_song();
    int calls = 0;
    const std::function<void()> cancel = [&] {
        ++calls;
        throw Stop {};
    };
    EXPECT_THROW ((void) run_decoder (song.evidence(), full_params(), song.duration, {}, false, cancel, std::nullopt), Stop);
    // One call means that the first throw ended the run: nothing caught it and went on to ask
    // again.
    EXPECT_EQ (calls, 1);
}

TEST (DecodeDriver, MakesAMapThatKeepsEveryRule)
{
    const auto song = decode_test::two_stretch_song();
    const auto map = decode_test::decoded_map (song.evidence(), song.duration);
    EXPECT_EQ (problems_of (map), "");
    ASSERT_FALSE (map.tempo->segments.empty());
    // Each bar gets its own tempo segment, even where the tempo stays the same.
    EXPECT_EQ (map.tempo->segments.size(), map.bars->size());
    for (const auto& s : map.tempo->segments)
        EXPECT_NEAR (s.bpm, 120.0, 1.0) << "tempo segment at " << s.t0;
}

//==============================================================================
TEST (MapBars, PickupShowsTheConfidenceOfTheBarItLeadsInto)
{
    // Six beats half a second apart. The first two, at confidence 0.9, form the pickup; the other
    // four, at 0.6, form the full bar.
    std::vector<Beat> beats;
    for (int i = 0; i < 6; ++i)
        beats.push_back (beat_at (i + 1, 0.5 * i, i < 2 ? 0.9 : 0.6));
    StageBResult b;
    b.bars.push_back ({ 0, 2, 4, 1, 0.95, 0, std::nullopt });
    b.bars.push_back ({ 2, 4, 4, 0, 0.5, 0, std::nullopt });
    // Shapes are matched to the bars of the stage result by index, so both lists need the same
    // order.
    const std::vector<BarShape> shapes { partial_shape (plain_shape (4), 2, 1), plain_shape (4) };
    const auto bars = bars_from_stage_b (b, shapes, beats, {}, full_params());
    ASSERT_EQ (bars.size(), 2u);
    // The mean of its beats is 0.6 and the posterior 0.5, so the lower one, 0.5, is kept. The
    // pickup would have 0.9 by itself but takes over this 0.5, as both bars lie in segment 0.
    EXPECT_DOUBLE_EQ (bars[1].conf, 0.5) << "capped by its posterior";
    EXPECT_DOUBLE_EQ (bars[0].conf, 0.5);
    EXPECT_EQ (bars[0].partial, "pickup");
    EXPECT_EQ (bars[0].startBeatId, 1);
    EXPECT_EQ (bars[1].startBeatId, 3);
    EXPECT_EQ (bars[1].id, 2);
    EXPECT_EQ (bars[0].beatLengths, (std::vector<std::int64_t> { 1, 1 }));

    // In another segment, the pickup keeps its own.
    b.bars[1].segment = 1;
    // Its beats' mean of 0.9 is below its posterior of 0.95, so the cap changes nothing.
    EXPECT_DOUBLE_EQ (bars_from_stage_b (b, shapes, beats, {}, full_params())[0].conf, 0.9);
    // A relative confidence scales the mean instead of capping it.
    b.bars[1].conf = 0.5;
    // The mean of 0.6 times 0.5 gives 0.3, where a cap would have given 0.5.
    EXPECT_DOUBLE_EQ (bars_from_stage_b (b, shapes, beats, {}, full_params())[1].conf, 0.3);
}

TEST (MapBars, AreFlaggedWhereEngineRangesHoldThem)
{
    // The bars start at 0, 2 and 4 s, and their last beats are at 1.5, 3.5 and 5.5 s.
    const std::vector<BarBeatRange> spans { { 0, 4 }, { 4, 4 }, { 8, 4 } };
    std::vector<double> times;
    for (int i = 0; i < 12; ++i)
        times.push_back (0.5 * i);
    const auto range = [] (std::optional<double> t0, std::optional<double> t1) {
        Constraint c;
        c.kind = "TempoRange";
        c.origin = "engine";
        c.t0 = t0;
        c.t1 = t1;
        return c;
    };
    struct Case
    {
        const char* name;
        Constraint range;
        std::vector<std::uint8_t> flags;
    };
    // A bar is held if it starts before the range's end and its last beat isn't before the range's
    // start, each with a small tolerance. The third bar starts at 4.0, so an end of 4.03 misses it
    // and 4.04 takes it. The second bar's last beat is at 3.5, so a start of 3.53 still takes that
    // bar and 3.6 doesn't. A missing end counts as 0.
    const Case cases[] = {
        { "no ends: 0 to 0", range (std::nullopt, std::nullopt), { 0, 0, 0 } },
        { "the second bar", range (2.0, 4.0), { 0, 1, 0 } },
        { "ending just past a bar start", range (2.0, 4.03), { 0, 1, 0 } },
        { "ending past the tolerance", range (2.0, 4.04), { 0, 1, 1 } },
        { "starting inside the last beat of a bar", range (3.6, 6.0), { 0, 0, 1 } },
        { "starting within the tolerance of that beat", range (3.53, 6.0), { 0, 1, 1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bars_in_ranges (spans, times, { c.range }, full_params()), c.flags) << c.name;

    // The two flags of the passes come first, in this order, and the given ones are appended after
    // them.
    EXPECT_EQ (bar_flags (true, true, { "free-time" }), (std::vector<std::string> { "regridded", "relevelled", "free-time" }));
    EXPECT_EQ (bar_flags (false, true, {}), (std::vector<std::string> { "relevelled" }));
    EXPECT_EQ (subdiv_name (1), "ternary");
    EXPECT_EQ (subdiv_name (2), "swung");
    EXPECT_EQ (subdiv_name (0), "binary");
    // A value without a name of its own falls back to binary instead of failing.
    EXPECT_EQ (subdiv_name (7), "binary");
}

// Two kinds of range count: the user's own and the engine's with step "relevel", each only if it
// lists meters. The engine range without a step is left out although it lists 3 and 4 too, so
// keeping it by mistake would show as a third entry. The order of the input is kept, and a missing
// t1 becomes 0.
TEST (MeterRanges, ComeFromTheTempoRangesTheUserHolds)
{
    auto user = decode_test::user_constraint ("TempoRange", 1);
    user.t0 = 1.0;
    user.meters = std::vector<std::int64_t> { 3, 4 };
    auto relevel = user;
    relevel.origin = "engine";
    relevel.step = "relevel";
    relevel.meters = std::vector<std::int64_t> { 5 };
    auto regrid = user;
    regrid.origin = "engine";
    auto no_meters = user;
    no_meters.meters.reset();
    const auto ranges = meter_ranges ({ user, regrid, no_meters, relevel });
    ASSERT_EQ (ranges.size(), 2u);
    EXPECT_EQ (ranges[0].t0, 1.0);
    EXPECT_EQ (ranges[0].t1, 0.0);
    EXPECT_EQ (ranges[0].meters, (std::vector<std::int32_t> { 3, 4 }));
    EXPECT_EQ (ranges[1].meters, (std::vector<std::int32_t> { 5 }));
}

//==============================================================================
TEST (TempoSegments, FollowTheBarsInQuarterNotes)
{
    BeatMap map;
    std::vector<Beat> beats;
    // Bars start at 0, 2.0 and 4.4 s. No beat follows the twelfth, so the last bar has only three
    // intervals to show its length.
    for (int i = 0; i < 12; ++i)
        beats.push_back (beat_at (i + 1, i < 4 ? 0.5 * i : i < 8 ? 2.0 + 0.6 * (i - 4) : 4.4 + 0.5 * (i - 8)));
    map.beats = std::make_shared<const std::vector<Beat>> (beats);
    std::vector<Bar> bars;
    for (int k = 0; k < 3; ++k)
    {
        Bar bar;
        bar.id = k + 1;
        // Bars point to beats by id, not by index, and ids start at 1: the bars begin at beats 1,
        // 5 and 9.
        bar.startBeatId = 4 * k + 1;
        bar.beatCount = 4;
        bar.num = 4;
        bar.den = 4;
        bar.beatLengths = { 1, 1, 1, 1 };
        bars.push_back (bar);
    }
    map.bars = std::make_shared<const std::vector<Bar>> (bars);

    // Bars of 0.5, 0.6 and 0.5 s a quarter: smoothed to 0.55, 0.5, 0.55.
    const auto segments = tempo_segments_of (map);
    ASSERT_EQ (segments.size(), 3u);
    EXPECT_DOUBLE_EQ (segments[0].t0, 0.0);
    // The span comes from the beats and isn't touched by smoothing: four quarters of 0.55 s would
    // make 2.2 s, yet the segment ends where the next bar starts.
    EXPECT_DOUBLE_EQ (segments[0].t1, 2.0);
    EXPECT_DOUBLE_EQ (segments[0].q, 0.55);
    EXPECT_DOUBLE_EQ (segments[1].q, 0.5);
    EXPECT_DOUBLE_EQ (segments[1].bpm, 120.0);
    EXPECT_DOUBLE_EQ (segments[2].q, 0.55);
    // 60 / 0.55 is 109.0909..., so the tempo is rounded to two decimals.
    EXPECT_DOUBLE_EQ (segments[2].bpm, 109.09);
    EXPECT_FALSE (segments[0].steady || segments[0].fixed);

    // One bar of four quarter notes over 2.0 s.
    map.bars = std::make_shared<const std::vector<Bar>> (std::vector<Bar> { bars[0] });
    // All twelve beats are still in the map, so the fifth, at 2.0 s, closes this bar. With one
    // value there is nothing to smooth.
    const auto one = tempo_segments_of (map);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_DOUBLE_EQ (one[0].q, 0.5);
    EXPECT_DOUBLE_EQ (one[0].bpm, 120.0);

    map.bars = std::make_shared<const std::vector<Bar>>();
    EXPECT_TRUE (tempo_segments_of (map).empty());
}

// At either end the window holds just two values, and their median is their mean: 0.5 and 0.6 give
// 0.55. Inside, a lone outlier such as 1.0 among 0.5s vanishes. The results are compared exactly,
// without a tolerance.
TEST (TempoSegments, RunningMedianOfThree)
{
    struct Case
    {
        const char* name;
        std::vector<double> in;
        std::vector<double> out;
    };
    const Case cases[] = {
        { "empty", {}, {} },
        { "one value", { 0.7 }, { 0.7 } },
        { "two values", { 0.5, 0.6 }, { 0.55, 0.55 } },
        { "ends and middle", { 0.5, 0.6, 0.5 }, { 0.55, 0.5, 0.55 } },
        { "an outlier", { 0.5, 0.5, 1.0, 0.5, 0.5 }, { 0.5, 0.5, 0.5, 0.5, 0.5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (running_median3 (c.in), c.out) << c.name;
}

//==============================================================================
// The map's text with its evidence set aside: the golden file pins what the decoder made,
// not how zlib happens to pack the evidence bytes.
std::string decoded_text (const BeatMap& map)
{
    // Only the copy's evidence pointer is replaced, so the caller's map keeps its own.
    BeatMap copy = map;
    copy.evidence = std::make_shared<const Evidence>();
    return beat_map_to_text (copy);
}

TEST (DecodeDriver, DecodesTheSameEvidenceToTheSameMap)
{
    // 4/4 at 120 beats a minute, 3/4 at 100 from 24.5 s, with a stretch heard at half tempo
    // that the regrid step mends.
    decode_test::Song song;
    song.duration = 40.0;
    song.steady (0.5, 24.5, 0.5, 4).steady (24.5, 39.5, 0.6, 3).weak_offbeats (8.5, 16.5);
    const auto evidence = song.evidence();
    const auto first = decode_test::decoded_map (evidence, song.duration);
    const auto second = decode_test::decoded_map (evidence, song.duration);
    // The two runs are compared with their evidence included; only the golden comparison below
    // leaves it out.
    EXPECT_EQ (beat_map_to_text (first), beat_map_to_text (second));
    EXPECT_EQ (problems_of (first), "");
    // The caller gave no constraint, so this single one was added by the engine.
    ASSERT_EQ (first.constraints.size(), 1u);
    EXPECT_EQ (first.constraints[0].origin, "engine");

    // The macro must be a string literal, as it is joined to the file name at compile time.
    const std::filesystem::path golden = VELMORA_DECODER_FIXTURES "/decoded_map.json";
    const auto text = decoded_text (first);
    // A run that writes the file then compares the text with itself, so its passing says nothing
    // about whether the map is right.
    if (std::getenv ("VELMORA_WRITE_GOLDEN") != nullptr)
        write_file_atomically (golden, std::string_view (text), false);
    // Opened as binary so that line ends aren't translated on Windows, which would make equal
    // texts differ.
    std::ifstream in (golden, std::ios::binary);
    ASSERT_TRUE (in.good()) << golden << " is missing; run once with VELMORA_WRITE_GOLDEN=1 and check it by hand.";
    std::stringstream stored;
    stored << in.rdbuf();
    EXPECT_EQ (text, stored.str());
}

} // namespace
} // namespace velmora
