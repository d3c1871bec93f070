/*
 * Builds one BeatMap in memory for the benchmarks to read. The entry function fills a local map
 * through three helpers, for the grid, the hits and the markers, then moves it into a shared
 * pointer to const, so callers can share it but not change it. The helpers write separate parts of
 * the map and read nothing from each other. The random generator is passed only to the hits;
 * everything else is computed from loop counters.
 */
#pragma once

// The benchmarks' 10-minute map: 5000 beats in 1300 bars (4/4 with a 3/4 pair every 13 bars),
// 12,000 drum hits in four lanes with 120 runs, 3000 markers of seven name families and ten
// sections. Seeded, so every run measures the same map.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace velmora::bench
{

// At 0.12 s a beat, 5000 beats span 600 s, the 0.5 to 600.5 that the tempo segment covers at 60 /
// 0.12 = 500 BPM. Changing it means changing that segment too.
inline constexpr double beat_seconds = 0.12;

// 1100 bars of 4/4 and 200 of 3/4 (every 13th bar a 3/4 run of two): 5000 beats.
inline void add_grid (velmora::BeatMap& map)
{
    std::vector<velmora::Beat> beats;
    std::vector<velmora::Bar> bars;
    for (int i = 0; i < 1300; ++i)
    {
        velmora::Bar bar;
        bar.id = i + 1;
        // Taken before this bar's beats are added, so it is the id its first beat will get: bar
        // 12, the first 3/4, starts at beat 45, bar 13 at 48 and bar 14 at 51.
        bar.startBeatId = static_cast<std::int64_t> (beats.size() + 1);
        const bool three = i % 13 >= 11;
        bar.beatCount = three ? 3 : 4;
        bar.num = bar.beatCount;
        bar.den = 4;
        bar.beatLengths.assign (static_cast<std::size_t> (bar.beatCount), 1);
        bar.subdiv = "straight";
        bar.partial = "none";
        bar.sigConf = "high";
        // 37 shares no factor with 100, so each 100 bars run through every hundredth once, out of
        // order, and the confidence stays from 0.3 to 0.993.
        bar.conf = 0.3 + 0.7 * static_cast<double> ((i * 37) % 100) / 100.0;
        if (i % 50 == 7)
            bar.flags.push_back ("regridded");
        for (std::int64_t j = 0; j < bar.beatCount; ++j)
        {
            velmora::Beat beat;
            // The id and the time both come from the count before the push, so beat n lies at 0.5
            // + 0.12 (n - 1); the last, 5000, at 600.38 s.
            beat.id = static_cast<std::int64_t> (beats.size() + 1);
            beat.t = 0.5 + beat_seconds * static_cast<double> (beats.size());
            beat.src = beats.size() % 97 == 0 ? "fill" : "model";
            beats.push_back (beat);
        }
        bars.push_back (std::move (bar));
    }
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));

    velmora::Tempo tempo;
    tempo.segments.push_back ({ 0.5, 600.5, 0.12, 500.0, true, false, {} });
    map.tempo = std::make_shared<const velmora::Tempo> (std::move (tempo));
}

inline void add_hits (velmora::BeatMap& map, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    for (const char* name : { "kick", "snare", "hihat", "bass" })
    {
        velmora::LaneHits lane;
        lane.name = name;
        for (int k = 0; k < 3000; ++k)
        {
            // All lanes hit at the same times, from 0.5 to 600.3 s; only strength and salience
            // differ, drawn in turn from the one generator.
            lane.t.push_back (0.5 + 0.2 * k);
            lane.strength.push_back (unit (random));
            lane.salience.push_back (unit (random));
        }
        lanes.hits.push_back (std::move (lane));
    }
    for (int k = 0; k < 120; ++k)
        lanes.runs.push_back ({ k % 2 == 0 ? "snare" : "kick", 5.0 * k, 5.0 * k + 1.0, 6, 0.7, {} });
    map.lanes = std::make_shared<const velmora::Lanes> (std::move (lanes));
}

inline void add_markers (velmora::BeatMap& map)
{
    const char* families[] = { "Kick", "Snare + Kick", "Verse ", "M", "Chorus", "Snare fill 2/4", "Bar " };
    for (int k = 0; k < 3000; ++k)
    {
        velmora::Cue cue;
        cue.id = k + 1;
        cue.t = 0.5 + 0.2 * k;
        const std::string family = families[k % 7];
        // The condition covers both tests, so names ending in a space and "M" get a number, and
        // the others repeat as they are: k = 9 gives "Verse 2", k = 7 gives "Kick" again.
        cue.name = family.ends_with (' ') || family == "M" ? family + std::to_string (k / 7 + 1) : family;
        cue.src = k % 7 < 2 ? "hits" : "user";
        if (k % 3 == 0)
            cue.set_note ("check the verse here");
        // The cast drops the fraction, and the position counts in plain fours from 1: k = 10 is
        // 2.0 s in, 16.67 beats, so beat 16 gives 5 and 1.
        const auto beat = static_cast<std::int64_t> ((cue.t - 0.5) / beat_seconds);
        cue.pos = velmora::GridPosition { beat / 4 + 1, beat % 4 + 1, 0.25, {} };
        map.cues.push_back (std::move (cue));
    }
    for (int s = 0; s < 10; ++s)
    {
        velmora::Section section;
        section.id = s + 1;
        section.t = 60.0 * s;
        section.name = s % 2 == 0 ? "Verse" : "Chorus";
        map.sections.push_back (section);
    }
}

/** The whole map, seeded. */
inline std::shared_ptr<const BeatMap> ten_minute_map()
{
    std::mt19937 random (20240502);
    BeatMap built;
    built.source.durationSec = 601.0;
    add_grid (built);
    add_hits (built, random);
    add_markers (built);
    return std::make_shared<const BeatMap> (std::move (built));
}

} // namespace velmora::bench
