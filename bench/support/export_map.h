#pragma once

// The audio export benchmarks' map: 4/4 bars at 120 bpm over the whole song, a marker every 7 s.

#include "core/beatmap/beat_map.h"
#include "tests/support/map_builder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::bench
{

inline BeatMap export_map (double song_seconds)
{
    const auto bars = static_cast<std::size_t> (song_seconds / 2.0) - 1;
    auto map = test::build_map (std::vector<test::BarSpec> (bars), 0.5, 0.5, song_seconds);
    for (std::int64_t id = 1; id * 7.0 < song_seconds; ++id)
    {
        Cue cue;
        cue.id = id;
        cue.t = static_cast<double> (id) * 7.0;
        cue.name = "Cue " + std::to_string (id);
        map.cues.push_back (cue);
    }
    return map;
}

} // namespace velmora::bench
