// One exact message for each rule code: each row breaks one rule of a sound map, and the
// whole problem list of check_beat_map must be the row's problems, word for word.

#include "map_builder.h"

#include "core/checks/map_checks.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace checks_test;
using velmora::MapProblem;

struct Case
{
    const char* name;
    std::function<void (MapDraft&)> edit;
    std::vector<MapProblem> expected;
};

velmora::Structure structure_with (std::vector<double> times, std::size_t values)
{
    velmora::Structure s;
    s.version = 1;
    s.energy.t = std::move (times);
    s.energy.v.bytes.assign (values, 128);
    return s;
}

velmora::LockBar lock_bar_of (const velmora::Bar& bar, double t)
{
    velmora::LockBar kept;
    kept.t = t;
    kept.num = bar.num;
    kept.den = bar.den;
    kept.beatLengths = bar.beatLengths;
    kept.grouping = bar.grouping;
    kept.subdiv = bar.subdiv;
    kept.partial = bar.partial;
    return kept;
}

const Case cases[] = {
    { "V1 duplicate beat id", [] (MapDraft& m) { m.beats[2].id = 2; },
      { { "V1", "Two beats have the same id 2." } } },
    { "V1 next id not above the ids", [] (MapDraft& m) {
          m.cues.push_back (make_cue (5, 0.5, "Count-in"));
          m.next_ids.cues = 5;
      },
      { { "V1", "nextIds.cues is 5, but a cue has id 5. The next id must be above every id in use." } } },
    { "V2 beats too close", [] (MapDraft& m) { m.beats[1].t = 1.005; },
      { { "V2", "Beats 1 and 2 are 5.000 ms apart. Neighbouring beats must be at least 10 ms apart." } } },
    { "V2 beats out of order", [] (MapDraft& m) { m.beats[1].t = 1.0; },
      { { "V2", "Beat 2 at 1.000000 s does not come after beat 1 at 1.000000 s. Beats must be in time order." } } },
    { "V3 bar after the last beat", [] (MapDraft& m) { m.bars.push_back (make_bar (3, 9, { 1, 1, 1, 1 }, 4)); },
      { { "V3", "Bar 3 comes after the last beat: there is no beat left for it." } } },
    { "V3 bar starting at the wrong beat", [] (MapDraft& m) { m.bars[1].startBeatId = 6; },
      { { "V3", "Bar 2 starts at beat 6, but the next beat not yet in a bar is beat 5. Bars must be in time order and cover the beats without gaps or overlaps." } } },
    { "V3 too few beats left", [] (MapDraft& m) {
          m.beats.pop_back();
          m.tempo[0].t1 = 4.0;
      },
      { { "V3", "Bar 2 has beatCount 4, but only 3 beats are left." } } },
    { "V3 segment start inside a bar", [] (MapDraft& m) { m.beats[5].flags = { "segment-start" }; },
      { { "V3", "Beat 6 is flagged segment-start but lies inside bar 2. A segment can only start at the first beat of a bar." } } },
    { "V3 beats left over", [] (MapDraft& m) {
          m.beats.push_back (make_beat (9, 5.0));
          m.beats.push_back (make_beat (10, 5.5));
      },
      { { "V3", "2 beats from beat 9 on are in no bar. Every beat must be in exactly one bar." } } },
    { "V4 denominator", [] (MapDraft& m) { m.bars[1].den = 3; },
      { { "V4", "Bar 2 has denominator 3; it must be 1, 2, 4, 8 or 16." } } },
    { "V5 complete bar", [] (MapDraft& m) { m.bars[0].num = 5; },
      { { "V5", "Bar 1 is a complete bar of 5/4, but its beat lengths [1, 1, 1, 1] sum to 4, not 5." } } },
    { "V5 partial bar", [] (MapDraft& m) { m.bars[0].partial = "pickup"; },
      { { "V5", "Bar 1 is marked 'pickup' (a partial bar) of 4/4, but its beat lengths [1, 1, 1, 1] sum to 4. A partial bar must sum to less than 4." } } },
    { "V6 grouping", [] (MapDraft& m) { m.bars[0].grouping = std::vector<std::int64_t> { 3, 3 }; },
      { { "V6", "Bar 1 has grouping [3, 3]; it must be positive whole numbers that sum to the numerator 4." } } },
    { "V7 final bar inside its segment", [] (MapDraft& m) {
          m.bars[0].partial = "final";
          m.bars[0].num = 5;
      },
      { { "V7", "Bar 1 is marked 'final' but is not the last bar of its segment." } } },
    { "V8 orphan with a beat near", [] (MapDraft& m) {
          auto c = make_constraint (3, "PinDownbeat", "user", "orphan");
          c.t = 3.03;
          m.constraints.push_back (c);
      },
      { { "V8", "Constraint 3 (PinDownbeat at 3.030000 s) has status 'orphan' but there is a beat within 35 ms of it." } } },
    { "V8 bridged model beat", [] (MapDraft& m) { m.beats[5].flags = { "bridged" }; },
      { { "V8", "Beat 6 is flagged bridged, so its src must be 'fill', not 'model'." } } },
    { "V9 forced meter", [] (MapDraft& m) {
          auto c = make_constraint (1, "ForceMeter");
          c.t0 = 3.0;
          c.t1 = 5.0;
          c.num = 7;
          c.den = 8;
          c.beatLengths = std::vector<std::int64_t> { 2, 2, 3 };
          c.subdiv = "binary";
          m.constraints.push_back (c);
          m.bars[1].meterSrc = "user";
      },
      { { "V9", "Constraint 1 (ForceMeter, status ok) forces 7/8 with beat lengths [2, 2, 3] from 3.000000 s to 5.000000 s, but bar 2 in that range is 4/4 with beat lengths [1, 1, 1, 1]." } } },
    { "V9 locked bars changed", [] (MapDraft& m) {
          auto c = make_constraint (2, "Lock");
          c.t0 = 3.0;
          c.t1 = 5.0;
          c.beats = std::vector<double> { 3.0, 3.5, 4.0, 4.5 };
          auto kept = lock_bar_of (m.bars[1], 3.0);
          kept.subdiv = "ternary";
          c.bars = std::vector<velmora::LockBar> { kept };
          m.constraints.push_back (c);
          for (int i = 4; i < 8; ++i)
          {
              m.beats[static_cast<std::size_t> (i)].locked = true;
              m.beats[static_cast<std::size_t> (i)].src = "user";
          }
          m.bars[1].meterSrc = "user";
      },
      { { "V9", "Constraint 2 (Lock, status ok) holds 1 bars for 3.000000 s to 5.000000 s, but the map's bars in that range are not exactly those (1 bars found)." } } },
    { "V10 cue outside the track", [] (MapDraft& m) {
          m.duration = 180.0;
          m.cues.push_back (make_cue (1, -0.000001, "Intro"));
      },
      { { "V10", "Cue 1 ('Intro') is at -0.000001 s, outside the track (0 to 180.000000 s)." } } },
    { "V10 stale cue position", [] (MapDraft& m) {
          auto cue = make_cue (2, 1.75, "Hook");
          cue.pos = velmora::GridPosition { 1, 1, 0.0, {} };
          m.cues.push_back (cue);
      },
      { { "V10", "Cue 2 ('Hook') at 1.750000 s has position bar 1, beat 1, fraction 0.000000, but its time puts it at bar 1, beat 2, fraction 0.500000." } } },
    { "V10 stale section bar", [] (MapDraft& m) {
          velmora::Section s;
          s.id = 1;
          s.t = 1.0;
          s.name = "Verse";
          s.src = "user";
          m.sections.push_back (s);
      },
      { { "V10", "Section 1 ('Verse') at 1.000000 s has barId None and onGrid false, but its time gives barId 1 and onGrid true." } } },
    { "V11 meter set", [] (MapDraft& m) { m.evidence.meterSet = { 7, 3, 2, 4 }; },
      { { "V11", "evidence.meterSet is [7, 3, 2, 4]; it must contain every meter from 2 to 7 (missing: [5, 6])." } } },
    { "V11 frame count", [] (MapDraft& m) {
          m.evidence.nFrames = 1000;
          m.evidence.beat.bytes.assign (999, 0);
          m.evidence.downbeat.bytes.assign (1000, 0);
      },
      { { "V11", "evidence.beat holds 999 frames, but nFrames is 1000." } } },
    { "V11 meter set beyond the decoder's meters", [] (MapDraft& m) { m.evidence.meterSet = { 2, 3, 4, 5, 6, 7, 13 }; },
      { { "V11", "evidence.meterSet is [2, 3, 4, 5, 6, 7, 13]; every meter in it must be from 1 to 12." } } },
    { "V11 dominant meter of 0", [] (MapDraft& m) { m.evidence.dominantMeter = 0; },
      { { "V11", "evidence.dominantMeter is 0, which is not in meterSet [2, 3, 4, 5, 6, 7]." },
        { "V11", "evidence.dominantMeter is 0; it must be from 1 to 12." } } },
    { "V12 confidence", [] (MapDraft& m) { m.beats[0].conf = 1.0000001; },
      { { "V12", "Beat 1 has conf 1.0000001; it must be from 0 to 1." } } },
    { "V12 tempo segment shape", [] (MapDraft& m) { m.tempo[0].q = 0.0; },
      { { "V12", "Tempo segment 1 runs from 1.000000 s to 5.000000 s with q = 0.0; it must have a positive length and a positive q." } } },
    { "V9 tempo range meters beyond the decoder's", [] (MapDraft& m) {
          auto c = make_constraint (4, "TempoRange", "engine");
          c.t0 = 1.0;
          c.t1 = 5.0;
          c.pMin = 0.4;
          c.pMax = 0.6;
          c.meters = std::vector<std::int64_t> { 3, 13 };
          m.constraints.push_back (c);
      },
      { { "V9", "Constraint 4 (TempoRange) allows the meters [3, 13]; each must be from 1 to 12." } } },
    { "L1 empty rule set", [] (MapDraft& m) { m.lanes.paramsId = ""; },
      { { "L1", "lanes.paramsId is empty: the lanes do not say which rule made them." } } },
    { "L2 hit times", [] (MapDraft& m) {
          m.lanes.paramsId = "hits-1";
          m.lanes.hits = { make_lane ("kick", { 1.0, 2.0, 2.0, 1.0 }) };
      },
      { { "L2", "Lane 'kick', hit 3 is at 2.000000 s, not after the hit before it (2.000000 s). Hit times must increase." } } },
    { "L3 strength", [] (MapDraft& m) {
          m.lanes.paramsId = "hits-1";
          auto lane = make_lane ("kick", { 1.0, 2.0, 3.0 });
          lane.strength = { 0.5, 1.2, 1.3 };
          m.lanes.hits = { lane };
      },
      { { "L3", "Lane 'kick', hit 2 has strength 1.2. It must be from 0 to 1." } } },
    { "L4 run count", [] (MapDraft& m) {
          m.lanes.paramsId = "hits-1";
          m.lanes.hits = { make_lane ("kick", { 10.0, 11.0, 12.0 }) };
          m.lanes.runs = { make_run ("kick", 10.0, 12.0, 2) };
      },
      { { "L4", "Run 1 (lane 'kick', 10.000000 s to 12.000000 s) says it holds 2 hits. The lane has 3 from its start to its end; a run holds at least 2, and starts and ends on a hit." } } },
    { "L5 overlapping runs", [] (MapDraft& m) {
          m.lanes.paramsId = "hits-1";
          m.lanes.hits = { make_lane ("kick", { 10.0, 11.0, 12.0, 13.0, 14.0 }) };
          m.lanes.runs = { make_run ("kick", 10.0, 12.0, 3), make_run ("kick", 12.0, 14.0, 3) };
      },
      { { "L5", "Run 2 (lane 'kick', 12.000000 s to 14.000000 s) overlaps the run of the same lane before it." } } },
    { "M1 lane of a hit cue", [] (MapDraft& m) {
          auto cue = make_cue (1, 0.5, "Hit", "hits");
          cue.lane = "Kick";
          cue.salience = 0.5;
          m.cues.push_back (cue);
      },
      { { "M1", "Cue 1 ('Hit') was made from a hit, and names the lane 'Kick'. It must name one of kick, snare, hihat, bass, all." } } },
    { "S1 energy curve lengths", [] (MapDraft& m) { m.structure = structure_with ({ 0.0, 1.0, 2.0 }, 2); },
      { { "S1", "structure.energy holds 2 values for 3 times." } } },
    { "S2 detected section colour", [] (MapDraft& m) {
          m.structure = structure_with ({}, 0);
          velmora::DetectedSection s;
          s.t = 1.0;
          s.name = "Verse";
          s.cluster = "A";
          s.colour = "12abef";
          s.energy = 0.5;
          m.structure.sections = { s };
      },
      { { "S2", "structure.sections[0] ('Verse' at 1.000000 s) is outside the track, out of time order, without a name or group, or has a colour or energy that is not one." } } },
    { "S3 model naming", [] (MapDraft& m) {
          m.vocals = sound_vocals();
          m.vocals.modelId = "0123456";
      },
      { { "S3", "vocals names its model as 'vocal-activity' with the SHA-256 '0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef' and the id '0123456', and its rules as 'vocals-1'. It must name both, the SHA-256 in 64 lowercase hex digits and the id as its first 8." } } },
    { "S3 sure", [] (MapDraft& m) {
          m.vocals = sound_vocals();
          m.vocals.sure = 1.5;
      },
      { { "S3", "vocals.sure is 1.500000. It must be from 0 to 1." } } },
    { "S4 overlapping passages", [] (MapDraft& m) {
          m.vocals = sound_vocals();
          m.vocals.passages = { { 0.0, 5.0, {} }, { 4.0, 8.0, {} } };
      },
      { { "S4", "vocals.passages[1] (4.000000 to 8.000000 s) is outside the track, ends before it starts, or overlaps the one before it." } } },
};

TEST (CheckMessages, EachRuleSaysExactlyWhatBroke)
{
    for (const auto& c : cases)
    {
        MapDraft draft = sound_map();
        c.edit (draft);
        const auto problems = velmora::check_beat_map (draft.build());
        EXPECT_EQ (problems, c.expected) << c.name << ":" << describe (problems);
    }
}

TEST (CheckMessages, TheSoundMapHasNoProblem)
{
    const auto problems = velmora::check_beat_map (sound_map().build());
    EXPECT_TRUE (problems.empty()) << describe (problems);
}

} // namespace
