#pragma once

// The song the find-similar families search: 4/4 at 120 bpm, its onsets repeating every 8 bars,
// so that a selection is like a place every 16 seconds however long the song is.

#include "core/beatmap/beat_map.h"
#include "tests/support/map_builder.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::growth
{

inline BeatMap repeating_song (std::size_t seconds)
{
    auto map = test::build_map (std::vector<test::BarSpec> (seconds / 2), 0.0, 0.5, static_cast<double> (seconds));
    map.doc.docId = "song";
    const std::int64_t hop = 441;
    const auto n = static_cast<std::size_t> (static_cast<double> (seconds) * 22050.0 / static_cast<double> (hop));
    const std::size_t cycle = 16 * 50;
    std::vector<std::uint8_t> pattern (cycle);
    for (std::size_t i = 0; i < cycle; ++i)
        pattern[i] = static_cast<std::uint8_t> ((i * 37 + i / 7) % 5 == 0 ? 40 + (i * 13) % 200 : 0);
    Evidence evidence;
    evidence.onset.hop = hop;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = static_cast<std::int64_t> (n);
    auto& full = evidence.onset.full.data.bytes;
    full.resize (n);
    for (std::size_t i = 0; i < n; ++i)
        full[i] = pattern[i % cycle];
    evidence.onset.low.data.bytes = full;
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));
    map.lanes = std::make_shared<const Lanes>();
    return map;
}

} // namespace velmora::growth
