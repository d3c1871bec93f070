/*
 * Exercises the pass that corrects runs of beats decoded at half or double the song's tempo. The
 * larger tests decode a synthetic click track with a tempo range that forces a wrong beat length,
 * drop that range, and hand the map to relevel_map, whose result and report are then compared with
 * the true clicks or with a second run. The smaller ones build half-second maps by hand to check
 * the choice of kept beat, the finishing step, the renumbering and the refresh of positions. Maps
 * share their beats, bars and evidence through pointers, so a changed vector is copied first, and
 * pointer equality shows that a map was left alone.
 */
#include "click_analysis.h"

#include "core/checks/map_checks.h"
#include "core/decoder/decode_driver.h"
#include "core/decoder/decode_full.h"
#include "core/decoder/map_renumbering.h"
#include "core/decoder/relevel_pass.h"
#include "core/editing/halving.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using decoder_test::AnalysisFolder;
using decoder_test::ClickTrack;

// The seq follows the id, so order and identity agree unless a test changes one of them. Times and
// period bounds stay unset; the caller fills in what the kind needs.
velmora::Constraint constraint (std::int64_t id, const char* kind, const char* origin)
{
    velmora::Constraint c;
    c.id = id;
    c.seq = id;
    c.kind = kind;
    c.origin = origin;
    c.status = "ok";
    return c;
}

velmora::Constraint tempo_range (std::int64_t id, const char* origin, double t0, double t1, double period)
{
    auto c = constraint (id, "TempoRange", origin);
    c.t0 = t0;
    c.t1 = t1;
    // The bounds leave about 5% on either side of the wanted beat length: a period of 1.0 s gives
    // 0.952 to 1.05 s, which shuts out the half-second beats of the clicks.
    c.pMin = period / 1.05;
    c.pMax = period * 1.05;
    return c;
}

// Beats every half second from 0 s, each at its model time, in bars of four.
velmora::BeatMap hand_map (std::size_t count)
{
    velmora::BeatMap map;
    auto beats = std::make_shared<std::vector<velmora::Beat>>();
    for (std::size_t i = 0; i < count; ++i)
    {
        velmora::Beat b;
        // Ids run 10, 13, 16 and so on, never equal to a position plus one in these short maps, so
        // a test can tell renumbered beats from untouched ones.
        b.id = 10 + 3 * static_cast<std::int64_t> (i);
        b.t = 0.5 * static_cast<double> (i);
        b.tModel = b.t;
        b.conf = 0.9;
        b.src = "model";
        beats->push_back (b);
    }
    auto bars = std::make_shared<std::vector<velmora::Bar>>();
    for (std::size_t first = 0; first < count; first += 4)
    {
        velmora::Bar bar;
        bar.id = 50 + static_cast<std::int64_t> (bars->size());
        bar.startBeatId = (*beats)[first].id;
        // The last bar takes the beats that are left. Ten beats give bars of 4, 4 and 2, and the
        // short one is marked "final" below, while 8 or 12 beats give whole bars only.
        bar.beatCount = static_cast<std::int64_t> (std::min<std::size_t> (4, count - first));
        bar.num = 4;
        bar.den = 4;
        bar.beatLengths.assign (static_cast<std::size_t> (bar.beatCount), 1);
        bar.subdiv = "binary";
        bar.partial = bar.beatCount == 4 ? "none" : "final";
        bar.meterSrc = "model";
        bar.sigConf = "high";
        bars->push_back (bar);
    }
    map.beats = beats;
    map.bars = bars;
    return map;
}

// A copy of a decoded map whose beats from t0 to t1 were decoded at another beat length; the
// track has weak clicks between its beats there.
velmora::BeatMap decoded_with_run (const AnalysisFolder& folder, double t0, double t1, double run_period)
{
    // Weak clicks between the beats give the evidence something at the quarter second, which a run
    // decoded at 0.25 s needs. They cover the same span as the forced range.
    ClickTrack track;
    track.offbeats_from = t0;
    track.offbeats_to = t1;
    decoder_test::put_click_analysis (folder, track, decoder_test::click_manifest (track), false);
    auto set = velmora::DecoderParams::builtin ("stage-ab-6");
    // With the pass switched off, the decode itself cannot correct the run that the tempo range is
    // about to force, so the caller receives the wrong tempo intact.
    set.relevel = 0;
    const auto analysis = velmora::read_cached_analysis (folder.folder, false);
    auto map = velmora::decode_full (analysis, { "click.wav", std::nullopt }, set, {}, false, {},
                                     { tempo_range (1, "user", t0, t1, run_period) })
                   .map;
    // The run stays as decoded; the range that forced it goes, and the map is stored as
    // decoded with the relevelling set.
    map.constraints.clear();
    // The engine record is held by shared pointer, so it is copied before its parameters change
    // and then swapped in. The stored setting must say 1, because the decode above recorded 0.
    auto engine = std::make_shared<velmora::Engine> (*map.engine);
    engine->params.set ("relevel", velmora::Json (1));
    map.engine = engine;
    return map;
}

// A 48-second track whose beats are decoded at run_period in two runs of run_length seconds,
// from 8.3 s and from 26.3 s, and at the half second elsewhere: two tries for the relevel pass.
velmora::BeatMap decoded_with_two_runs (const AnalysisFolder& folder, double run_period, double run_length)
{
    ClickTrack track;
    track.seconds = 48.0;
    track.offbeats_from = 8.3;
    // One stretch of weak clicks reaches from the start of the first run to the end of the second,
    // so it also covers the correctly decoded gap. With a run length of 10.4 s the ranges are 8.3
    // to 18.7 s and 26.3 to 36.7 s, and the weak clicks last from 8.3 to 36.7 s.
    track.offbeats_to = 26.3 + run_length;
    decoder_test::put_click_analysis (folder, track, decoder_test::click_manifest (track), false);
    auto set = velmora::DecoderParams::builtin ("stage-ab-6");
    set.relevel = 0;
    const auto analysis = velmora::read_cached_analysis (folder.folder, false);
    auto map = velmora::decode_full (analysis, { "click.wav", std::nullopt }, set, {}, false, {},
                                     { tempo_range (1, "user", 8.3, 8.3 + run_length, run_period),
                                       tempo_range (2, "user", 26.3, 26.3 + run_length, run_period) })
                   .map;
    map.constraints.clear();
    auto engine = std::make_shared<velmora::Engine> (*map.engine);
    engine->params.set ("relevel", velmora::Json (1));
    map.engine = engine;
    return map;
}

// An empty string means that the checks found nothing. Comparing text rather than a count puts the
// problems themselves into the failure message.
std::string problems_of (const velmora::BeatMap& map)
{
    std::string text;
    for (const auto& p : velmora::check_beat_map (map))
        text += velmora::problem_text (p) + "\n";
    return text;
}

// Follows one correction from start to end: the report's period, proposal and step, then the
// beats, bars, constraints and next ids of the finished map. Both directions share these checks
// and differ only in the action and in whether a kept beat is reported.
TEST (RelevelPass, ARunAtTheWrongTempoIsCorrected)
{
    struct Case
    {
        const char* name;
        double run_period; ///< seconds between the run's beats as first decoded
        double run_end;    ///< seconds; the run lasts from 8.5 s to here
        const char* kind;
        std::int32_t action;
        const char* keep_from;
        const char* step_kind; ///< the step of the tempo edit's constraints after finishing
    };
    // A fast run adds four intervals a second where the right tempo adds two, so its length
    // matters more to the song's typical interval. From 8.5 to 17.0 s it makes 34 intervals;
    // ending at 20.5 s like the slow one, it would make 48.
    const Case cases[] = {
        { "slow run doubled", 1.0, 20.5, "slow", 0, "", "relevel" },
        // Shorter, so that the half-second beats still make most of the song.
        { "fast run halved", 0.25, 17.0, "fast", 1, "logits", "relevel" },
    };
    for (const auto& c : cases)
    {
        const AnalysisFolder folder;
        // The forced range starts 0.2 s before the run's first beat at 8.5 s and ends 0.2 s after
        // its last. Both end beats therefore lie well inside it, and the neighbouring half-second
        // beats lie outside.
        auto given = decoded_with_run (folder, 8.3, c.run_end + 0.2, c.run_period);
        // A user pin far from the run, and next ids above everything in the map.
        auto pin = constraint (7, "PinBeat", "user");
        pin.t = (*given.beats)[2].t;
        given.constraints.push_back (pin);
        given.nextIds.beats = 1000;
        given.nextIds.bars = 900;
        given.nextIds.constraints = 40;
        given.nextIds.sections = 5;
        given.nextIds.cues = 6;
        // Keeps the pointer so that the end of the loop can show that the pass built new beats
        // rather than writing into the given ones.
        const auto given_beats = given.beats;

        int cancel_calls = 0;
        velmora::RelevelReport report;
        report.period = 99.0; // reset by the pass
        const auto result = velmora::relevel_map (given, velmora::DecoderParams::builtin ("stage-ab-6"), report,
                                                  [&] { ++cancel_calls; });

        ASSERT_TRUE (report.period.has_value()) << c.name;
        // The period must be that of the song, not of the run: 0.5 s although part of the map has
        // beats 1.0 or 0.25 s apart. The proposal is judged against it.
        EXPECT_NEAR (*report.period, 0.5, 0.01) << c.name;
        ASSERT_TRUE (report.steadiness.has_value()) << c.name;
        ASSERT_EQ (report.proposals.size(), 1U) << c.name;
        const auto& proposal = report.proposals[0];
        EXPECT_EQ (proposal.kind, c.kind) << c.name;
        EXPECT_EQ (proposal.reason, "") << c.name;
        EXPECT_NEAR (proposal.t0, 8.5, 0.01) << c.name;
        EXPECT_NEAR (proposal.t1, c.run_end, 0.01) << c.name;
        ASSERT_EQ (report.steps.size(), 1U) << c.name;
        const auto& step = report.steps[0];
        EXPECT_EQ (step.action, c.action) << c.name;
        EXPECT_EQ (step.keep_from, c.keep_from) << c.name;
        // Only a halving has to choose which of two alternating sets of beats survives, so only
        // action 1 reports a kept beat. A doubling keeps the beats it has and adds new ones
        // between them.
        EXPECT_EQ (step.keep.has_value(), c.action == 1) << c.name;
        EXPECT_EQ (step.code, "") << c.name;
        ASSERT_TRUE (step.fit.has_value()) << c.name;
        EXPECT_GE (step.fit->beatsFound, step.fit->beatsExpected) << c.name;
        EXPECT_TRUE (step.applied) << c.name;
        // The callback runs once for the one try. A pass that polled it without making a try would
        // break this count, and so would one that tried the run twice.
        EXPECT_EQ (cancel_calls, 1) << c.name;

        // Beats every half second again, numbered from 1, and a valid map.
        EXPECT_EQ (problems_of (result), "") << c.name;
        const auto clicks = decoder_test::click_times (ClickTrack {});
        // The sizes must agree before the loop indexes both lists by the same position, hence an
        // assertion that stops the test rather than an expectation.
        ASSERT_EQ (result.beats->size(), clicks.size()) << c.name;
        for (std::size_t i = 0; i < clicks.size(); ++i)
        {
            EXPECT_NEAR ((*result.beats)[i].t, clicks[i], 0.011) << c.name << ", beat " << i;
            EXPECT_EQ ((*result.beats)[i].id, static_cast<std::int64_t> (i) + 1) << c.name << ", beat " << i;
        }
        bool relevelled = false;
        for (std::size_t k = 0; k < result.bars->size(); ++k)
        {
            const auto& bar = (*result.bars)[k];
            EXPECT_EQ (bar.id, static_cast<std::int64_t> (k) + 1) << c.name << ", bar " << k;
            // The loop above has shown that beat ids count from 1, so a start id minus 1 is the
            // index of the bar's first beat. Bars starting after 8.0 s and before the run's end
            // must carry the flag, and the others must not.
            const bool inside = (*result.beats)[static_cast<std::size_t> (bar.startBeatId - 1)].t > 8.0
                                && (*result.beats)[static_cast<std::size_t> (bar.startBeatId - 1)].t < c.run_end;
            EXPECT_EQ (bar.has_flag ("relevelled"), inside) << c.name << ", bar " << k;
            relevelled = relevelled || bar.has_flag ("relevelled");
        }
        // Without this, a run that held no bar start at all would satisfy the loop with the flag
        // absent everywhere.
        EXPECT_TRUE (relevelled) << c.name;

        // The user's pin keeps its id; the edit's constraints are the engine's, after it.
        ASSERT_GE (result.constraints.size(), 2U) << c.name;
        EXPECT_EQ (result.constraints[0].id, 7) << c.name;
        EXPECT_EQ (result.constraints[0].origin, "user") << c.name;
        for (std::size_t i = 1; i < result.constraints.size(); ++i)
        {
            const auto& made = result.constraints[i];
            // New ids continue from the largest user id, here 7, so the edit's constraints become
            // 8, 9 and so on. They are not drawn from the next constraint id, which was set to 40.
            EXPECT_EQ (made.id, 7 + static_cast<std::int64_t> (i)) << c.name;
            EXPECT_EQ (made.seq, made.id) << c.name;
            EXPECT_EQ (made.origin, "engine") << c.name;
            EXPECT_EQ (made.step, c.step_kind) << c.name;
        }
        EXPECT_EQ (result.constraints[1].kind, "TempoRange") << c.name;

        // Next ids are never lowered.
        EXPECT_EQ (result.nextIds.beats, 1000) << c.name;
        EXPECT_EQ (result.nextIds.bars, 900) << c.name;
        EXPECT_EQ (result.nextIds.constraints, 40) << c.name;
        EXPECT_EQ (result.nextIds.sections, 5) << c.name;
        EXPECT_EQ (result.nextIds.cues, 6) << c.name;

        EXPECT_EQ (given.beats, given_beats) << c.name << ": the given map is not changed";
        EXPECT_EQ (given.constraints.size(), 1U) << c.name;
    }
}

// An edit is thrown away when it would take away a correction of the user's, or when its
// re-fit leaves the range without the beats it should hold; the map stays as given.
// Tries made ahead on several threads, and re-fits that start from an earlier search of the
// song, must give the map and the report that tries made one by one from the song's start give.
TEST (RelevelPass, TheResultIsTheSameOnAnyThreadsAndFromAnEarlierSearch)
{
    struct Case
    {
        const char* name;
        double run_period;
        double run_end; ///< the end of the run, or the length of each of two
        // The number of runs in the track, and so of steps expected in the report. It also selects
        // the builder and with it the meaning of run_end.
        std::size_t tries;
    };
    // Two slow runs, so that a try made ahead on several threads must be made again once the
    // first edit is kept; and one fast run.
    const Case cases[] = { { "slow runs doubled", 1.0, 10.4, 2 }, { "fast run halved", 0.25, 17.0, 1 } };
    const auto set = velmora::DecoderParams::builtin ("stage-ab-6");
    for (const auto& c : cases)
    {
        const AnalysisFolder folder;
        const auto given = c.tries == 2 ? decoded_with_two_runs (folder, c.run_period, c.run_end)
                                        : decoded_with_run (folder, 8.3, c.run_end + 0.2, c.run_period);
        velmora::RelevelReport one_by_one;
        // The reference result is made with neither an earlier search nor a thread count. Each
        // later variant must match it, so a slip in the reference itself would go unnoticed here;
        // the test above checks correctness.
        const auto expected = velmora::relevel_map (given, set, one_by_one, {});
        // If the run count were wrong, the loops below would compare fewer tries than intended.
        // With two runs, the kept first edit changes the map beneath the second try, so a result
        // prepared ahead for it is out of date.
        ASSERT_EQ (one_by_one.steps.size(), c.tries) << c.name;
        // The first edit is kept, so the second try is made on the edited map.
        ASSERT_TRUE (one_by_one.steps[0].applied) << c.name;
        // Any earlier decode of the same evidence will do: one without the run's range.
        const auto earlier = velmora::run_decoder (*given.evidence, set, given.source.durationSec, {}, false, {},
                                                   std::nullopt);
        ASSERT_NE (earlier.stageA.search, nullptr) << c.name;
        // One thread tests the reuse of the earlier search by itself; four threads add the tries
        // made ahead. A failure with four only therefore points at the threading.
        for (const unsigned threads : { 1U, 4U })
        {
            const auto name = std::string (c.name) + ", " + std::to_string (threads) + " threads";
            velmora::RelevelReport report;
            // The search is passed as a plain pointer, so the decode that owns it has to outlive
            // this call. It is declared outside the thread loop and serves both rounds.
            const auto result = velmora::relevel_map (given, set, report, {}, earlier.stageA.search.get(), threads);
            ASSERT_EQ (report.steps.size(), one_by_one.steps.size()) << name;
            for (std::size_t k = 0; k < one_by_one.steps.size(); ++k)
            {
                EXPECT_EQ (report.steps[k].applied, one_by_one.steps[k].applied) << name << ", try " << k;
                EXPECT_EQ (report.steps[k].keep, one_by_one.steps[k].keep) << name << ", try " << k;
                ASSERT_EQ (report.steps[k].fit.has_value(), one_by_one.steps[k].fit.has_value()) << name << ", try " << k;
                // The fit is optional, and the assertion before has shown that both reports have
                // one or neither does, so testing one side is enough before reading both.
                if (one_by_one.steps[k].fit)
                {
                    EXPECT_EQ (report.steps[k].fit->beatsFound, one_by_one.steps[k].fit->beatsFound) << name << ", try " << k;
                }
            }
            ASSERT_EQ (result.beats->size(), expected.beats->size()) << name;
            for (std::size_t i = 0; i < expected.beats->size(); ++i)
            {
                // Times and confidences are compared exactly, without a tolerance. Work order and
                // reuse of a search may change the speed but not the last bit of the result.
                EXPECT_EQ ((*result.beats)[i].t, (*expected.beats)[i].t) << name << ", beat " << i;
                EXPECT_EQ ((*result.beats)[i].conf, (*expected.beats)[i].conf) << name << ", beat " << i;
            }
            ASSERT_EQ (result.bars->size(), expected.bars->size()) << name;
            for (std::size_t i = 0; i < expected.bars->size(); ++i)
            {
                EXPECT_EQ ((*result.bars)[i].startBeatId, (*expected.bars)[i].startBeatId) << name << ", bar " << i;
                EXPECT_EQ ((*result.bars)[i].flags, (*expected.bars)[i].flags) << name << ", bar " << i;
            }
            ASSERT_EQ (result.constraints.size(), expected.constraints.size()) << name;
            for (std::size_t i = 0; i < expected.constraints.size(); ++i)
                EXPECT_EQ (result.constraints[i].t, expected.constraints[i].t) << name << ", constraint " << i;
        }
    }
}

// Covers the two ways a try comes to nothing: refused with a code before any fit, or fitted and
// found short. In both, the map must come back with the very same beats and bars and with the
// user's pin as its only constraint.
TEST (RelevelPass, AnEditThatWouldDropAUsersPinOrNotFillItsRangeIsNotKept)
{
    const auto params = velmora::DecoderParams::builtin ("stage-ab-6");
    struct Case
    {
        const char* name;
        double run_period;
        double run_end;
        double pin_from_keep; ///< the user's pin lies this far from the halving's kept beat
        double pin_at;        ///< or here, when there is no halving
        const char* code;
    };
    const Case cases[] = {
        // Halving pins the kept beat, which takes the place of a user's pin within 10 ms.
        { "halving over a user's pin", 0.25, 17.0, 0.005, 0.0, "E_USER" },
        // Halfway between two beats of the doubled grid: no fit of the range can hold it.
        { "doubling against a user's beat off the new grid", 1.0, 20.5, 0.0, 14.65, "" },
    };
    for (const auto& c : cases)
    {
        const AnalysisFolder folder;
        auto given = decoded_with_run (folder, 8.3, c.run_end + 0.2, c.run_period);
        given.nextIds.constraints = 40;
        double pin_at = c.pin_at;
        // Only the halving case has a period under half a second. Its pin must lie 5 ms from the
        // beat the halving keeps, and that beat is known only after a trial pass without the pin.
        if (c.run_period < 0.5)
        {
            velmora::RelevelReport unpinned;
            (void) velmora::relevel_map (given, params, unpinned, {});
            ASSERT_EQ (unpinned.steps.size(), 1U) << c.name;
            // The trial must succeed, or the refusal below would prove nothing about the pin. It
            // also makes sure that the optional kept time holds a value before it is read.
            ASSERT_TRUE (unpinned.steps[0].applied && unpinned.steps[0].keep.has_value()) << c.name << ": kept without the pin";
            pin_at = *unpinned.steps[0].keep + c.pin_from_keep;
        }
        auto pin = constraint (7, "PinBeat", "user");
        pin.t = pin_at;
        given.constraints.push_back (pin);

        velmora::RelevelReport report;
        const auto result = velmora::relevel_map (given, params, report, {});
        ASSERT_EQ (report.steps.size(), 1U) << c.name;
        const auto& step = report.steps[0];
        EXPECT_EQ (step.code, c.code) << c.name;
        // Not applied is the shared outcome, but the code tells the causes apart: "E_USER" for the
        // pin that would be replaced, and an empty code for a fit that fell short.
        EXPECT_FALSE (step.applied) << c.name;
        // A step refused for the user's sake carries no fit; one that did not fill shows why.
        EXPECT_EQ (step.fit.has_value(), std::string (c.code).empty()) << c.name;
        if (step.fit.has_value())
        {
            EXPECT_FALSE (step.fit->fits()) << c.name << ": " << step.fit->beatsFound << " of " << step.fit->beatsExpected
                                            << " beats, " << step.fit->restarts << " restarts";
        }
        // Comparing pointers is stricter than comparing values: an edit that was made and then
        // undone by copying would fail here.
        EXPECT_TRUE (result.beats == given.beats && result.bars == given.bars) << c.name << ": the map is left as given";
        // Neither the tempo range nor the pins of the rejected edit may stay behind, so the list
        // still holds just the one constraint that was put in.
        ASSERT_EQ (result.constraints.size(), 1U) << c.name;
        EXPECT_EQ (result.constraints[0].t, pin_at) << c.name << ": the user's pin stays";
    }
}

TEST (RelevelPass, NothingIsTriedWhenThePassIsOffOrHasNothingToDo)
{
    const AnalysisFolder folder;
    const auto map = decoded_with_run (folder, 8.3, 20.7, 1.0);
    auto single = map;
    // A map with a single beat has no interval, so no period can be measured and the pass must
    // stop before it makes proposals.
    single.beats = std::make_shared<const std::vector<velmora::Beat>> (1, map.beats->front());
    auto bpm_limited = velmora::DecoderParams::builtin ("stage-ab-6");
    // Beats of 0.5 s mean 120 BPM, above this limit of 100, so doubling the slow run is refused in
    // screening. The proposal still appears in the report, which is why that case expects a period
    // and one proposal but no steps.
    bpm_limited.relevel_max_bpm_double = 100.0;

    struct Case
    {
        const char* name;
        const velmora::BeatMap* map;
        velmora::DecoderParams params;
        bool period;
        std::size_t proposals;
    };
    const Case cases[] = {
        { "relevel 0", &map, velmora::DecoderParams::builtin ("stage-ab-4"), false, 0 },
        { "a Stage A set", &map, velmora::DecoderParams::builtin ("stage-a-2"), false, 0 },
        { "one beat", &single, velmora::DecoderParams::builtin ("stage-ab-6"), false, 0 },
        { "every proposal screened out", &map, bpm_limited, true, 1 },
    };
    for (const auto& c : cases)
    {
        velmora::RelevelReport report;
        // A leftover step from an earlier use of the report must be cleared even when the pass
        // returns at once.
        report.steps.emplace_back();
        int cancel_calls = 0;
        const auto result = velmora::relevel_map (*c.map, c.params, report, [&] { ++cancel_calls; });
        EXPECT_EQ (result.beats, c.map->beats) << c.name;
        EXPECT_EQ (result.bars, c.map->bars) << c.name;
        EXPECT_EQ (report.period.has_value(), c.period) << c.name;
        EXPECT_EQ (report.proposals.size(), c.proposals) << c.name;
        EXPECT_TRUE (report.steps.empty()) << c.name;
        // The callback belongs to the tries, so a pass with none must not call it, even where it
        // went as far as screening a proposal.
        EXPECT_EQ (cancel_calls, 0) << c.name;
    }
}

// The slow run leads to a try, so the callback is reached, and its exception must come out of
// relevel_map unchanged instead of being swallowed or turned into a rejected step.
TEST (RelevelPass, ACancellationEndsThePass)
{
    const AnalysisFolder folder;
    const auto map = decoded_with_run (folder, 8.3, 20.7, 1.0);
    velmora::RelevelReport report;
    EXPECT_THROW ((void) velmora::relevel_map (map, velmora::DecoderParams::builtin ("stage-ab-6"), report,
                                               [] { throw std::runtime_error ("cancelled"); }),
                  std::runtime_error);
}

velmora::BeatMap with_beat_codes (velmora::BeatMap map, std::uint8_t even, std::uint8_t odd)
{
    auto evidence = std::make_shared<velmora::Evidence>();
    evidence->fps = 50.0;
    evidence->beat.bytes.assign (400, 0);
    // Beats lie 0.5 s apart, which is 25 frames at 50 frames a second, so beat i gets the byte at
    // 25 * i. Placement goes by position and not by the beat's time. The 400 frames hold up to 16
    // beats; a longer map would write past the end.
    for (std::size_t i = 0; i < map.beats->size(); ++i)
        evidence->beat.bytes[25 * i] = i % 2 == 0 ? even : odd;
    evidence->nFrames = 400;
    map.evidence = evidence;
    return map;
}

TEST (RelevelPass, TheKeptBeatOfAHalvingFollowsTheStrongerParity)
{
    const auto plain = hand_map (8);
    auto bridged_first = with_beat_codes (plain, 200, 100);
    {
        // The map still shares its beats with the plain one, so flagging them in place would
        // change the other cases too. A new vector is flagged and then swapped in.
        auto beats = std::make_shared<std::vector<velmora::Beat>> (*bridged_first.beats);
        (*beats)[0].flags = { "bridged" };
        bridged_first.beats = beats;
    }
    auto all_even_bridged = with_beat_codes (plain, 200, 100);
    {
        auto beats = std::make_shared<std::vector<velmora::Beat>> (*all_even_bridged.beats);
        for (std::size_t i = 0; i < beats->size(); i += 2)
            (*beats)[i].flags = { "bridged" };
        all_even_bridged.beats = beats;
    }
    auto model_elsewhere = with_beat_codes (plain, 100, 200);
    {
        // Each beat's code window follows its model time, 0.1 s before the beat.
        auto beats = std::make_shared<std::vector<velmora::Beat>> (*model_elsewhere.beats);
        auto evidence = std::make_shared<velmora::Evidence> (*model_elsewhere.evidence);
        for (std::size_t i = 0; i < beats->size(); ++i)
        {
            (*beats)[i].tModel = (*beats)[i].t + 0.1;
            // A model time 0.1 s later is five frames further on. There the even beats have 250
            // against 10, while at the beats' own frames the odd ones lead by 200 to 100, so
            // keeping the beat at 0.0 s shows that the model time was used.
            evidence->beat.bytes[25 * i + 5] = i % 2 == 0 ? 250 : 10;
        }
        model_elsewhere.beats = beats;
        model_elsewhere.evidence = evidence;
    }

    struct Case
    {
        const char* name;
        velmora::BeatMap map;
        double t0;
        double t1;
        std::optional<double> keep; ///< none: the halving command's own choice
        const char* from;
    };
    // Even and odd count from the first beat in the range. From 0.5 s, the map's odd beats with
    // code 100 take the even positions, and those with 200 the odd ones, so the kept beat is 1.0
    // s. Where the stronger set starts with a bridged beat, as at 0.0 s, its next beat at 1.0 s is
    // kept.
    const Case cases[] = {
        { "even positions stronger", with_beat_codes (plain, 200, 100), 0.0, 3.5, 0.0, "logits" },
        { "odd positions stronger", with_beat_codes (plain, 100, 200), 0.0, 3.5, 0.5, "logits" },
        { "a tie keeps the even ones", with_beat_codes (plain, 150, 150), 0.0, 3.5, 0.0, "logits" },
        { "positions count from the range", with_beat_codes (plain, 200, 100), 0.5, 3.5, 1.0, "logits" },
        { "a bridged beat is passed over", bridged_first, 0.0, 3.5, 1.0, "logits" },
        { "no beats in the range", with_beat_codes (plain, 200, 100), 10.0, 13.5, std::nullopt, "default" },
        { "every even beat bridged", all_even_bridged, 0.0, 3.5, std::nullopt, "default" },
        { "three beats", with_beat_codes (plain, 200, 100), 0.0, 1.0, std::nullopt, "default" },
        { "the model time sets the window", model_elsewhere, 0.0, 3.5, 0.0, "logits" },
    };
    for (const auto& c : cases)
    {
        const auto kept = velmora::relevel_keep_beat (c.map, c.t0, c.t1);
        // Where no time is given, the expected value is whatever the halving command picks for the
        // same range. The test thus ties the two together without fixing that choice here.
        const auto expected = c.keep.has_value() ? c.keep : velmora::beat_to_keep (c.map, c.t0, c.t1, 0);
        EXPECT_EQ (kept.time, expected) << c.name;
        EXPECT_EQ (kept.from, c.from) << c.name;
    }

    // Beats outside the evidence: no window anywhere, so the odd positions are taken.
    auto far = hand_map (8);
    {
        auto beats = std::make_shared<std::vector<velmora::Beat>> (*far.beats);
        for (auto& b : *beats)
        {
            b.t += 100.0;
            b.tModel = b.t;
        }
        far.beats = beats;
    }
    // The codes are added after the beats were moved, and they still fill the first 8 seconds of
    // evidence while the beats start at 100 s. The outcome differs from a tie between equal codes,
    // which keeps the even positions.
    far = with_beat_codes (far, 200, 100);
    const auto kept = velmora::relevel_keep_beat (far, 100.0, 103.5);
    EXPECT_EQ (kept.time, 100.5);
    EXPECT_EQ (kept.from, "logits");
}

// Checks the last step by itself, on a hand-made edited map and a separate given map that supplies
// only next ids. Ids, flags, origins and positions are all set to values that have to change, so a
// skipped part shows.
TEST (RelevelPass, FinishingRenumbersFlagsAndReanchors)
{
    auto edited = hand_map (12);
    {
        // The old "relevelled" flags are placed so that they cannot simply be kept: bar 0 has one
        // outside the edited range and must lose it, while bar 1 has none and must gain it. Bar 2
        // keeps its three flags, but in a fixed order.
        auto bars = std::make_shared<std::vector<velmora::Bar>> (*edited.bars);
        (*bars)[0].flags = { "regridded", "relevelled" };
        (*bars)[2].flags = { "free-time", "relevelled", "regridded" };
        edited.bars = bars;
    }
    auto regrid = tempo_range (9, "engine", 0.0, 1.0, 0.5);
    auto pin = constraint (3, "PinBeat", "user");
    pin.t = 0.5;
    // The range with id 12 is the edit's own, which the call below names by that id. It covers 1.9
    // to 4.1 s, and so the starts of the second and third bars at 2.0 and 4.0 s. The range with id
    // 9 was there before.
    edited.constraints = { regrid, pin, tempo_range (12, "user", 1.9, 4.1, 0.5) };
    velmora::Cue cue;
    cue.id = 1;
    // The beats around 2.25 s are at 2.0 and 2.5 s, so the cue should land halfway after the first
    // beat of the second bar.
    cue.t = 2.25;
    edited.cues = { cue };
    velmora::Section section;
    section.id = 1;
    section.t = 3.9;
    section.src = "engine";
    // No bar has the id 77, so the section must be anchored afresh. At 3.9 s it still lies inside
    // the second bar, but the nearest bar start is the third one's at 4.0 s; being 0.1 s away from
    // it, it does not count as on the grid.
    section.barId = 77;
    section.onGrid = true;
    edited.sections = { section };
    const auto edited_beats = edited.beats;

    velmora::BeatMap given;
    given.nextIds.beats = 100;
    // Set too low on purpose: with three bars in use the next id has to be at least 4. The other
    // next ids are already high enough and must come through unchanged.
    given.nextIds.bars = 2;
    given.nextIds.constraints = 12;
    given.nextIds.sections = 8;
    given.nextIds.cues = 9;
    given.nextIds.extras.emplace_back ("kept", velmora::Json (1));

    const auto result = velmora::finish_relevel (edited, given, 12, velmora::DecoderParams::builtin ("stage-ab-6"));

    for (std::size_t i = 0; i < result.beats->size(); ++i)
        EXPECT_EQ ((*result.beats)[i].id, static_cast<std::int64_t> (i) + 1) << "beat " << i;
    ASSERT_EQ (result.bars->size(), 3U);
    const std::vector<std::vector<std::string>> flags { { "regridded" }, { "relevelled" }, { "regridded", "relevelled", "free-time" } };
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ ((*result.bars)[k].id, static_cast<std::int64_t> (k) + 1) << "bar " << k;
        EXPECT_EQ ((*result.bars)[k].startBeatId, static_cast<std::int64_t> (4 * k) + 1) << "bar " << k;
        EXPECT_EQ ((*result.bars)[k].flags, flags[k]) << "bar " << k;
    }

    ASSERT_EQ (result.constraints.size(), 3U);
    // The list keeps its order and only the ids change. The user's 3 stays, and the engine's
    // ranges take 4 and 5 in turn, although the first of them stands before the pin.
    EXPECT_EQ (result.constraints[0].id, 4) << "the regrid range follows the user's pin";
    EXPECT_EQ (result.constraints[0].step, std::nullopt);
    EXPECT_EQ (result.constraints[1].id, 3);
    EXPECT_EQ (result.constraints[2].id, 5);
    EXPECT_EQ (result.constraints[2].seq, 5);
    EXPECT_EQ (result.constraints[2].origin, "engine");
    // Only the edit's own range is marked as a relevelling step and handed over to the engine,
    // although it was given as the user's. The older engine range above stays without a step.
    EXPECT_EQ (result.constraints[2].step, "relevel");

    EXPECT_EQ (result.nextIds.beats, 100);
    EXPECT_EQ (result.nextIds.bars, 4) << "raised above the bars in use";
    EXPECT_EQ (result.nextIds.constraints, 12);
    EXPECT_EQ (result.nextIds.sections, 8);
    EXPECT_EQ (result.nextIds.cues, 9);
    EXPECT_EQ (result.nextIds.extras, given.nextIds.extras);

    ASSERT_TRUE (result.cues[0].pos.has_value());
    EXPECT_EQ (result.cues[0].pos->barId, 2);
    EXPECT_EQ (result.cues[0].pos->beat, 1);
    EXPECT_DOUBLE_EQ (result.cues[0].pos->frac, 0.5);
    EXPECT_EQ (result.sections[0].barId, 3);
    EXPECT_FALSE (result.sections[0].onGrid);

    EXPECT_EQ (edited.beats, edited_beats);
    EXPECT_EQ (edited.beats->front().id, 10) << "the edited map keeps its ids";
}

TEST (RelevelPass, RenumberingAndPositionsGuardTheirInputs)
{
    auto broken = hand_map (4);
    {
        auto bars = std::make_shared<std::vector<velmora::Bar>> (*broken.bars);
        (*bars)[0].startBeatId = 999;
        broken.bars = bars;
    }
    // A try block is used because the message is checked as well as the type. If the call returns
    // normally, the added failure reports it; an exception of another type also fails the test.
    try
    {
        velmora::renumber_ids (broken);
        ADD_FAILURE() << "a bar on a missing beat was renumbered";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_EQ (std::string (e.what()), "invalid map<K, T> key");
    }

    auto crowded = hand_map (4);
    // The user's id is one below the largest 64-bit value. A single engine id after it would take
    // the last value and leave none for a next id, so an exception is expected instead of a wrap
    // to a negative number.
    crowded.constraints = { constraint (std::numeric_limits<std::int64_t>::max() - 1, "PinBeat", "user"),
                            constraint (1, "TempoRange", "engine") };
    EXPECT_THROW (velmora::renumber_ids (crowded), std::overflow_error) << "engine ids past the largest";

    auto bare = hand_map (4);
    // Without bars there is nothing to anchor to, even though beats remain. The old cue position,
    // the section's bar id and its on-grid mark must be cleared, as they would otherwise point at
    // bars that do not exist.
    bare.bars = std::make_shared<const std::vector<velmora::Bar>>();
    velmora::Cue cue;
    cue.t = 0.7;
    cue.pos = velmora::GridPosition { 1, 2, 0.4, {} };
    bare.cues = { cue };
    velmora::Section section;
    section.barId = 4;
    section.onGrid = true;
    bare.sections = { section };
    velmora::refresh_positions (bare);
    EXPECT_FALSE (bare.cues[0].pos.has_value());
    EXPECT_FALSE (bare.sections[0].barId.has_value());
    EXPECT_FALSE (bare.sections[0].onGrid);
}

} // namespace
