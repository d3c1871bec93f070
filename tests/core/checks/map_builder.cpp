/*
 * Fills in plain values that suit the map rules, so that a test has to set only the fault it is
 * about. A test can take a draft from sound_map, change it or append entries made by the make_
 * functions, and then call build. The finished map goes to a check, whose problems codes_of and
 * describe turn into something to compare and to print.
 */
#include "map_builder.h"

#include <memory>

namespace checks_test
{

using namespace velmora;

// The lists are copied into new shared parts at each call, so changing the draft afterwards leaves
// a map built earlier as it was, and one draft can give several maps.
BeatMap MapDraft::build() const
{
    BeatMap map;
    map.source.durationSec = duration;
    map.beats = std::make_shared<const std::vector<Beat>> (beats);
    map.bars = std::make_shared<const std::vector<Bar>> (bars);
    auto t = std::make_shared<Tempo>();
    t->mode = "follow";
    t->modeSrc = "auto";
    t->segments = tempo;
    map.tempo = t;
    map.sections = sections;
    map.cues = cues;
    map.constraints = constraints;
    map.evidence = std::make_shared<const Evidence> (evidence);
    map.lanes = std::make_shared<const Lanes> (lanes);
    map.structure = std::make_shared<const Structure> (structure);
    map.vocals = std::make_shared<const Vocals> (vocals);
    map.nextIds = next_ids;
    auto engine = std::make_shared<Engine>();
    engine->params = params;
    map.engine = engine;
    return map;
}

Evidence sound_evidence()
{
    Evidence e;
    e.logitRange = { -4.0, 4.0 };
    e.meterSet = { 2, 3, 4, 5, 6, 7 };
    e.dominantMeter = 4;
    return e;
}

MapDraft sound_map (int bar_count, double first_beat)
{
    MapDraft draft;
    const auto beat_count = static_cast<std::int64_t> (bar_count) * 4;
    for (std::int64_t i = 0; i < beat_count; ++i)
        draft.beats.push_back (make_beat (i + 1, first_beat + 0.5 * static_cast<double> (i)));
    // Bars refer to beats by id, not index: bar 2 (k = 1) starts at id 4 * 1 + 1 = 5.
    for (std::int64_t k = 0; k < bar_count; ++k)
        draft.bars.push_back (make_bar (k + 1, 4 * k + 1, { 1, 1, 1, 1 }, 4));
    // The segment ends one beat past the last: eight beats from 1.0 end at 4.5, the segment at
    // 5.0. Its bpm follows from q, 60 / 0.5 = 120.
    TempoSegment segment;
    segment.t0 = first_beat;
    segment.t1 = first_beat + 0.5 * static_cast<double> (beat_count);
    segment.q = 0.5;
    segment.bpm = 120.0;
    draft.tempo.push_back (segment);
    draft.evidence = sound_evidence();
    // Leaves room for ids a test adds, as a counter must be above the ids in use: 24 bars give
    // beat ids up to 96, but 25 would reach 100.
    draft.next_ids = { 100, 100, 100, 100, 100, {} };
    return draft;
}

Beat make_beat (std::int64_t id, double t)
{
    Beat b;
    b.id = id;
    b.t = t;
    b.conf = 0.9;
    b.src = "model";
    return b;
}

Bar make_bar (std::int64_t id, std::int64_t start_beat_id, std::vector<std::int64_t> lengths, std::int64_t num, std::int64_t den)
{
    Bar bar;
    bar.id = id;
    bar.startBeatId = start_beat_id;
    // Taken before lengths is moved from; afterwards its size could not be relied on.
    bar.beatCount = static_cast<std::int64_t> (lengths.size());
    bar.num = num;
    bar.den = den;
    bar.beatLengths = std::move (lengths);
    bar.subdiv = "binary";
    bar.partial = "none";
    bar.conf = 0.9;
    bar.meterSrc = "model";
    bar.sigConf = "high";
    return bar;
}

Constraint make_constraint (std::int64_t id, const std::string& kind, const std::string& origin, const std::string& status)
{
    Constraint c;
    c.id = id;
    c.kind = kind;
    c.origin = origin;
    c.status = status;
    return c;
}

Cue make_cue (std::int64_t id, double t, const std::string& name, const std::string& src)
{
    Cue cue;
    cue.id = id;
    cue.t = t;
    cue.name = name;
    cue.kind = "marker";
    cue.src = src;
    return cue;
}

LaneHits make_lane (const std::string& name, std::vector<double> times)
{
    LaneHits lane;
    lane.name = name;
    // Sized before times is moved from, so the three lists keep one entry a hit.
    lane.strength.assign (times.size(), 0.5);
    lane.salience.assign (times.size(), 0.5);
    lane.t = std::move (times);
    return lane;
}

Run make_run (const std::string& lane, double t0, double t1, std::int64_t count)
{
    Run run;
    run.lane = lane;
    run.t0 = t0;
    run.t1 = t1;
    run.count = count;
    run.salience = 0.5;
    return run;
}

Vocals sound_vocals()
{
    Vocals v;
    v.version = 1;
    v.model = "vocal-activity";
    v.modelSha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    v.modelId = "01234567";
    v.rules = "vocals-1";
    v.sure = 0.75;
    return v;
}

std::vector<std::string> codes_of (const std::vector<MapProblem>& problems)
{
    std::vector<std::string> codes;
    for (const auto& p : problems)
        codes.push_back (p.code);
    return codes;
}

std::string describe (const std::vector<MapProblem>& problems)
{
    std::string text;
    for (const auto& p : problems)
        text += "\n  " + problem_text (p);
    return problems.empty() ? "(no problems)" : text;
}

} // namespace checks_test
