/*
 * Builds small beat maps with evenly spaced beats and changes them, so that tests can work out
 * each expected time and index by hand. A test starts from even_map and then flags beats, replaces
 * their times or sets tempo segments. The map's lists are shared const data, so a change copies
 * the list, edits the copy and swaps the pointer; maps copied earlier keep what they had.
 */
#include "tempo_map.h"

namespace velmora::testing
{

DecoderParams map_params()
{
    return DecoderParams::builtin_full ("stage-ab-4");
}

BeatMap even_map (int count, double first, double spacing, int bar_length, int pickup)
{
    BeatMap map;
    std::vector<Beat> beats;
    for (int i = 0; i < count; ++i)
    {
        Beat beat;
        // Ids are one above the index, so index 18 has id 19.
        beat.id = i + 1;
        beat.t = first + spacing * i;
        beat.tModel = beat.t;
        beat.src = "model";
        beats.push_back (beat);
    }
    std::vector<Bar> bars;
    int start = 0;
    // The bar length must be positive, or this loop never ends. The last bar is cut to the beats
    // left: 40 beats in threes end with a bar of one beat, whose numerator is 1 too.
    while (start < count)
    {
        const bool is_pickup = start == 0 && pickup > 0;
        const int length = is_pickup ? pickup : bar_length;
        Bar bar;
        bar.id = static_cast<std::int64_t> (bars.size()) + 1;
        bar.startBeatId = start + 1;
        bar.beatCount = std::min (length, count - start);
        bar.num = bar.beatCount;
        bar.den = 4;
        bar.beatLengths.assign (static_cast<std::size_t> (bar.beatCount), 1);
        bar.subdiv = "binary";
        bar.partial = is_pickup ? "pickup" : "none";
        bars.push_back (bar);
        start += length;
    }
    map.source.durationSec = first + spacing * count + 1.0;
    map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    map.bars = std::make_shared<const std::vector<Bar>> (std::move (bars));
    Evidence evidence;
    evidence.dominantMeter = 4;
    // Deliberately unsorted, so a test can tell an ordered meter list from a plain copy.
    evidence.meterSet = { 6, 3, 4 };
    map.evidence = std::make_shared<const Evidence> (std::move (evidence));
    Engine engine;
    engine.params = map_params().to_json();
    map.engine = std::make_shared<const Engine> (std::move (engine));
    map.nextIds.constraints = 10;
    return map;
}

void flag_beat (BeatMap& map, std::size_t index, const std::string& flag)
{
    auto beats = *map.beats;
    // An index past the last beat throws here instead of flagging nothing.
    beats.at (index).flags.push_back (flag);
    map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
}

void set_beat_times (BeatMap& map, const std::vector<double>& times)
{
    std::vector<Beat> beats;
    for (std::size_t i = 0; i < times.size(); ++i)
    {
        Beat beat;
        beat.id = static_cast<std::int64_t> (i) + 1;
        beat.t = times[i];
        beat.src = "model";
        beats.push_back (beat);
    }
    map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
    // The old bars refer to beats by id and would no longer match, so they are dropped.
    map.bars = std::make_shared<const std::vector<Bar>>();
}

void set_tempo_segments (BeatMap& map, const std::vector<std::array<double, 3>>& segments)
{
    // Starts from a copy of the present tempo data, which must exist, and replaces only the
    // segments.
    auto tempo = std::make_shared<Tempo> (*map.tempo);
    tempo->segments.clear();
    for (const auto& [t0, t1, bpm] : segments)
    {
        TempoSegment segment;
        segment.t0 = t0;
        segment.t1 = t1;
        segment.bpm = bpm;
        segment.q = 60.0 / bpm;
        tempo->segments.push_back (segment);
    }
    map.tempo = std::move (tempo);
}

Constraint constraint (std::int64_t id, const std::string& kind, const std::string& origin, double t0, double t1)
{
    Constraint c;
    c.id = id;
    c.seq = id;
    c.kind = kind;
    c.origin = origin;
    c.status = "ok";
    // A pin has a single time, taken from t0; t1 is ignored.
    if (kind == "PinBeat")
        c.t = t0;
    else
    {
        c.t0 = t0;
        c.t1 = t1;
    }
    return c;
}

} // namespace velmora::testing
