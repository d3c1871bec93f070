/*
 * Runs the whole stage A decode on synthetic evidence and checks the beats, segments, warnings and
 * errors that come out. SongBuilder writes a song's beats into byte codes, and decode hands these
 * to decode_stage_a with two onset views that point into the same evidence. The last tests skip
 * the decode: they build results by hand to check the softening of range fills and the conversion
 * to map beats. Beats and decoded beats run in parallel, so one index serves both.
 */
#include "beats_test_support.h"

#include "core/beatmap/constraint.h"
#include "core/beatmap/evidence.h"
#include "core/beats/beat_graph.h"
#include "core/beats/stage_a.h"
#include "core/decoder/decode_error.h"
#include "core/decoder/onset_codes.h"
#include "core/numbers/reference_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using beats_test::add_candidate;
using beats_test::builtin_params;

// One hop is 64 / 22050 s, about 2.9 ms, which is the grid that snapped beat times fall on.
constexpr std::int64_t onset_hop = 64;
constexpr std::int64_t onset_rate = 22050;

// The onset frame nearest to a time, and that frame's own time.
std::int64_t onset_frame (double t)
{
    return py_round (t * static_cast<double> (onset_rate) / static_cast<double> (onset_hop));
}

// Gives the time a snapped beat should have. For example, 2.5 s is nearest to frame 861, whose
// time is about 2.49905 s.
double onset_time (double t)
{
    return static_cast<double> (onset_frame (t) * onset_hop) / static_cast<double> (onset_rate);
}

// Evidence of a song: a five-frame bump in the beat codes at every beat the model heard, a
// weaker bump at every spurious time, a downbeat bump every fourth beat, and (when wanted) a
// one-frame onset peak at every true beat.
struct SongBuilder
{
    double duration = 30.0;
    std::vector<double> beats;
    // Holds indices into beats, not times. A missing beat loses only its beat bump; its onset and
    // any downbeat bump are still written.
    std::set<std::size_t> missing;
    std::vector<double> spurious;
    bool onsets = true;

    Evidence build() const
    {
        Evidence e;
        e.fps = 50.0;
        e.nFrames = static_cast<std::int64_t> (duration * 50.0);
        // Must equal the range the parameter set has tables for, or the decode refuses the
        // evidence.
        e.logitRange = { -8.0, 8.0 };
        auto& beat = e.beat.bytes;
        auto& downbeat = e.downbeat.bytes;
        beat.assign (static_cast<std::size_t> (e.nFrames), 0);
        downbeat.assign (static_cast<std::size_t> (e.nFrames), 0);
        // Writes five frames around the nearest one. A top of 250 gives 125, 200, 250, 200, 125,
        // so the middle frame is a clear maximum.
        const auto bump = [&] (std::vector<std::uint8_t>& codes, double t, std::uint8_t top) {
            const auto f = static_cast<std::int64_t> (py_round (t * 50.0));
            const std::uint8_t shape[] = { static_cast<std::uint8_t> (top / 2), static_cast<std::uint8_t> (top * 4 / 5), top,
                                           static_cast<std::uint8_t> (top * 4 / 5), static_cast<std::uint8_t> (top / 2) };
            // Frames outside the song are skipped, which a beat at 0.0 needs. Codes are
            // overwritten and not added, so where two bumps overlap the later one wins.
            for (std::int64_t d = -2; d <= 2; ++d)
                if (f + d >= 0 && f + d < e.nFrames)
                    codes[static_cast<std::size_t> (f + d)] = shape[d + 2];
        };
        for (std::size_t i = 0; i < beats.size(); ++i)
        {
            if (! missing.contains (i))
                bump (beat, beats[i], 250);
            if (i % 4 == 0)
                bump (downbeat, beats[i], 240);
        }
        // A top of 110 is high enough to be picked as a peak but well below the 250 of a true
        // beat, so the path can leave it out.
        for (const double t : spurious)
            bump (beat, t, 110);

        // The extra frame gives an onset at the very end a slot: 30 s is frame 10336, so n is
        // 10337. The onset writes below have no range check, so beats must lie between 0 and
        // duration.
        const auto n = onset_frame (duration) + 1;
        e.onset.hop = onset_hop;
        e.onset.sampleRate = onset_rate;
        e.onset.n = n;
        e.onset.full.scale = 1.0;
        e.onset.full.data.bytes.assign (static_cast<std::size_t> (n), 0);
        // The low band stays silent in each song; onset peaks go into the full band alone.
        e.onset.low.scale = 1.0;
        e.onset.low.data.bytes.assign (static_cast<std::size_t> (n), 0);
        if (onsets)
            for (const double t : beats)
                e.onset.full.data.bytes[static_cast<std::size_t> (onset_frame (t))] = 200;
        return e;
    }
};

// The view holds a bare pointer into the evidence, so the evidence must outlive it and its bytes
// must not be resized meanwhile.
OnsetCodes full_view (const Evidence& e)
{
    return { e.onset.full.data.bytes.data(), static_cast<std::int64_t> (e.onset.full.data.bytes.size()), e.onset.hop,
             e.onset.sampleRate };
}

OnsetCodes low_view (const Evidence& e)
{
    return { e.onset.low.data.bytes.data(), static_cast<std::int64_t> (e.onset.low.data.bytes.size()), e.onset.hop,
             e.onset.sampleRate };
}

// The duration is given apart from the evidence: some tests pass 10.0 while the builder keeps its
// default 30 s of frames.
BeatsAndSegments decode (const Evidence& e, const std::vector<Constraint>& constraints, double duration = 30.0,
                         const DecoderParams& params = builtin_params())
{
    return decode_stage_a (e, constraints, params, duration, full_view (e), low_view (e));
}

// Each time is computed from the start and not summed, so rounding errors do not pile up. The end
// is left out, with a small margin: 0.5 to 30.0 in steps of 0.5 gives 59 beats, the last at 29.5.
std::vector<double> steady_beats (double start, double step, double end)
{
    std::vector<double> t;
    for (int i = 0; start + step * i < end - 1e-9; ++i)
        t.push_back (start + step * i);
    return t;
}

Constraint pin_beat (double t, const char* origin)
{
    Constraint c;
    c.kind = "PinBeat";
    c.origin = origin;
    c.t = t;
    return c;
}

bool has_flag (const Beat& b, const char* flag)
{
    return b.has_flag (flag);
}

//==============================================================================
TEST (StageA, DecodesASteadySongWithMissingAndSpuriousPeaks)
{
    SongBuilder song;
    song.beats = steady_beats (0.5, 0.5, 30.0);
    // Indices 10, 31, 32 and 47 are the beats at 5.5, 16.0, 16.5 and 24.0 s, so both single holes
    // and a double one are covered.
    song.missing = { 10, 31, 32, 47 };
    song.spurious = { 3.25, 12.27, 20.75, 26.2 };
    const auto evidence = song.build();
    const auto result = decode (evidence, {});

    // 59 beats less 4 missing plus 4 spurious: the weak bumps do become peaks, and it is the path
    // that must reject them.
    EXPECT_EQ (result.peaks.size(), song.beats.size() - song.missing.size() + song.spurious.size());
    ASSERT_EQ (result.beats.size(), song.beats.size());
    for (std::size_t i = 0; i < song.beats.size(); ++i)
    {
        const auto& beat = result.beats[i];
        EXPECT_EQ (beat.id, static_cast<std::int64_t> (i) + 1) << i;
        // Holds for the fills too, because a missing beat still has its onset and is snapped to
        // it.
        EXPECT_DOUBLE_EQ (beat.t, onset_time (song.beats[i])) << i;
        EXPECT_TRUE (has_flag (beat, "snapped")) << i;
        EXPECT_EQ (beat.src, song.missing.contains (i) ? "fill" : "model") << i;
        EXPECT_FALSE (beat.locked) << i;
        ASSERT_TRUE (beat.tModel.has_value()) << i;
        // The model time keeps the place before snapping, on the 0.5 s grid.
        EXPECT_NEAR (*beat.tModel, song.beats[i], 1e-9) << i;
        EXPECT_EQ (has_flag (beat, "segment-start"), i == 0) << i;
    }
    EXPECT_TRUE (result.warnings.empty());

    // A model beat at a steady tempo, snapped: PB of its code alone.
    EXPECT_EQ (result.beats[20].conf, builtin_params().PB[250]);
    // A zero tempo cost explains why the confidence above is the plain table value.
    EXPECT_EQ (result.decoded_beats[20].tempo_cost, 0);
    // A fill: c_fill times the tempo term.
    EXPECT_NEAR (result.beats[10].conf, builtin_params().c_fill, 1e-12);

    ASSERT_EQ (result.segments.size(), 1u);
    const auto& segment = result.segments[0];
    EXPECT_EQ (segment.first, 0);
    ASSERT_EQ (segment.times.size(), song.beats.size());
    // Filling a hole during the search is not bridging, so the four fills leave these marks at 0.
    EXPECT_EQ (segment.bridged, std::vector<std::uint8_t> (song.beats.size(), 0));
    EXPECT_EQ (segment.LD1[0], builtin_params().LD1[240]) << "a downbeat";
    EXPECT_EQ (segment.LD1[1], builtin_params().LD1[0]) << "not a downbeat";
    EXPECT_EQ (segment.evidence[10], 0) << "a fill far from every peak scores the prior";
    EXPECT_EQ (segment.evidence[11], 1);
    // Scores the path again on a graph built from the returned candidates, so the reported score
    // must belong to the reported path.
    EXPECT_EQ (result.path.score, BeatGraph (result.candidates, {}, builtin_params()).path_score (result.path));
}

TEST (StageA, UnsnappedModelBeatsTakeCNosnap)
{
    SongBuilder song;
    song.beats = steady_beats (0.0, 0.5, 10.0);
    // Without onset peaks there is nothing to snap to, so beats stay at their model times.
    song.onsets = false;
    const auto result = decode (song.build(), {}, 10.0);
    ASSERT_EQ (result.beats.size(), 20u);
    EXPECT_NEAR (result.beats[5].t, 2.5, 1e-9);
    EXPECT_FALSE (has_flag (result.beats[5], "snapped"));
    // The factor is written out as a number, so a change to the built-in set shows up here.
    EXPECT_EQ (result.beats[5].conf, builtin_params().PB[250] * 0.8);
}

// Silence is valid input: the decode returns empty results with no warning and does not throw.
TEST (StageA, NoEvidenceGivesNoBeats)
{
    SongBuilder song;
    const auto result = decode (song.build(), {});
    EXPECT_TRUE (result.peaks.empty());
    EXPECT_EQ (result.candidates.size(), 0u);
    EXPECT_TRUE (result.path.indices.empty());
    EXPECT_TRUE (result.beats.empty());
    EXPECT_TRUE (result.segments.empty());
    EXPECT_TRUE (result.warnings.empty());
}

TEST (StageA, RefusesEvidenceQuantisedOverAnotherRange)
{
    auto params = builtin_params();
    // Moves the top of the parameter set's range, so evidence with the usual [-8.0, 8.0] no longer
    // fits.
    params.zHi = 10.0;
    struct Case { const char* name; std::vector<double> range; const char* message; };
    const Case cases[] = {
        { "another top", { -8.0, 8.0 },
          "The evidence was quantised over [-8.0, 8.0], but the parameter set 'stage-ab-4' has tables for [-8.0, 10.0]." },
        { "no range", {}, "The evidence was quantised over [], but the parameter set 'stage-ab-4' has tables for [-8.0, 10.0]." },
        { "three numbers", { -8.0, 10.0, 1.5 },
          "The evidence was quantised over [-8.0, 10.0, 1.5], but the parameter set 'stage-ab-4' has tables for [-8.0, 10.0]." },
    };
    for (const auto& c : cases)
    {
        SongBuilder song;
        auto evidence = song.build();
        // Compared as a whole list: the last case starts with the right two numbers and is still
        // refused for its third.
        evidence.logitRange = c.range;
        try
        {
            (void) decode (evidence, {}, 30.0, params);
            ADD_FAILURE() << c.name << ": no error";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), c.message) << c.name;
        }
    }
}

TEST (StageA, RefusesABrokenSetAndABrokenTempoRange)
{
    SongBuilder song;
    const auto evidence = song.build();
    auto broken = builtin_params();
    broken.A_cap = 1;
    EXPECT_THROW ((void) decode (evidence, {}, 30.0, broken), ParamsError);

    // This range has neither pMin nor pMax, so the refusal by the constraint split must come
    // through the full decode as a DecodeError.
    Constraint range;
    range.kind = "TempoRange";
    range.origin = "user";
    range.t0 = 1.0;
    range.t1 = 2.0;
    try
    {
        (void) decode (evidence, { range });
        ADD_FAILURE() << "no error";
    }
    catch (const DecodeError& e)
    {
        EXPECT_EQ (e.code, "E_CONSTRAINTS");
    }
}

//==============================================================================
struct PinCase
{
    const char* name;
    std::vector<Constraint> constraints;
    const char* src;
    bool locked;
    // False when no model peak lies near the pin, in which case the map beat has no model time at
    // all.
    bool has_model_time;
    double conf;
};

TEST (StageA, PinnedBeatsBelongToTheUserUnlessOnlyTheEnginePinnedThem)
{
    // One isolated model peak at 5.0 s; the pins lie near it.
    SongBuilder song;
    song.beats = { 5.0 };
    song.onsets = false;
    const auto evidence = song.build();
    const auto& params = builtin_params();

    // A pin at 5.05 is 0.05 s from the peak and takes its model time; one at 9.0 is out of reach.
    // In the last case the pins are 0.2 ms apart and become one beat, and the user's claim wins
    // over the engine's.
    const PinCase cases[] = {
        { "a user pin near a peak", { pin_beat (5.05, "user") }, "user", true, true, 1.0 },
        { "a user pin far from peaks", { pin_beat (9.0, "user") }, "user", true, false, 1.0 },
        { "an engine pin near a peak", { pin_beat (5.05, "engine") }, "model", false, true, params.PB[250] * params.c_nosnap },
        { "an engine pin far from peaks", { pin_beat (9.0, "engine") }, "fill", false, false, params.c_fill },
        { "pinned by both", { pin_beat (5.05, "engine"), pin_beat (5.0502, "user") }, "user", true, true, 1.0 },
    };
    for (const auto& c : cases)
    {
        const auto result = decode (evidence, c.constraints);
        // The path may hold the model beat as well as the pin, so the pinned beat is looked up by
        // kind and not by a fixed index.
        const Beat* pinned = nullptr;
        for (std::size_t i = 0; i < result.beats.size(); ++i)
            if (result.decoded_beats[i].kind == beat_pinned)
                pinned = &result.beats[i];
        ASSERT_NE (pinned, nullptr) << c.name;
        EXPECT_EQ (pinned->src, c.src) << c.name;
        EXPECT_EQ (pinned->locked, c.locked) << c.name;
        EXPECT_EQ (pinned->tModel.has_value(), c.has_model_time) << c.name;
        if (c.has_model_time)
        {
            // The model time is that of the peak, not the time of the pin.
            EXPECT_NEAR (*pinned->tModel, 5.0, 1e-9) << c.name;
        }
        EXPECT_DOUBLE_EQ (pinned->conf, c.conf) << c.name;
        EXPECT_FALSE (has_flag (*pinned, "snapped")) << c.name;
    }
}

TEST (StageA, PinnedBeatsKeepTheirTimeNextToAnOnset)
{
    SongBuilder song;
    song.beats = steady_beats (0.0, 0.5, 10.0);
    const auto evidence = song.build();
    // The onset for the beat at 4.0 lies at about 3.9996 s, only 1.4 ms from the pin, so snapping
    // would move this beat if it applied to pins.
    const auto result = decode (evidence, { pin_beat (4.001, "user") }, 10.0);
    bool found = false;
    for (const auto& beat : result.beats)
        if (beat.src == "user")
        {
            EXPECT_EQ (beat.t, 4.001);
            found = true;
        }
    // Without this the test would pass when no user beat came out at all.
    EXPECT_TRUE (found);
}

TEST (StageA, WarnsOfEveryGapStepInsideATempoRange)
{
    // A user range with a pin is held: its 15 s holes are too long to fill, so the path crosses
    // each by a gap inside the range.
    SongBuilder song;
    song.duration = 50.0;
    // Each run has 11 beats, because the end of from + 5.1 still lets in from + 5.0. The runs
    // cover 0.5 to 5.5, 20 to 25 and 40 to 45 s.
    for (const double from : { 0.5, 20.0, 40.0 })
        for (const double t : steady_beats (from, 0.5, from + 5.1))
            song.beats.push_back (t);
    const auto evidence = song.build();

    Constraint range;
    range.kind = "TempoRange";
    range.origin = "user";
    range.t0 = 0.0;
    range.t1 = 50.0;
    range.pMin = 0.45;
    range.pMax = 0.55;
    const auto result = decode (evidence, { range, pin_beat (2.0, "user") }, 50.0);
    // One warning for each hole that the path crosses, so the same code appears twice and is not
    // merged.
    EXPECT_EQ (result.warnings, (std::vector<std::string> { "W_TEMPO_RANGE_SPARSE", "W_TEMPO_RANGE_SPARSE" }));

    // Both sides of each hole are steady at one tempo, so bridging fills them.
    ASSERT_EQ (result.segments.size(), 1u);
    std::size_t bridged = 0;
    for (const auto& beat : result.beats)
        bridged += has_flag (beat, "bridged") ? 1 : 0;
    // At 0.5 s per beat, 14.5 s is 29 intervals with 28 beats inside, and 15 s is 30 intervals
    // with 29 inside.
    EXPECT_EQ (bridged, 28u + 29u) << "5.5 s to 20 s and 25 s to 40 s";
    EXPECT_EQ (result.segments[0].bridged[0], 0);
    // Beats 0 to 10 are the first run, so index 11 is the first one put in by bridging.
    EXPECT_EQ (result.segments[0].bridged[11], 1);
    EXPECT_EQ (result.segments[0].times.size(), result.beats.size());
}

//==============================================================================
// A decode of three candidates in a user range, for the softening rule alone.
struct SoftenFixture
{
    // Grows with each call of result, so a fixture serves one case. The graph must be built after
    // that call, once the candidates are there.
    BeatCandidates candidates;
    DecoderParams params = builtin_params();

    // The three lists run in parallel, one entry per beat, and beats are placed 0.5 s apart.
    StageAResult result (std::vector<std::int32_t> kinds, std::vector<double> confs, std::vector<bool> starts)
    {
        StageAResult r;
        for (std::size_t i = 0; i < kinds.size(); ++i)
        {
            DecodedBeat b;
            b.time = 0.5 * static_cast<double> (i);
            b.kind = kinds[i];
            b.confidence = confs[i];
            b.segment_start = starts[i];
            // A bridged beat has no candidate behind it. One is still added below for its place,
            // so that index i keeps meaning the same beat and candidate.
            b.candidate = kinds[i] == beat_bridged ? -1 : static_cast<std::int64_t> (i);
            r.decoded_beats.push_back (b);
            add_candidate (candidates, b.time, kinds[i] == beat_range_fill ? candidate_range_fill : candidate_peak, 0);
        }
        return r;
    }
};

TEST (StageA, RangeFillsInAUserRangeTakeTheirNeighboursConfidence)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> kinds;
        std::vector<double> confs;
        std::vector<bool> starts;
        bool user;
        std::size_t fill;
        double softened;
    };
    // The search stays within the fill's segment. In the five-beat case the fill at index 2 starts
    // a segment, so 0.9 and 0.6 do not count; index 3 is passed over, and 0.8 at index 4 is taken.
    // With no model beat in the segment, or in an engine range, the fill keeps its 0.1.
    const Case cases[] = {
        { "the lower of the two", { 0, 2, 0 }, { 0.7, 0.1, 0.4 }, { true, false, false }, true, 1, 0.4 },
        { "the one before when lower", { 0, 2, 0 }, { 0.4, 0.1, 0.7 }, { true, false, false }, true, 1, 0.4 },
        { "the one before on a tie", { 0, 2, 0 }, { 0.4, 0.1, 0.4 }, { true, false, false }, true, 1, 0.4 },
        { "at a segment start, the one after", { 0, 2, 0 }, { 0.7, 0.1, 0.4 }, { true, true, false }, true, 1, 0.4 },
        { "the one after in another segment", { 0, 2, 0 }, { 0.4, 0.1, 0.2 }, { true, false, true }, true, 1, 0.4 },
        { "no model beat in its segment", { 0, 2, 0 }, { 0.4, 0.1, 0.2 }, { true, true, true }, true, 1, 0.1 },
        { "only the nearest model beat counts", { 0, 0, 2, 3, 0 }, { 0.9, 0.6, 0.1, 0.2, 0.8 }, { true, false, true, false, false }, true, 2, 0.8 },
        { "the engine's range", { 0, 2, 0 }, { 0.7, 0.1, 0.4 }, { true, false, false }, false, 1, 0.1 },
    };
    for (const auto& c : cases)
    {
        SoftenFixture f;
        auto r = f.result (c.kinds, c.confs, c.starts);
        const BeatGraph graph (f.candidates, { { 0.0, 10.0, 0.4, 0.6, c.user } }, f.params);
        r.soften_range_fills (graph);
        // Exact equality works because the confidence is taken over from a neighbour, not
        // averaged.
        EXPECT_EQ (r.decoded_beats[c.fill].confidence, c.softened) << c.name;
    }
}

//==============================================================================
TEST (MapBeats, CarryIdsSourcesLocksAndFlags)
{
    StageAResult r;
    // The peaks at 1.0 and 2.0 s are what pinned beats are matched against for their model time.
    r.peaks = { { 50, 200, 1.0 }, { 100, 200, 2.0 } };
    const auto add = [&] (double t, double model, std::int32_t kind, bool snapped, bool start, bool engine) {
        DecodedBeat b;
        b.time = t;
        b.model_time = model;
        b.kind = kind;
        b.snapped = snapped;
        b.segment_start = start;
        b.engine_pin = engine;
        // Computed before the beat is appended, so beat i has 0.25 * i and a mix-up in order would
        // show in the final check.
        b.confidence = 0.25 * static_cast<double> (r.decoded_beats.size());
        r.decoded_beats.push_back (b);
    };
    add (1.03, 1.03, beat_pinned, false, true, false);  // user pin near a peak
    add (1.5, 1.5, beat_bridged, false, false, false);
    add (1.99, 1.98, beat_model, true, false, false);
    add (2.5, 2.5, beat_pinned, false, true, true);     // engine pin far from peaks
    add (2.75, 2.7, beat_gap_fill, true, false, false);
    add (3.2, 3.1, beat_range_fill, false, false, false);

    const auto beats = make_map_beats (r, 3.0, 0.07);
    ASSERT_EQ (beats.size(), 6u);
    struct Expected { std::int64_t id; double t; std::optional<double> model; const char* src; bool locked; std::vector<std::string> flags; };
    // The first pin is 0.03 s from the peak at 1.0, within the reach of 0.07, and takes that time
    // as its model time. The last beat's model time of 3.1 is cut to the limit of 3.0, while its
    // own time of 3.2 is left as it is.
    const Expected expected[] = {
        { 1, 1.03, 1.0, "user", true, { "segment-start" } },
        { 2, 1.5, 1.5, "fill", false, { "bridged" } },
        { 3, 1.99, 1.98, "model", false, { "snapped" } },
        { 4, 2.5, std::nullopt, "fill", false, { "segment-start" } },
        { 5, 2.75, 2.7, "fill", false, { "snapped" } },
        { 6, 3.2, 3.0, "fill", false, {} },
    };
    for (std::size_t i = 0; i < beats.size(); ++i)
    {
        EXPECT_EQ (beats[i].id, expected[i].id) << i;
        EXPECT_EQ (beats[i].t, expected[i].t) << i;
        EXPECT_EQ (beats[i].tModel, expected[i].model) << i;
        EXPECT_EQ (beats[i].src, expected[i].src) << i;
        EXPECT_EQ (beats[i].locked, expected[i].locked) << i;
        EXPECT_EQ (beats[i].flags, expected[i].flags) << i;
        EXPECT_EQ (beats[i].conf, 0.25 * static_cast<double> (i)) << i;
    }

    // An engine pin with a peak in reach names the model as its source.
    r.decoded_beats[3].time = 2.05;
    EXPECT_EQ (make_map_beats (r, 3.0, 0.07)[3].src, "model");
}

} // namespace
} // namespace velmora
