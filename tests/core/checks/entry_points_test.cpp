// Which rules each entry point runs, and what a fault early in check_beat_map holds back.

#include "map_builder.h"

#include "core/checks/map_checks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using namespace checks_test;
using Codes = std::vector<std::string>;

// Faults of every rule that needs the grid: a final bar inside its segment (V7), a locked
// beat nothing holds (V8), a user pin far from any beat (V9), a cue off the track (V10) and
// a tempo segment of no length (V12).
void break_grid_rules (MapDraft& m)
{
    m.bars[0].partial = "final";
    m.bars[0].num = 5;
    m.beats[6].locked = true;
    auto pin = make_constraint (1, "PinBeat");
    pin.t = 2.2;
    m.constraints.push_back (pin);
    m.cues.push_back (make_cue (1, -1.0, "Before"));
    m.tempo[0].t1 = m.tempo[0].t0;
}

// Faults of the rules that need no grid: evidence (V11), confidence (V12), lanes (L1), a cue
// source (M1), structure (S1) and vocals (S3).
void break_other_rules (MapDraft& m)
{
    m.evidence.logitRange = { 1.0, 1.0 };
    m.bars[1].conf = -0.5;
    m.lanes.paramsId = "";
    m.cues.push_back (make_cue (2, 0.5, "Scored"));
    m.cues.back().score = 0.5;
    m.structure.version = 1;
    m.structure.energy.t = { 0.5 };
    m.vocals = sound_vocals();
    m.vocals.rules = "";
}

TEST (CheckBeatMapGating, AllRulesRunOnAMapWithSoundBars)
{
    MapDraft draft = sound_map();
    break_grid_rules (draft);
    break_other_rules (draft);
    const auto problems = velmora::check_beat_map (draft.build());
    EXPECT_EQ (codes_of (problems), (Codes { "V7", "V8", "V9", "V10", "V11", "V12", "V12", "L1", "M1", "S1", "S3" }))
        << describe (problems);
}

TEST (CheckBeatMapGating, ADuplicateBeatIdHoldsBackOnlyTheGridRules)
{
    MapDraft draft = sound_map();
    break_grid_rules (draft);
    break_other_rules (draft);
    draft.beats[3].id = 3;
    const auto problems = velmora::check_beat_map (draft.build());
    EXPECT_EQ (codes_of (problems), (Codes { "V1", "V11", "V12", "L1", "M1", "S1", "S3" })) << describe (problems);
    // The V12 left is the bar's confidence, not the tempo segment.
    ASSERT_EQ (problems.size(), 7u);
    EXPECT_EQ (problems[2].message, "Bar 2 has conf -0.5; it must be from 0 to 1.");
}

TEST (CheckBeatMapGating, ANextIdFaultDoesNotHoldBackTheGridRules)
{
    MapDraft draft = sound_map();
    break_grid_rules (draft);
    draft.next_ids.beats = 5;
    const auto problems = velmora::check_beat_map (draft.build());
    EXPECT_EQ (codes_of (problems), (Codes { "V1", "V7", "V8", "V9", "V10", "V12" })) << describe (problems);
}

TEST (CheckBeatMapGating, ABarFaultHoldsBackTheGridRules)
{
    MapDraft draft = sound_map();
    break_grid_rules (draft);
    draft.bars[1].startBeatId = 6;
    const auto problems = velmora::check_beat_map (draft.build());
    EXPECT_EQ (codes_of (problems), (Codes { "V3" })) << describe (problems);
}

TEST (CheckBeatMapGating, AnEmptyMapNeedsOnlySoundEvidence)
{
    MapDraft draft;
    draft.evidence = sound_evidence();
    EXPECT_TRUE (velmora::check_beat_map (draft.build()).empty());

    draft.evidence = velmora::Evidence {};
    EXPECT_EQ (codes_of (velmora::check_beat_map (draft.build())), (Codes { "V11", "V11", "V11" }));
}

TEST (CheckMarkers, RunsTheMarkerRulesInTheOrderFound)
{
    MapDraft draft = sound_map();
    auto hit = make_cue (1, 0.5, "Hit", "hits");
    auto stale = make_cue (1, 1.75, "Stale");
    stale.pos = velmora::GridPosition { 2, 1, 0.0, {} };
    draft.cues = { hit, stale };
    draft.next_ids.cues = 1;
    // Rules of other parts of the map are not looked at.
    draft.beats[0].conf = 2.0;
    draft.lanes.paramsId = "";

    const auto problems = velmora::check_markers (draft.build());
    EXPECT_EQ (codes_of (problems), (Codes { "V1", "V1", "V10", "M1", "M1" })) << describe (problems);
}

TEST (CheckMarkers, BeatsWithoutBarsGiveNoPosition)
{
    MapDraft draft = sound_map();
    draft.bars.clear();
    draft.tempo.clear();
    auto placed = make_cue (1, 1.25, "Placed");
    placed.pos = velmora::GridPosition { 1, 1, 0.5, {} };
    draft.cues = { placed, make_cue (2, 1.25, "Free") };

    const auto problems = velmora::check_markers (draft.build());
    ASSERT_EQ (problems.size(), 1u) << describe (problems);
    EXPECT_EQ (problems[0].message, "Cue 1 ('Placed') at 1.250000 s has position bar 1, beat 1, fraction 0.500000, but its "
                                    "time puts it at none (on no beat).");
}

TEST (CheckMarkers, ABarOnAMissingBeatIsTheCallersFault)
{
    MapDraft draft = sound_map();
    draft.bars[1].startBeatId = 42;
    EXPECT_THROW ((void) velmora::check_markers (draft.build()), std::invalid_argument);
}

TEST (CheckAnalysisParts, StructureBeforeVocalsAndNothingElse)
{
    MapDraft draft = sound_map();
    draft.vocals = sound_vocals();
    draft.vocals.parts = { { 1.0, 1.2, {} } };
    draft.structure.version = 1;
    draft.structure.sections = { velmora::DetectedSection {} };
    draft.beats[0].conf = 2.0;

    const auto problems = velmora::check_analysis_parts (draft.build());
    EXPECT_EQ (codes_of (problems), (Codes { "S2", "S4" })) << describe (problems);
}

} // namespace
