#pragma once

// Beat maps with hand-made onset envelopes and drum lanes for the find-similar tests.

#include "core/beatmap/beat_map.h"
#include "tests/core/hits/hit_test_maps.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace similar_test
{

/** A map whose evidence holds the two envelopes (of equal length) at 22050 Hz with hop 441,
    so 12.5 feature frames a second, and the given lanes (none when empty). */
inline velmora::BeatMap envelope_map (std::vector<std::uint8_t> full, std::vector<std::uint8_t> low,
                                      std::vector<velmora::LaneHits> lanes = {})
{
    velmora::BeatMap map;
    velmora::Evidence evidence;
    evidence.onset.hop = 441;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = static_cast<std::int64_t> (full.size());
    evidence.onset.full.scale = 1.0;
    evidence.onset.low.scale = 1.0;
    evidence.onset.full.data.bytes = std::move (full);
    evidence.onset.low.data.bytes = std::move (low);
    map.evidence = std::make_shared<const velmora::Evidence> (std::move (evidence));
    if (! lanes.empty())
        map.lanes = std::make_shared<const velmora::Lanes> (hit_test::lanes (std::move (lanes)));
    return map;
}

} // namespace similar_test
