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
    auto tempo = *map.tempo;
    TempoSegment segment;
    segment.t0 = 0.5;
    segment.t1 = 0.5 + 2.0 * bars;
    segment.q = 0.5;
    segment.bpm = 120.0;
    tempo.segments.push_back (segment);
    map.tempo = std::make_shared<const Tempo> (std::move (tempo));
    map.doc.docId = "0b1c2d3e-4f50-4617-8293-a4b5c6d7e8f9";
    map.doc.revisionId = "9f8e7d6c-5b4a-4392-8170-6f5e4d3c2b1a";
    map.source.path = "/music/song.wav";

    Evidence evidence;
    evidence.fps = 50.0;
    evidence.nFrames = 100;
    evidence.logitRange = { -8.0, 8.0 };
    evidence.beat.bytes.assign (100, 17);
    evidence.downbeat.bytes.assign (100, 3);
    evidence.meterSet = { 2, 3, 4, 5, 6, 7 };
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));
    map.lanes = std::make_shared<const Lanes> (hit_lanes ({ { "kick", { 0.5, 1.0 } }, { "snare", { 0.75 } } }));
    map.raise_next_ids();
    return map;
}

} // namespace velmora::test

#include "core/export/wav_file_sink.h"
#include "core/song/loaded_song.h"
#include "core/songview/song_view.h"

#include <cmath>
#include <filesystem>

namespace velmora::test
{

/** A song of state_map whose audio lies at audio (not written); its map names that file. */
inline std::shared_ptr<const LoadedSong> state_song (const std::filesystem::path& audio, int bars = 8)
{
    auto map = state_map (bars);
    map.source.path = audio.string();
    auto song = std::make_shared<LoadedSong>();
    song->map = std::make_shared<const BeatMap> (std::move (map));
    song->view = make_song_view (song->map, audio.filename().string(), "");
    song->audioPath = audio;
    return song;
}

/** A mono 16-bit WAV of a quiet 220 Hz tone. */
inline void write_tone (const std::filesystem::path& path, double seconds)
{
    WavFileSink sink (path);
    const std::uint64_t frames = static_cast<std::uint64_t> (seconds * 48000.0);
    sink.begin ({ 48000, 1, 16 }, frames);
    std::vector<float> samples (frames);
    for (std::uint64_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float> (0.25 * std::sin (2.0 * 3.141592653589793 * 220.0 * static_cast<double> (i) / 48000.0));
    (void) sink.write (samples);
    sink.finish();
    sink.commit();
}

} // namespace velmora::test
