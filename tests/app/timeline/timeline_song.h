#pragma once

// The timeline tests' song: 16 bars of 4/4 at 120 BPM from 0 s (a bar every 2 s), bar 5
// uncertain and the least sure, markers Intro 0.25 s, Verse 6.25 s, Chorus and Stab 12.25 s,
// three sections and two hit lanes; and a view of it in a processor.

#include "app/processor/Processor.h"
#include "app/timeline/TimelineView.h"
#include "core/document/beat_map_file.h"
#include "core/grid/grid.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"
#include "tests/app/processor/test_song.h"
#include "tests/support/map_builder.h"
#include "tests/support/message_pump.h"
#include "tests/support/processor_maker.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_fixture.h"

#include <memory>

namespace velmora::test
{

inline BeatMap timeline_map()
{
    auto map = build_map (std::vector<BarSpec> (16), 0.0, 0.5);
    Engine engine = *map.engine;
    engine.params.set ("decoder", "full");
    map.engine = std::make_shared<const Engine> (engine);
    auto bars = *map.bars;
    for (std::size_t i = 0; i < bars.size(); ++i)
        bars[i].conf = i == 4 ? 0.2 : 0.95;
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));
    map.sections = { section (1, 0.0, "Intro"), section (2, 8.0, "Build"), section (3, 16.0, "Drop") };
    map.cues = { cue (1, 0.25, "Intro"), cue (2, 6.25, "Verse"), cue (3, 12.25, "Chorus"), cue (4, 12.25, "Stab") };
    for (auto& s : map.sections)
    {
        s.barId = static_cast<std::int64_t> (s.t / 2.0) + 1; // every section starts a bar
        s.onGrid = true;
    }
    const Grid grid (map);
    for (auto& c : map.cues)
        c.pos = grid.position_at (c.t);
    map.lanes = std::make_shared<const Lanes> (hit_lanes ({ { "kick", { 1.0, 3.0, 5.0, 9.0 } }, { "snare", { 2.0, 6.0, 10.0 } } }));
    make_writable (map);
    Tempo tempo = *map.tempo;
    TempoSegment segment;
    segment.t0 = 0.0;
    segment.t1 = 32.0;
    segment.q = 0.5;
    segment.bpm = 120.0;
    tempo.segments = { segment };
    map.tempo = std::make_shared<const Tempo> (tempo);
    Evidence evidence;
    evidence.logitRange = { -4.0, 4.0 };
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const Evidence> (evidence);
    map.source.path = "song.wav"; // not there: the map opens without its audio
    map.raise_next_ids();
    return map;
}

/** The song as an open of the map without its audio delivers it. */
inline std::shared_ptr<const LoadedSong> timeline_song()
{
    return song_of (timeline_map());
}

/** The timeline song with salience that falls along each lane, so the sensitivity matters,
    and, when asked, a full-mix lane. */
inline std::shared_ptr<const LoadedSong> strip_song (bool withFullMix)
{
    auto map = timeline_map();
    std::vector<std::pair<std::string, std::vector<double>>> lanes { { "kick", { 1.0, 3.0, 5.0, 9.0 } },
                                                                     { "snare", { 2.0, 6.0, 10.0 } } };
    if (withFullMix)
        lanes.push_back ({ "all", { 1.0, 2.0, 3.0, 4.0, 5.0 } });
    auto hits = hit_lanes (lanes);
    for (auto& lane : hits.hits)
        for (std::size_t i = 0; i < lane.salience.size(); ++i)
            lane.salience[i] = 0.95 - 0.2 * static_cast<double> (i);
    map.lanes = std::make_shared<const Lanes> (std::move (hits));
    return song_of (std::move (map));
}

/** Shows 0..16 s across the view. */
inline void show_first_half (vm_app::Processor& processor)
{
    auto& model = processor.editorModel();
    model.zoom_around (16.0, 0.0);
    model.set_view_start (0.0);
    model.set_playhead (0.0);
}

/** A processor with the song open and a timeline of 1320 x 560 over 0..16 s in a window. */
struct TimelineWindow
{
    TimelineWindow()
    {
        processor->songLoaded (timeline_song(), false);
        init();
    }

    /** Opened without audio from a beat-map file the way the user opens one. */
    explicit TimelineWindow (const std::filesystem::path& mapFile)
    {
        processor->openSong (mapFile);
        pump_until ([this] { return processor->currentSong().first != nullptr; }, 500);
        init();
    }

    void init()
    {
        view.setSize (1320, 560);
        show_first_half (*processor);
        fixture = std::make_unique<WindowFixture> (view, 1320, 560);
        refresh();
    }

    void refresh()
    {
        view.repaint();
        WindowFixture::pump (60);
    }

    std::unique_ptr<vm_app::Processor> processor = make_standalone();
    vm_app::TimelineView view { *processor };
    std::unique_ptr<WindowFixture> fixture;
};

} // namespace velmora::test
