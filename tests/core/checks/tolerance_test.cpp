// The edges of the checks' tolerances, each on both sides: a row edits a sound map and names
// the codes check_beat_map must give.

#include "map_builder.h"

#include "core/checks/map_checks.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace checks_test;

struct Case
{
    const char* name;
    std::function<void (MapDraft&)> edit;
    std::vector<std::string> codes;
};

// A user pin at 0 s, over a map whose first beat lies first_beat after it.
void pin_at_zero (MapDraft& m, double first_beat, bool beat_is_held)
{
    m = sound_map (2, first_beat);
    auto pin = make_constraint (1, "PinBeat");
    pin.t = 0.0;
    m.constraints.push_back (pin);
    m.beats[0].locked = beat_is_held;
    m.beats[0].src = beat_is_held ? "user" : "model";
}

// A user Lock over the first bar, keeping its beats and the bar as the map has them.
void lock_first_bar (MapDraft& m)
{
    auto lock = make_constraint (1, "Lock");
    lock.t0 = 1.0;
    lock.t1 = 3.0;
    lock.beats = std::vector<double> { 1.0, 1.5, 2.0, 2.5 };
    velmora::LockBar kept;
    kept.t = 1.0;
    kept.num = 4;
    kept.den = 4;
    kept.beatLengths = { 1, 1, 1, 1 };
    kept.subdiv = "binary";
    kept.partial = "none";
    lock.bars = std::vector<velmora::LockBar> { kept };
    m.constraints.push_back (lock);
    for (std::size_t i = 0; i < 4; ++i)
    {
        m.beats[i].locked = true;
        m.beats[i].src = "user";
    }
    m.bars[0].meterSrc = "user";
}

void force_common_time (MapDraft& m, double t0, double t1)
{
    auto force = make_constraint (1, "ForceMeter");
    force.t0 = t0;
    force.t1 = t1;
    force.num = 4;
    force.den = 4;
    force.beatLengths = std::vector<std::int64_t> { 1, 1, 1, 1 };
    force.subdiv = "binary";
    m.constraints.push_back (force);
}

void one_kick_at (MapDraft& m, double t)
{
    m.lanes.paramsId = "hits-1";
    m.lanes.hits = { make_lane ("kick", { t }) };
}

void cue_with_fraction (MapDraft& m, double frac)
{
    // 1.25 s lies half-way into the first beat.
    auto cue = make_cue (1, 1.25, "Cue");
    cue.pos = velmora::GridPosition { 1, 1, frac, {} };
    m.cues.push_back (cue);
}

const Case cases[] = {
    { "pin exactly 0.5 ms from its beat holds it", [] (MapDraft& m) { pin_at_zero (m, 0.0005, true); }, {} },
    { "pin 0.6 ms from every beat holds none", [] (MapDraft& m) { pin_at_zero (m, 0.0006, false); }, { "V9" } },
    { "Lock holds its t0 and not its t1", lock_first_bar, {} },
    { "Lock keeping a beat at its t1", [] (MapDraft& m) {
          lock_first_bar (m);
          m.constraints[0].beats->push_back (3.0);
      },
      { "V9" } },
    { "beat at a Lock's t1 is not covered", [] (MapDraft& m) {
          lock_first_bar (m);
          m.beats[4].locked = true;
          m.beats[4].src = "user";
      },
      { "V8", "V8" } },
    // Beat 3 lies at 2 s, and 2.01 - 2.0 is 9.999999999999787 ms in doubles.
    { "beats 10 ms apart", [] (MapDraft& m) { m.beats[3].t = 2.01; }, {} },
    { "beats 9.9 ms apart", [] (MapDraft& m) { m.beats[3].t = 2.0099; }, { "V2" } },
    { "tModel at the end of the track", [] (MapDraft& m) { m.beats[0].tModel = m.duration; }, {} },
    { "tModel just past the end", [] (MapDraft& m) { m.beats[0].tModel = m.duration + 1e-9; }, { "V2" } },
    { "confidences of exactly 0 and 1", [] (MapDraft& m) {
          m.beats[0].conf = 0.0;
          m.bars[0].conf = 1.0;
      },
      {} },
    { "fraction 5e-7 off", [] (MapDraft& m) { cue_with_fraction (m, 0.5000005); }, {} },
    { "fraction 2e-6 off", [] (MapDraft& m) { cue_with_fraction (m, 0.500002); }, { "V10" } },
    { "cue at the end of the track", [] (MapDraft& m) { m.cues.push_back (make_cue (1, m.duration, "End")); }, {} },
    { "hit 5e-7 s past the end of the track", [] (MapDraft& m) { one_kick_at (m, m.duration + 5e-7); }, {} },
    { "hit 2e-6 s past the end of the track", [] (MapDraft& m) { one_kick_at (m, m.duration + 2e-6); }, { "L2" } },
    { "tempo segment 0.5e-6 s short of its segment's end", [] (MapDraft& m) { m.tempo[0].t1 -= 0.5e-6; }, {} },
    { "tempo segment 2e-6 s short of its segment's end", [] (MapDraft& m) { m.tempo[0].t1 -= 2e-6; }, { "V12" } },
    { "bar 20 ms before a forced range counts as inside", [] (MapDraft& m) {
          force_common_time (m, 3.02, 10.0);
          m.bars[1].meterSrc = "user";
      },
      {} },
    { "bar 20 ms before a forced range needs the user's meter source", [] (MapDraft& m) { force_common_time (m, 3.02, 10.0); },
      { "V8" } },
    { "bar at t1 - delta_c lies outside a forced range", [] (MapDraft& m) {
          force_common_time (m, 0.5, 3.035);
          m.bars[0].meterSrc = "user";
      },
      {} },
    { "delta_c from the engine parameters", [] (MapDraft& m) {
          m.params = velmora::Json::parse (R"({"delta_c": 0.01})", 65);
          force_common_time (m, 3.02, 10.0);
      },
      {} },
    { "meters 1 and 12 are the decoder's", [] (MapDraft& m) {
          m.evidence.meterSet = { 1, 2, 3, 4, 5, 6, 7, 12 };
          m.evidence.dominantMeter = 12;
      },
      {} },
};

TEST (CheckTolerances, EachEdgeOnBothSides)
{
    for (const auto& c : cases)
    {
        MapDraft draft = sound_map();
        c.edit (draft);
        const auto problems = velmora::check_beat_map (draft.build());
        EXPECT_EQ (codes_of (problems), c.codes) << c.name << ":" << describe (problems);
    }
}

} // namespace
