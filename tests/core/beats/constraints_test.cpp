/*
 * Drives a list of constraints through the three steps that turn it into beat material:
 * split_constraints sorts it by kind, apply_pins removes the peaks it overrules and collects the
 * pins, and fill_tempo_spans puts evenly spaced times between sparse anchors. Each step takes the
 * result of the one before, so the later tests call them in that order. Small builders make the
 * constraints, and tables of named cases hold the inputs with their expected results.
 */
#include "beats_test_support.h"

#include "core/beatmap/constraint.h"
#include "core/beats/pinned_peaks.h"
#include "core/beats/range_fills.h"
#include "core/beats/stage_a_constraints.h"
#include "core/decoder/decode_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using beats_test::builtin_params;
using beats_test::strong_peak;
using beats_test::strong_run;
using beats_test::weak_peak;

// Sets just the kind, origin and time, so a test that needs a pin without a time has to reset t
// afterwards.
Constraint pin_beat (double t, const char* origin = "user")
{
    Constraint c;
    c.kind = "PinBeat";
    c.origin = origin;
    c.t = t;
    return c;
}

Constraint span_of_kind (const char* kind, double t0, double t1)
{
    Constraint c;
    c.kind = kind;
    c.origin = "user";
    c.t0 = t0;
    c.t1 = t1;
    return c;
}

// The bounds are optional so that a case can leave out any of them. The step is left to the
// caller, because it decides how an engine range is counted.
Constraint tempo_range (std::optional<double> t0, std::optional<double> t1, std::optional<double> p_min,
                        std::optional<double> p_max, const char* origin = "user")
{
    Constraint c;
    c.kind = "TempoRange";
    c.origin = origin;
    c.t0 = t0;
    c.t1 = t1;
    c.pMin = p_min;
    c.pMax = p_max;
    return c;
}

//==============================================================================
TEST (SplitConstraints, SortsEachKindIntoItsList)
{
    // This Lock carries beats and the one at the end of the list carries none, which must give an
    // empty beat list and not drop the span.
    auto lock = span_of_kind ("Lock", 1.0, 2.0);
    lock.beats = std::vector<double> { 1.25, 1.75 };
    auto relevel = tempo_range (5.0, 9.0, 0.4, 0.6, "engine");
    relevel.step = "relevel";
    auto regrid = tempo_range (2.0, 3.0, 0.4, 0.6, "engine");
    regrid.step = "regrid";
    auto unset_pin = pin_beat (0.0);
    unset_pin.t.reset();
    // The split has no list for this kind: the sizes checked below account for the other nine
    // constraints, so it is passed over without an error.
    auto meter = span_of_kind ("ForceMeter", 0.0, 4.0);

    const std::vector<Constraint> constraints { lock,
                                                span_of_kind ("ForbidBeat", 3.0, 4.0),
                                                pin_beat (7.0),
                                                pin_beat (8.0, "engine"),
                                                unset_pin,
                                                tempo_range (5.0, 6.0, 0.5, 0.6),
                                                relevel,
                                                regrid,
                                                meter,
                                                span_of_kind ("Lock", 9.0, 9.5) };
    const auto split = split_constraints (constraints);

    ASSERT_EQ (split.lock_spans.size(), 2u);
    EXPECT_EQ (split.lock_spans[0].beats, (std::vector<double> { 1.25, 1.75 }));
    EXPECT_TRUE (split.lock_spans[1].beats.empty());
    ASSERT_EQ (split.forbid_spans.size(), 1u);
    EXPECT_EQ (split.forbid_spans[0].t0, 3.0);
    // Pins keep their list order here and are not yet sorted, and the unset time comes out as 0.0.
    // The engine's pin at 8.0 stands in this list and again in the engine's own.
    EXPECT_EQ (split.pin_times, (std::vector<double> { 7.0, 8.0, 0.0 }));
    EXPECT_EQ (split.engine_pin_times, (std::vector<double> { 8.0 }));

    // Stable by t0: the two spans starting at 5.0 keep their list order.
    ASSERT_EQ (split.tempo_spans.size(), 3u);
    // The range at 2.0 was given last of the three and comes first, because later steps take the
    // spans in order of their start.
    EXPECT_EQ (split.tempo_spans[0].t0, 2.0);
    EXPECT_FALSE (split.tempo_spans[0].user);
    EXPECT_EQ (split.tempo_spans[1].t1, 6.0);
    EXPECT_TRUE (split.tempo_spans[1].user);
    EXPECT_EQ (split.tempo_spans[2].t1, 9.0);
    // An engine range with the step "relevel" counts as the user's, while the "regrid" one above
    // does not, so origin alone does not settle this flag.
    EXPECT_TRUE (split.tempo_spans[2].user);
}

TEST (SplitConstraints, AnUnsetSpanTimeCountsAsZero)
{
    const auto split = split_constraints ({ tempo_range (std::nullopt, std::nullopt, 0.5, 0.6) });
    ASSERT_EQ (split.tempo_spans.size(), 1u);
    EXPECT_EQ (split.tempo_spans[0].t0, 0.0);
    EXPECT_EQ (split.tempo_spans[0].t1, 0.0);
}

// A range is usable when both intervals are set, finite and above zero, with pMin no greater than
// pMax. Each case breaks one or more of these conditions.
TEST (SplitConstraints, RefusesATempoRangeWithoutUsableIntervals)
{
    // Comparisons with NaN are false, so a plain order check can miss it. Two infinite bounds are
    // above zero and in order, so only a test for finite values refuses them.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { const char* name; std::optional<double> p_min; std::optional<double> p_max; };
    const Case cases[] = {
        { "no pMin", std::nullopt, 0.6 },
        { "no pMax", 0.5, std::nullopt },
        { "neither", std::nullopt, std::nullopt },
        { "pMin zero", 0.0, 0.6 },
        { "pMin negative", -0.5, 0.6 },
        { "pMax below pMin", 0.6, 0.5 },
        { "pMin not a number", nan, 0.6 },
        { "pMax not a number", 0.5, nan },
        { "pMax infinite", 0.5, inf },
        { "pMin infinite", inf, inf },
    };
    for (const auto& c : cases)
    {
        // Caught by hand because both the code and the full message are checked. The message names
        // the span's own times, which tells the user which range to mend.
        try
        {
            (void) split_constraints ({ pin_beat (1.0), tempo_range (12.5, 30.0, c.p_min, c.p_max) });
            ADD_FAILURE() << c.name << ": no error";
        }
        catch (const DecodeError& e)
        {
            EXPECT_EQ (e.code, "E_CONSTRAINTS") << c.name;
            EXPECT_STREQ (e.what(), "The tempo range from 12.5 s to 30.0 s cannot be followed because its shortest "
                                    "and longest beat intervals are not both set, above zero and in order. Set the "
                                    "range again or remove it.")
                << c.name;
        }
    }
    EXPECT_NO_THROW ((void) split_constraints ({ tempo_range (0.0, 1.0, 0.5, 0.5) })) << "equal bounds";
}

//==============================================================================
std::vector<double> times_of (const std::vector<BeatPeak>& peaks)
{
    std::vector<double> times;
    for (const auto& p : peaks)
        times.push_back (p.time);
    return times;
}

TEST (ApplyPins, RemovesOverruledPeaksAndCollectsPins)
{
    auto lock = span_of_kind ("Lock", 4.0, 5.0);
    // The beat at 5.2 lies outside the Lock's own span, so the cases can tell removal by the span
    // from removal around a pin: the peak at 5.21 must stay.
    lock.beats = std::vector<double> { 4.5, 5.2 };
    auto bare_lock = span_of_kind ("Lock", 6.0, 7.0);

    struct Case
    {
        const char* name;
        std::vector<Constraint> constraints;
        std::vector<BeatPeak> peaks;
        std::vector<double> kept;
        std::vector<double> pins;
        std::vector<std::string> warnings;
    };
    // Spans include t0 and leave out t1: forbidding 1.0 to 2.0 drops the peaks at 1.0 and 1.5 but
    // keeps 2.0. Pins 0.4 ms apart merge into the earlier one, yet both still clear peaks: 1.0352
    // is 0.0348 s from 1.0004 and goes, while 1.04 is 0.0396 s from it and stays.
    const Case cases[] = {
        { "nothing to apply", {}, strong_run (0.0, 0.5, 3), { 0.0, 0.5, 1.0 }, {}, {} },
        { "a pin in a forbid span stays and warns once per PinBeat",
          { span_of_kind ("ForbidBeat", 1.0, 2.0), pin_beat (1.5), pin_beat (1.5) },
          strong_run (0.5, 0.5, 4), { 0.5, 2.0 }, { 1.5 }, { "W_PIN_IN_FORBID", "W_PIN_IN_FORBID" } },
        { "a forbid span ends before t1", { span_of_kind ("ForbidBeat", 0.5, 1.0) }, strong_run (0.5, 0.5, 3), { 1.0, 1.5 }, {}, {} },
        { "the same time pinned twice is one pin; each removes its neighbours",
          { pin_beat (1.0), pin_beat (1.0004) }, { strong_peak (0.97), strong_peak (1.0352), strong_peak (1.04) },
          { 1.04 }, { 1.0 }, {} },
        { "a pin at a Lock beat is one pin", { lock, pin_beat (4.5004) }, {}, {}, { 4.5, 5.2 }, {} },
        { "a Lock removes the peaks in its span but its beats remove none outside",
          { lock }, { strong_peak (4.2), strong_peak (5.0), strong_peak (5.21) }, { 5.0, 5.21 }, { 4.5, 5.2 }, {} },
        { "a Lock without beats adds no pins", { bare_lock }, { strong_peak (5.9), strong_peak (6.5) }, { 5.9 }, {}, {} },
        { "pins closer than I_min warn once",
          { pin_beat (3.2), pin_beat (3.0), pin_beat (3.1) }, {}, {}, { 3.0, 3.1, 3.2 }, { "W_PINS_CLOSE" } },
        { "pins I_min apart do not warn", { pin_beat (3.0), pin_beat (3.15) }, {}, {}, { 3.0, 3.15 }, {} },
        { "forbid warnings come before the closeness warning",
          { span_of_kind ("ForbidBeat", 0.0, 1.0), pin_beat (0.5), pin_beat (0.6) }, {}, {}, { 0.5, 0.6 },
          { "W_PIN_IN_FORBID", "W_PIN_IN_FORBID", "W_PINS_CLOSE" } },
    };
    for (const auto& c : cases)
    {
        const auto pinned = apply_pins (c.peaks, split_constraints (c.constraints), builtin_params());
        EXPECT_EQ (times_of (pinned.peaks), c.kept) << c.name;
        // Exact equality holds because a merged pin keeps one of the given times and is not
        // averaged; the pins also come out in ascending order, unlike in the split.
        EXPECT_EQ (pinned.pins, c.pins) << c.name;
        EXPECT_EQ (pinned.warnings, c.warnings) << c.name;
    }
}

//==============================================================================
TEST (RangeFills, FillSparseAnchorPairsAtTheSpanTempo)
{
    struct Case
    {
        const char* name;
        std::vector<Constraint> constraints;
        std::vector<BeatPeak> peaks;
        std::vector<double> fills;
    };
    // The part count is the gap divided by T, rounded. With pMax 0.52, T is about 0.51 and 2.2 s
    // still gives four parts, but 0.55 s each is too long, so nothing is filled. In the last case
    // the pair 3.2 and 5.0 gets no fills, as neither span holds both ends.
    const Case cases[] = {
        // T = sqrt (0.3): 2.2 s is four intervals of 0.55 s.
        { "four intervals at the span's tempo", { tempo_range (0.0, 10.0, 0.5, 0.6) },
          { strong_peak (1.0), strong_peak (3.2) }, { 1.55, 2.1, 2.65 } },
        { "the parts must lie within pMin and pMax", { tempo_range (0.0, 10.0, 0.5, 0.52) },
          { strong_peak (1.0), strong_peak (3.2) }, {} },
        { "one interval is not filled", { tempo_range (0.0, 10.0, 0.5, 0.6) },
          { strong_peak (1.0), strong_peak (1.55) }, {} },
        { "anchors outside the span are not used", { tempo_range (2.0, 10.0, 0.5, 0.6) },
          { strong_peak (1.0), strong_peak (3.2) }, {} },
        { "both ends of the span count", { tempo_range (1.0, 3.2, 0.5, 0.6) },
          { strong_peak (1.0), strong_peak (3.2) }, { 1.55, 2.1, 2.65 } },
        { "a fill near a weak peak is left out", { tempo_range (0.0, 10.0, 0.5, 0.6) },
          { strong_peak (1.0), weak_peak (2.12), strong_peak (3.2) }, { 1.55, 2.65 } },
        { "weak peaks are no anchors", { tempo_range (0.0, 10.0, 0.5, 0.6) },
          { strong_peak (1.0), weak_peak (1.3), strong_peak (3.2) }, { 1.55, 2.1, 2.65 } },
        { "spans fill in their order", { tempo_range (5.0, 9.0, 0.5, 0.6), tempo_range (0.0, 4.0, 0.5, 0.6) },
          { strong_peak (1.0), strong_peak (3.2), strong_peak (5.0), strong_peak (6.1) }, { 1.55, 2.1, 2.65, 5.55 } },
    };
    for (const auto& c : cases)
    {
        const auto split = split_constraints (c.constraints);
        const auto pinned = apply_pins (c.peaks, split, builtin_params());
        // The fills build on the result of apply_pins, so overruled peaks are no longer anchors
        // and pins can be.
        const auto fills = fill_tempo_spans (pinned, split, builtin_params());
        // Stops here on a wrong count, since the loop below indexes both lists by the same i.
        ASSERT_EQ (fills.size(), c.fills.size()) << c.name;
        for (std::size_t i = 0; i < fills.size(); ++i)
            EXPECT_NEAR (fills[i], c.fills[i], 1e-12) << c.name;
    }
}

TEST (RangeFills, AHeldSpanFillsFewerThanHalfOverEpsTrIntervals)
{
    // pMin 0.45, pMax 0.55: 3.0 s is six parts of 0.5 s, 3.5 s seven. With eps_tr 0.08 a held
    // span fills u = 6 (0.48) but not u = 7 (0.56).
    const auto& params = builtin_params();
    // The part counts in the cases depend on this value, so the test stops if the built-in set
    // changes it.
    ASSERT_EQ (params.eps_tr, 0.08);
    struct Case { const char* name; const char* origin; double second_pin; std::size_t fills; };
    // A gap of u parts takes u - 1 fills, hence 5 for six parts and 6 for seven. Only the user's
    // span is held by its pins; the engine's fills seven parts although it has the same pins.
    const Case cases[] = {
        { "held, six parts", "user", 13.0, 5 },
        { "held, seven parts", "user", 13.5, 0 },
        { "the engine's span, seven parts", "engine", 13.5, 6 },
    };
    for (const auto& c : cases)
    {
        // There are no peaks in this test, so the two pins are the only anchors and their distance
        // alone sets the number of parts.
        const auto split = split_constraints ({ tempo_range (9.0, 20.0, 0.45, 0.55, c.origin), pin_beat (10.0),
                                                pin_beat (c.second_pin) });
        const auto pinned = apply_pins ({}, split, params);
        EXPECT_EQ (fill_tempo_spans (pinned, split, params).size(), c.fills) << c.name;
    }
}

TEST (RangeFills, AUserSpanWithoutAPinIsNotHeld)
{
    // The same 3.5 s gap as the held case that filled nothing, now between two peaks. Without a
    // pin inside the range the limit does not apply, and all six fills appear.
    const auto split = split_constraints ({ tempo_range (9.0, 20.0, 0.45, 0.55) });
    const auto pinned = apply_pins (std::vector<BeatPeak> { strong_peak (10.0), strong_peak (13.5) }, split, builtin_params());
    EXPECT_EQ (fill_tempo_spans (pinned, split, builtin_params()).size(), 6u);
}

} // namespace
} // namespace velmora
