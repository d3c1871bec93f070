#pragma once

// Small synthetic beat maps and lanes for the hit tests.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/lanes.h"
#include "core/lanes/lane_params.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hit_test
{

/** A map of the given beat times (ids from 1), a "segment-start" flag on each index of
    segment_starts, and bars of beats_per_bar beats from the first beat (none for 0). */
inline velmora::BeatMap grid_map (const std::vector<double>& beat_times, double duration_sec, std::int64_t beats_per_bar = 0,
                                  const std::vector<std::size_t>& segment_starts = {})
{
    velmora::BeatMap map;
    map.source.durationSec = duration_sec;
    std::vector<velmora::Beat> beats;
    for (std::size_t i = 0; i < beat_times.size(); ++i)
    {
        velmora::Beat beat;
        beat.id = static_cast<std::int64_t> (i + 1);
        beat.t = beat_times[i];
        beat.src = "model";
        for (const std::size_t s : segment_starts)
            if (s == i)
                beat.flags.push_back ("segment-start");
        beats.push_back (beat);
    }
    std::vector<velmora::Bar> bars;
    if (beats_per_bar > 0)
        for (std::size_t i = 0; i + static_cast<std::size_t> (beats_per_bar) <= beats.size(); i += static_cast<std::size_t> (beats_per_bar))
        {
            velmora::Bar bar;
            bar.id = static_cast<std::int64_t> (bars.size() + 1);
            bar.startBeatId = beats[i].id;
            bar.beatCount = beats_per_bar;
            bar.num = beats_per_bar;
            bar.den = 4;
            bar.beatLengths.assign (static_cast<std::size_t> (beats_per_bar), 1);
            bars.push_back (bar);
        }
    map.beats = std::make_shared<const std::vector<velmora::Beat>> (std::move (beats));
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (std::move (bars));
    return map;
}

/** count beats spaced interval apart from first. */
inline std::vector<double> even_beats (double first, double interval, std::size_t count)
{
    std::vector<double> times;
    for (std::size_t i = 0; i < count; ++i)
        times.push_back (first + interval * static_cast<double> (i));
    return times;
}

inline velmora::LaneHits lane (std::string name, std::vector<double> t, std::vector<double> strength, std::vector<double> salience)
{
    velmora::LaneHits hits;
    hits.name = std::move (name);
    hits.t = std::move (t);
    hits.strength = std::move (strength);
    hits.salience = std::move (salience);
    return hits;
}

/** A lane whose every hit has strength 1 and the given salience. */
inline velmora::LaneHits lane (std::string name, std::vector<double> t, double salience)
{
    const std::size_t n = t.size();
    return lane (std::move (name), std::move (t), std::vector<double> (n, 1.0), std::vector<double> (n, salience));
}

inline velmora::Run run (std::string lane, double t0, double t1, std::int64_t count, double salience)
{
    velmora::Run r;
    r.lane = std::move (lane);
    r.t0 = t0;
    r.t1 = t1;
    r.count = count;
    r.salience = salience;
    return r;
}

/** Picked-style lanes: paramsId "lanes-3" and the built-in params. */
inline velmora::Lanes lanes (std::vector<velmora::LaneHits> hits, std::vector<velmora::Run> runs = {})
{
    velmora::Lanes l;
    l.paramsId = "lanes-3";
    l.params = velmora::LaneParams {}.to_json();
    l.hits = std::move (hits);
    l.runs = std::move (runs);
    return l;
}

} // namespace hit_test
