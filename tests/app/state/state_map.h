#pragma once

// A beat map that passes every rule and survives the document writer, with evidence and hit
// lanes, for the saved-state tests.

#include "tests/support/map_builder.h"

#include <memory>
#include <vector>

namespace velmora::test
{

inline BeatMap state_map (int bars = 8)
{
    auto map = build_map (std::vector<BarSpec> (static_cast<std::size_t> (bars)), 0.5, 0.5);
    make_writable (map);
    map.doc.docId = "0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9";
    map.doc.revisionId = "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a";
    map.source.path = "/music/song.wav";
    map.cues.push_back (cue (1, 1.0, "Verse"));
    map.nextIds.cues = 2;

    Evidence evidence;
    evidence.fps = 50.0;
    evidence.nFrames = 100;
    evidence.logitRange = { -8.0, 8.0 };
    evidence.beat.bytes.assign (100, 17);
    evidence.downbeat.bytes.assign (100, 3);
    evidence.meterSet = { 2, 3, 4 };
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));
    map.lanes = std::make_shared<const Lanes> (hit_lanes ({ { "kick", { 0.5, 1.0 } }, { "snare", { 0.75 } } }));
    return map;
}

} // namespace velmora::test
