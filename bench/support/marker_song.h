#pragma once

// The editor benchmarks' song: a 400-bar map of 4/4 at 120 bpm with 300 markers, placed in the
// grid, writable, with its song view.

#include "core/grid/grid.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "tests/support/map_builder.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::bench
{

inline std::shared_ptr<const LoadedSong> marker_song()
{
    using namespace velmora::test;
    auto map = build_map (std::vector<BarSpec> (400), 0.0, 0.5);
    for (std::int64_t i = 0; i < 300; ++i)
        map.cues.push_back (cue (i + 1, 0.25 + 2.6 * static_cast<double> (i), "Cue " + std::to_string (i + 1)));
    const Grid grid (map);
    for (auto& c : map.cues)
        c.pos = grid.position_at (c.t);
    make_writable (map);
    map.source.path = "song.wav";
    map.raise_next_ids();
    auto song = std::make_shared<LoadedSong>();
    song->map = std::make_shared<const BeatMap> (map);
    song->view = make_song_view (song->map, "song.wav", "");
    return song;
}

} // namespace velmora::bench
