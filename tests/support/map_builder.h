#pragma once

// Test support: small beat maps written as bar lists, with sections, markers and hit lanes, for
// the grid, export and marker tests.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test
{

/** One bar of a test map: its beat count, meter and partial kind; beats of beat_units each. */
struct BarSpec
{
    std::int64_t beats = 4;
    std::int64_t num = 4;
    std::int64_t den = 4;
    std::string partial = "none";
    bool starts_segment = false; ///< its first beat carries "segment-start"
    double gap_before = 0.0;     ///< seconds of silence before its first beat
    std::int64_t beat_units = 1; ///< each beat's length in 1/den notes
};

/** A map whose bars follow each other from first_beat with beats beat_seconds apart (plus each
    bar's gap_before); duration defaults to one beat past the last. Ids count from 1. */
inline BeatMap build_map (const std::vector<BarSpec>& specs, double first_beat, double beat_seconds, double duration = -1.0)
{
    BeatMap map;
    std::vector<Beat> beats;
    std::vector<Bar> bars;
    double t = first_beat;
    for (const BarSpec& spec : specs)
    {
        t += spec.gap_before;
        Bar bar;
        bar.id = static_cast<std::int64_t> (bars.size() + 1);
        bar.startBeatId = static_cast<std::int64_t> (beats.size() + 1);
        bar.beatCount = spec.beats;
        bar.num = spec.num;
        bar.den = spec.den;
        bar.beatLengths.assign (static_cast<std::size_t> (spec.beats), spec.beat_units);
        bar.partial = spec.partial;
        bar.subdiv = "straight";
        for (std::int64_t i = 0; i < spec.beats; ++i)
        {
            Beat beat;
            beat.id = static_cast<std::int64_t> (beats.size() + 1);
            beat.t = t;
            beat.src = "model";
            if (i == 0 && spec.starts_segment)
                beat.flags.push_back ("segment-start");
            beats.push_back (beat);
            t += beat_seconds;
        }
        bars.push_back (bar);
    }
    map.source.durationSec = duration >= 0.0 ? duration : t;
    map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));
    return map;
}

/** A section of the user's at t seconds. */
inline Section section (std::int64_t id, double t, std::string name, std::optional<std::string> colour = std::nullopt)
{
    Section s;
    s.id = id;
    s.t = t;
    s.name = std::move (name);
    s.colour = std::move (colour);
    s.src = "user";
    return s;
}

/** A marker of the user's at t seconds, off the grid. */
inline Cue cue (std::int64_t id, double t, std::string name, std::optional<std::string> colour = std::nullopt)
{
    Cue c;
    c.id = id;
    c.t = t;
    c.name = std::move (name);
    c.kind = "marker";
    c.colour = std::move (colour);
    return c;
}

/** Hit lanes holding the given hit times, each hit of strength 0.8 and the given salience. */
inline Lanes hit_lanes (const std::vector<std::pair<std::string, std::vector<double>>>& lanes_and_times, double salience = 0.9)
{
    Lanes lanes;
    lanes.paramsId = "hits-1";
    for (const auto& [name, times] : lanes_and_times)
    {
        LaneHits lane;
        lane.name = name;
        lane.t = times;
        lane.strength.assign (times.size(), 0.8);
        lane.salience.assign (times.size(), salience);
        lanes.hits.push_back (std::move (lane));
    }
    return lanes;
}

/** Gives a built map the texts the document writer asks for (a followed tempo chosen
    automatically; bars binary, metered by the model, sure of their signature), so it can be saved. */
inline void make_writable (BeatMap& map)
{
    Tempo tempo;
    tempo.mode = "follow";
    tempo.modeSrc = "auto";
    map.tempo = std::make_shared<const Tempo> (tempo);
    auto bars = *map.bars;
    for (auto& bar : bars)
    {
        bar.subdiv = "binary";
        bar.meterSrc = "model";
        bar.sigConf = "high";
    }
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));
}

} // namespace velmora::test
