#pragma once

// Test support for the editor model: songs made from bar lists, with or without lanes.

#include "core/editor/editor_model.h"
#include "core/songview/song_view.h"
#include "tests/support/map_builder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test
{

/** Lanes whose hits all have salience 1, so every level shows every hit. */
inline Lanes lanes_of_hits (const std::vector<std::pair<std::string, std::vector<double>>>& hits)
{
    Lanes lanes;
    lanes.paramsId = "hits-1";
    for (const auto& [name, times] : hits)
        lanes.hits.push_back ({ name, times, std::vector<double> (times.size(), 1.0), std::vector<double> (times.size(), 1.0), {} });
    return lanes;
}

/** One tempo segment over the whole map. */
inline void add_tempo (BeatMap& map, double bpm)
{
    Tempo tempo;
    tempo.segments.push_back ({ 0.0, map.source.durationSec, 60.0 / bpm, bpm, true, false, {} });
    map.tempo = std::make_shared<const Tempo> (std::move (tempo));
}

inline std::shared_ptr<const SongView> view_of (BeatMap map)
{
    return make_song_view (std::make_shared<const BeatMap> (std::move (map)), "song.wav", "");
}

/** A model of the song, width in pixels. */
inline EditorModel model_of (BeatMap map, double width = 1000.0)
{
    EditorModel model;
    model.set_width (width);
    model.set_song (view_of (std::move (map)));
    return model;
}

} // namespace velmora::test
