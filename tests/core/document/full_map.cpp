/*
 * Builds one fixed beat map in memory, part by part. Local functions each return a finished part
 * by value; full_map fills the fields that have no function of their own, adds those parts,
 * wrapping some in shared pointers to const, and then raises the id counters. The parts describe
 * the same few seconds of music, so times, beat ids, bar starts and list lengths agree between
 * them, and a change to one often needs a change to others. Calls share no state.
 */
#include "full_map.h"

#include "core/json/json.h"

#include <memory>
#include <string>
#include <vector>

namespace document_test
{
namespace
{

using velmora::Json;

// Returns a list of one member, to which a caller may append more, as full_map does for the top
// level.
Json::Object kept (const std::string& key, Json value)
{
    Json::Object extras;
    extras.emplace_back (key, std::move (value));
    return extras;
}

velmora::BinaryField bytes_field (std::vector<std::uint8_t> bytes)
{
    velmora::BinaryField field;
    field.bytes = std::move (bytes);
    return field;
}

// The lengths of t and v are not compared here, so each caller passes one byte for each time: 2
// and 2, or 3 and 3.
velmora::Curve curve (std::vector<double> t, std::vector<std::uint8_t> v, const char* kept_key)
{
    velmora::Curve c;
    c.t = std::move (t);
    c.v = bytes_field (std::move (v));
    c.extras = kept (kept_key, Json (true));
    return c;
}

std::vector<velmora::Beat> beats()
{
    std::vector<velmora::Beat> list (8);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        auto& b = list[i];
        b.id = static_cast<std::int64_t> (i) + 1;
        // Index 0 gives 0.5 and index 7 gives 4.0. The half-second step has to match the tempo
        // segment in full_map.
        b.t = 0.5 + 0.5 * static_cast<double> (i);
        // Even indexes only, so beats with and without tModel both occur. It is derived from t,
        // which must be set first: index 2 has t 1.5 and tModel 1.501.
        if (i % 2 == 0)
            b.tModel = b.t + 0.001;
        b.conf = 0.875;
        // Index 3, the beat with id 4 at 2.0, is the one user beat. It is also the one locked beat
        // and, being odd, has no tModel.
        b.src = i == 3 ? "user" : "model";
        b.locked = i == 3;
    }
    list[0].flags = { "segment-start" };
    list[6].flags = { "bridged", "snapped" };
    list[2].extras = kept ("beatNote", Json ("x"));
    return list;
}

std::vector<velmora::Bar> bars()
{
    std::vector<velmora::Bar> list (2);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        auto& b = list[i];
        b.id = static_cast<std::int64_t> (i) + 1;
        // Gives 1 and 5. With four beats in each bar, the two bars cover ids 1 to 4 and 5 to 8,
        // which is the whole list from beats().
        b.startBeatId = 1 + 4 * static_cast<std::int64_t> (i);
        b.beatCount = 4;
        b.num = 4;
        b.den = 4;
        b.beatLengths = { 1, 1, 1, 1 };
        b.subdiv = "binary";
        b.partial = "none";
        b.conf = 0.75;
        b.meterSrc = "model";
        b.sigConf = "high";
    }
    // The groups add up to the bar's four beats. The first bar leaves grouping and alt unset, so
    // both states are present.
    list[1].grouping = std::vector<std::int64_t> { 2, 2 };
    list[1].flags = { "regridded" };
    velmora::BarAlternative alt;
    // The alternative starts where the second bar does: beat id 5 falls at 0.5 + 0.5 * 4 = 2.5. It
    // ends at 4.5, one step after the last beat.
    alt.t0 = 2.5;
    alt.t1 = 4.5;
    alt.bars.push_back ({ 2.5, 3, kept ("altBarNote", Json (1)) });
    alt.deltaScore = -1.25;
    alt.beats = std::vector<double> { 2.5, 3.1, 3.8 };
    alt.extras = kept ("altNote", Json (2));
    list[1].alt = alt;
    list[0].extras = kept ("barNote", Json::list());
    return list;
}

std::vector<velmora::Constraint> constraints()
{
    // The pin sets a single time, t, while the lock sets a span, t0 to t1, with beats and bars.
    // Each leaves the other's fields unset.
    velmora::Constraint pin;
    pin.id = 1;
    pin.kind = "PinBeat";
    pin.origin = "user";
    pin.seq = 1;
    pin.status = "ok";
    pin.t = 1.0;
    pin.extras = kept ("why", Json ("ear"));

    velmora::Constraint lock;
    lock.id = 2;
    lock.kind = "Lock";
    lock.origin = "user";
    lock.seq = 2;
    lock.status = "ok";
    lock.t0 = 0.5;
    lock.t1 = 2.5;
    // These are the times of the first four beats. The span's end, 2.5, is the fifth beat and is
    // not listed.
    lock.beats = std::vector<double> { 0.5, 1.0, 1.5, 2.0 };
    velmora::LockBar bar;
    bar.t = 0.5;
    bar.num = 4;
    bar.den = 4;
    bar.beatLengths = { 1, 1, 1, 1 };
    bar.subdiv = "binary";
    bar.partial = "none";
    bar.extras = kept ("lockBarNote", Json (3));
    lock.bars = std::vector<velmora::LockBar> { bar };
    return { pin, lock };
}

std::vector<velmora::Cue> cues()
{
    // The four cues differ in src: the first leaves it as constructed, and the others each set one
    // value along with the fields used beside it.
    std::vector<velmora::Cue> list (4);
    for (std::size_t i = 0; i < list.size(); ++i)
    {
        list[i].id = static_cast<std::int64_t> (i) + 1;
        list[i].t = 1.0 + static_cast<double> (i);
        list[i].kind = "marker";
    }
    list[0].name = "Entrée";
    list[0].colour = "#12AB34";
    // Made an object before the calls to set, which add members to it by name.
    list[0].data = Json (Json::Object {});
    list[0].data.set ("note", Json ("first ♪"));
    list[0].data.set ("other", Json (Json::List { Json (1), Json (2.5), Json() }));
    list[0].pos = velmora::GridPosition { 1, 2, 0.25, kept ("posNote", Json ("p")) };
    list[0].extras = kept ("comment", Json ("cue"));
    list[1].name = "Kick";
    list[1].src = "hits";
    list[1].lane = "kick";
    list[1].salience = 0.5;
    list[2].name = "Like it";
    list[2].src = "similar";
    list[2].score = 0.75;
    list[3].name = "Fill here";
    list[3].src = "suggested";
    list[3].suggestion = "fill";
    // A bare number, so code that handles data can't assume an object.
    list[3].data = Json (5);
    return list;
}

std::vector<velmora::Section> sections()
{
    std::vector<velmora::Section> list (2);
    // Both records are filled by position, so the values must follow the order in which the fields
    // are declared.
    list[0] = { 1, 0.5, "Intro", std::nullopt, "engine", 1, true, {} };
    list[1] = { 2, 2.5, "Verse", std::string ("#FFAA00"), "user", 2, false, kept ("sectionNote", Json (7)) };
    return list;
}

velmora::Lanes lanes()
{
    velmora::Lanes l;
    l.paramsId = "hits-2";
    l.params = Json (Json::Object {});
    l.params.set ("threshold", Json (0.25));
    // The three number lists of a lane run in parallel, one entry for each hit: two each for the
    // snare, three each for the kick.
    velmora::LaneHits snare { "snare", { 1.0, 2.0 }, { 0.5, 1.0 }, { 0.25, 0.75 }, kept ("laneNote", Json ("s")) };
    velmora::LaneHits kick { "kick", { 0.5, 1.5, 2.5 }, { 1.0, 0.5, 0.25 }, { 1.0, 0.0, 0.5 }, {} };
    // Snare comes before kick, which is not alphabetical, so sorting the lanes would change the
    // map.
    l.hits = { snare, kick };
    // Matches the kick lane above: first hit at 0.5, last at 2.5, three hits.
    l.runs.push_back ({ "kick", 0.5, 2.5, 3, 0.5, kept ("runNote", Json (4)) });
    l.extras = kept ("lanesNote", Json (5));
    return l;
}

velmora::Evidence evidence()
{
    velmora::Evidence e;
    e.fps = 50.0;
    // The beat and downbeat fields below hold ten bytes each, so this count and both lists change
    // together. The same goes for onset.n and the six bytes in full and low.
    e.nFrames = 10;
    e.logitRange = { -8.0, 8.0 };
    e.beat = bytes_field ({ 0, 10, 200, 255, 128, 3, 4, 5, 6, 7 });
    e.downbeat = bytes_field ({ 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    e.onset.hop = 64;
    e.onset.sampleRate = 22050;
    e.onset.n = 6;
    e.onset.full = { 0.5, bytes_field ({ 0, 50, 100, 150, 200, 255 }), kept ("fullNote", Json (1)) };
    e.onset.low = { 0.0, bytes_field ({ 0, 0, 0, 0, 0, 0 }), {} };
    e.onset.extras = kept ("onsetNote", Json (2));
    e.novelty = curve ({ 0.0, 1.0 }, { 0, 255 }, "noveltyNote");
    e.dominantMeter = 4;
    e.meterSet = { 2, 3, 4, 5, 6, 7 };
    e.extras = kept ("evidenceNote", Json (3));
    return e;
}

velmora::Structure structure()
{
    velmora::Structure s;
    s.version = 1;
    s.energy = curve ({ 0.5, 1.0, 1.5 }, { 10, 20, 30 }, "energyNote");
    // The detected sections start at 0.5 and 2.5 with the same names as those from sections(), but
    // here the first has the colour and the second has none.
    s.sections.push_back ({ 0.5, "Intro", std::string ("#00FF00"), "A", 0.25, {} });
    s.sections.push_back ({ 2.5, "Verse", std::nullopt, "B", 0.5, kept ("detectedNote", Json (1)) });
    s.extras = kept ("structureNote", Json (1));
    return s;
}

velmora::Vocals vocals()
{
    velmora::Vocals v;
    v.version = 1;
    v.model = "vad";
    v.modelId = "0123abcd";
    // Eight characters plus 56 zeros make 64, the length of a SHA-256 in hexadecimal. It begins
    // with modelId.
    v.modelSha256 = "0123abcd" + std::string (56, '0');
    v.rules = "vocals-1";
    v.singing = curve ({ 0.5, 1.0 }, { 0, 200 }, "singingNote");
    v.passages.push_back ({ 1.0, 2.0, kept ("passageNote", Json (1)) });
    v.parts.push_back ({ 0.5, 0.25, kept ("partNote", Json (2)) });
    v.parts.push_back ({ 2.5, 0.0, {} });
    v.sure = 0.875;
    v.extras = kept ("vocalsNote", Json (3));
    return v;
}

} // namespace

velmora::BeatMap full_map()
{
    velmora::BeatMap map;
    map.doc = { "3f1c2b9e-8d4a-4c7e-9a11-0b2c3d4e5f60", "7a8b9c0d-1e2f-4a3b-8c4d-5e6f7a8b9c0d", "2024-05-01T12:34:56Z",
                "0.0.1", kept ("docNote", Json ("d")) };
    map.source.path = "/music/Chanson d'été.wav";
    map.source.fileSha256 = std::string (64, 'a');
    map.source.durationSec = 12.5;
    map.source.sampleRate = 44100;
    map.source.channels = 2;
    map.source.decoder = "libsndfile-1.2.0";
    map.source.timingVerified = true;
    map.source.projectOffsetSec = 0.1;
    map.source.extras = kept ("convertedFrom", Json ("song.mp3"));

    velmora::Engine engine;
    engine.name = "libvelmora";
    engine.version = "0.0.1";
    engine.modelId = "beats-1";
    engine.frontendVer = "cfe3";
    engine.featuresVer = "cft5";
    engine.paramsId = "default";
    engine.params = Json (Json::Object {});
    engine.params.set ("delta_c", Json (0.035));
    engine.params.set ("nested", Json (Json::List { Json (1), Json (2.5) }));
    engine.extras = kept ("engineNote", Json (1));
    // Stores a copy behind a pointer to const, so params and extras must be complete by now; later
    // changes to the local would not reach the map.
    map.engine = std::make_shared<const velmora::Engine> (engine);

    velmora::Tempo tempo;
    tempo.mode = "fixed";
    tempo.modeSrc = "auto";
    // A beat every 0.5 seconds is 60 / 0.5 = 120 a minute, and (4.5 - 0.5) / 0.5 = 8 beats, as
    // many as beats() returns.
    tempo.segments.push_back ({ 0.5, 4.5, 0.5, 120.0, true, false, kept ("segmentNote", Json (1)) });
    tempo.extras = kept ("tempoNote", Json (2));
    map.tempo = std::make_shared<const velmora::Tempo> (tempo);

    map.beats = std::make_shared<const std::vector<velmora::Beat>> (beats());
    map.bars = std::make_shared<const std::vector<velmora::Bar>> (bars());
    map.sections = sections();
    map.cues = cues();
    map.constraints = constraints();
    map.lanes = std::make_shared<const velmora::Lanes> (lanes());
    map.evidence = std::make_shared<const velmora::Evidence> (evidence());
    map.structure = std::make_shared<const velmora::Structure> (structure());
    map.vocals = std::make_shared<const velmora::Vocals> (vocals());
    map.nextIds.extras = kept ("markers", Json (12));
    // Comes after the lists are set, so that the ids in use are already in the map.
    map.raise_next_ids();
    map.extras = kept ("comment", Json ("top"));
    // Appended after "comment", giving the top level two kept members. Migration puts the lane
    // data of version 1 under this same name.
    map.extras.emplace_back ("lanesV1", Json (Json::Object { { "kick", Json (Json::List { Json (1.5) }) } }));
    return map;
}

} // namespace document_test
