#include "core/beatmap/bar.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"
#include "core/beatmap/doc_identity.h"
#include "core/beatmap/engine.h"
#include "core/beatmap/grid_position.h"
#include "core/beatmap/source.h"
#include "core/beatmap/tempo.h"
#include "tests/core/beatmap/samples.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

using namespace beatmap_test;
using document_test::parse;
using document_test::refusal_of;
using velmora::Json;

using Read = std::function<void (Json, std::string_view)>;

const Read read_beat = [] (Json v, std::string_view p) { (void) velmora::beat_from_json (std::move (v), p); };
const Read read_bar = [] (Json v, std::string_view p) { (void) velmora::bar_from_json (std::move (v), p); };
const Read read_tempo = [] (Json v, std::string_view p) { (void) velmora::tempo_from_json (std::move (v), p); };
const Read read_constraint = [] (Json v, std::string_view p) { (void) velmora::constraint_from_json (std::move (v), p); };
const Read read_doc = [] (Json v, std::string_view p) { (void) velmora::doc_from_json (std::move (v), p); };
const Read read_source = [] (Json v, std::string_view p) { (void) velmora::source_from_json (std::move (v), p); };
const Read read_engine = [] (Json v, std::string_view p) { (void) velmora::engine_from_json (std::move (v), p); };
const Read read_position = [] (Json v, std::string_view p) { (void) velmora::grid_position_from_json (std::move (v), p); };

struct Case
{
    const char* name;
    Read read;
    std::string path;
    Json value;
    std::string message;
};

TEST (RecordReaders, RefuseWithTheMembersPathAndSentence)
{
    const std::string kinds = "PinBeat, ForbidBeat, PinDownbeat, NotDownbeat, ForceMeter, TempoRange, Lock, TempoFix";
    const std::string alt_with_bad_bar = R"({"t0": 0.0, "t1": 2.0, "bars": [{"t": 0.0}], "deltaScore": 0.5})";
    const std::string user_pin_with_step = R"({"id": 1, "kind": "PinBeat", "origin": "user", "seq": 1, "status": "ok", "t": 1.5, "step": "relevel"})";
    const std::string user_pin_with_bad_step = R"({"id": 1, "kind": "PinBeat", "origin": "user", "seq": 1, "status": "ok", "t": 1.5, "step": "regrid"})";

    const Case cases[] = {
        // beats
        { "beat not an object", read_beat, "beats[2]", parse ("5"), "beats[2]: expected an object, found a number." },
        { "beat without tModel", read_beat, "beats[0]", without (beat_text, "tModel"), "beats[0]: the field 'tModel' is missing." },
        { "beat locked 1", read_beat, "beats[0]", with (beat_text, "locked", "1"), "beats[0].locked: expected true or false, found a number." },
        { "beat id 1.5", read_beat, "beats[0]", with (beat_text, "id", "1.5"), "beats[0].id: expected a whole number, found a number." },
        { "beat src capitalised", read_beat, "beats[0]", with (beat_text, "src", "\"Model\""),
          "beats[0].src: expected one of model, fill, user; found \"Model\"." },
        { "beat flag capitalised", read_beat, "beats[0]", with (beat_text, "flags", "[\"Bridged\"]"),
          "beats[0].flags: each entry must be one of bridged, snapped, segment-start; found \"Bridged\"." },
        { "beat t text", read_beat, "beats[0]", with (beat_text, "t", "\"0.5\""), "beats[0].t: expected a number, found text." },
        { "beat tModel text", read_beat, "beats[0]", with (beat_text, "tModel", "\"x\""), "beats[0].tModel: expected a number or null, found text." },
        // bars
        { "bar without beatCount", read_bar, "bars[0]", parse (R"({"id": 1, "startBeatId": 1})"), "bars[0]: the field 'beatCount' is missing." },
        { "bar grouping null", read_bar, "bars[0]", with (bar_text, "grouping", "null"), "bars[0].grouping: expected a list, found null." },
        { "bar alt null", read_bar, "bars[0]", with (bar_text, "alt", "null"), "bars[0].alt: expected an object, found null." },
        { "bar subdiv capitalised", read_bar, "bars[0]", with (bar_text, "subdiv", "\"Swung\""),
          "bars[0].subdiv: expected one of binary, ternary, swung; found \"Swung\"." },
        { "bar subdiv a number", read_bar, "bars[0]", with (bar_text, "subdiv", "2"),
          "bars[0].subdiv: expected one of binary, ternary, swung; found a number." },
        { "bar partial", read_bar, "bars[4]", with (bar_text, "partial", "\"None\""),
          "bars[4].partial: expected one of none, pickup, final; found \"None\"." },
        { "bar meterSrc", read_bar, "bars[0]", with (bar_text, "meterSrc", "\"\""),
          "bars[0].meterSrc: expected one of model, engine, user; found \"\"." },
        { "bar sigConf", read_bar, "bars[0]", with (bar_text, "sigConf", "\"medium\""),
          "bars[0].sigConf: expected one of high, low; found \"medium\"." },
        { "bar flag", read_bar, "bars[0]", with (bar_text, "flags", "[\"relevel\"]"),
          "bars[0].flags: each entry must be one of forced-remainder, regridded, relevelled, count-edited, free-time; found \"relevel\"." },
        { "bar beatLengths entry", read_bar, "bars[0]", with (bar_text, "beatLengths", "[2, \"2\"]"),
          "bars[0].beatLengths: every entry must be a whole number, found text." },
        { "bar own keys before alt", read_bar, "bars[0]", with (with (bar_text, "alt", "5").dump(), "flags", "null"),
          "bars[0].flags: expected a list, found null." },
        { "alt bar without beatCount", read_bar, "bars[0]", with (bar_text, "alt", alt_with_bad_bar),
          "bars[0].alt.bars[0]: the field 'beatCount' is missing." },
        { "alt bars an object", read_bar, "bars[0]", with (bar_text, "alt", with (alt_text, "bars", "{}").dump()),
          "bars[0].alt.bars: expected a list, found an object." },
        { "alt beats null", read_bar, "bars[0]", with (bar_text, "alt", with (alt_text, "beats", "null").dump()),
          "bars[0].alt.beats: expected a list, found null." },
        { "alt without deltaScore", read_bar, "bars[0]", with (bar_text, "alt", without (alt_text, "deltaScore").dump()),
          "bars[0].alt: the field 'deltaScore' is missing." },
        // tempo
        { "tempo a list", read_tempo, "tempo", parse ("[]"), "tempo: expected an object, found a list." },
        { "tempo mode capitalised", read_tempo, "tempo", with (tempo_text, "mode", "\"Follow\""),
          "tempo.mode: expected one of fixed, sections, follow; found \"Follow\"." },
        { "tempo mode null", read_tempo, "tempo", with (tempo_text, "mode", "null"),
          "tempo.mode: expected one of fixed, sections, follow; found null." },
        { "tempo modeSrc empty", read_tempo, "tempo", with (tempo_text, "modeSrc", "\"\""),
          "tempo.modeSrc: expected one of auto, user; found \"\"." },
        { "tempo without segments", read_tempo, "tempo", without (tempo_text, "segments"), "tempo: the field 'segments' is missing." },
        { "segment steady 0", read_tempo, "tempo", with (tempo_text, "segments", "[" + with (segment_text, "steady", "0").dump() + "]"),
          "tempo.segments[0].steady: expected true or false, found a number." },
        { "second segment without fixed", read_tempo, "tempo",
          with (tempo_text, "segments", std::string ("[") + segment_text + ", " + without (segment_text, "fixed").dump() + "]"),
          "tempo.segments[1]: the field 'fixed' is missing." },
        // constraints
        { "constraint kind in lower case", read_constraint, "constraints[0]", with (pin_beat_text, "kind", "\"pinbeat\""),
          "constraints[0].kind: expected one of " + kinds + "; found \"pinbeat\"." },
        { "constraint origin", read_constraint, "constraints[0]", with (pin_beat_text, "origin", "\"User\""),
          "constraints[0].origin: expected one of user, engine; found \"User\"." },
        { "constraint status", read_constraint, "constraints[0]", with (pin_beat_text, "status", "true"),
          "constraints[0].status: expected one of ok, orphan, relaxed; found true/false." },
        { "constraint without seq", read_constraint, "constraints[1]", without (pin_beat_text, "seq"), "constraints[1]: the field 'seq' is missing." },
        { "pin t null", read_constraint, "constraints[0]", with (pin_beat_text, "t", "null"), "constraints[0].t: expected a number, found null." },
        { "pin without t", read_constraint, "constraints[0]", without (pin_beat_text, "t"), "constraints[0]: the field 't' is missing." },
        { "meters empty", read_constraint, "constraints[0]", with (tempo_range_text, "meters", "[]"),
          "constraints[0].meters: expected one or more beat counts from 1 to 12." },
        { "meters zero", read_constraint, "constraints[0]", with (tempo_range_text, "meters", "[0]"),
          "constraints[0].meters: expected one or more beat counts from 1 to 12." },
        { "meters thirteen", read_constraint, "constraints[0]", with (tempo_range_text, "meters", "[4, 13]"),
          "constraints[0].meters: expected one or more beat counts from 1 to 12." },
        { "meters null", read_constraint, "constraints[0]", with (tempo_range_text, "meters", "null"),
          "constraints[0].meters: expected a list, found null." },
        { "meters text entry", read_constraint, "constraints[0]", with (tempo_range_text, "meters", "[\"4\"]"),
          "constraints[0].meters: every entry must be a whole number, found text." },
        { "step on a user constraint", read_constraint, "constraints[0]", parse (user_pin_with_step),
          "constraints[0].step: only an engine constraint names the step that wrote it." },
        { "unlisted step before origin", read_constraint, "constraints[0]", parse (user_pin_with_bad_step),
          "constraints[0].step: expected one of relevel; found \"regrid\"." },
        { "lock without bars", read_constraint, "constraints[0]", without (lock_text, "bars"), "constraints[0]: the field 'bars' is missing." },
        { "lock without beats", read_constraint, "constraints[0]", without (lock_text, "beats"), "constraints[0]: the field 'beats' is missing." },
        { "lock bar partial", read_constraint, "constraints[2]",
          with (lock_text, "bars", R"([{"t": 0.0, "num": 4, "den": 4, "beatLengths": [1], "subdiv": "binary", "partial": "half"}])"),
          "constraints[2].bars[0].partial: expected one of none, pickup, final; found \"half\"." },
        { "lock bar grouping null", read_constraint, "constraints[0]",
          with (lock_text, "bars", R"([{"t": 0.0, "num": 4, "den": 4, "beatLengths": [1], "grouping": null}])"),
          "constraints[0].bars[0].grouping: expected a list, found null." },
        { "force meter without subdiv", read_constraint, "constraints[0]", without (force_meter_text, "subdiv"),
          "constraints[0]: the field 'subdiv' is missing." },
        { "force meter num 4.5", read_constraint, "constraints[0]", with (force_meter_text, "num", "4.5"),
          "constraints[0].num: expected a whole number, found a number." },
        { "tempo fix without q", read_constraint, "constraints[0]", without (tempo_fix_text, "q"), "constraints[0]: the field 'q' is missing." },
        // identity, source, engine
        { "doc modified null", read_doc, "doc", with (doc_text, "modified", "null"), "doc.modified: expected text, found null." },
        { "doc without appVersion", read_doc, "doc", without (doc_text, "appVersion"), "doc: the field 'appVersion' is missing." },
        { "doc id lone surrogate", read_doc, "doc", with (doc_text, "docId", "\"\\ud83d\""), "doc.docId: the text is not valid UTF-8." },
        { "doc kept lone surrogate", read_doc, "doc", with (doc_text, "note", "[\"\\udead\"]"), "doc.note[0]: the text is not valid UTF-8." },
        { "source timingVerified text", read_source, "source", with (source_text, "timingVerified", "\"yes\""),
          "source.timingVerified: expected true or false, found text." },
        { "source hash a number", read_source, "source", with (source_text, "fileSha256", "5"),
          "source.fileSha256: expected text or null, found a number." },
        { "source sampleRate 44100.5", read_source, "source", with (source_text, "sampleRate", "44100.5"),
          "source.sampleRate: expected a whole number, found a number." },
        { "source path lone surrogate", read_source, "source", with (source_text, "path", "\"/a/\\udc80.wav\""),
          "source.path: the text is not valid UTF-8." },
        { "source convertedFrom lone surrogate", read_source, "source", with (source_text, "convertedFrom", "\"\\ud800.mp3\""),
          "source.convertedFrom: the text is not valid UTF-8." },
        { "engine params a list", read_engine, "engine", with (engine_text, "params", "[]"), "engine.params: expected an object, found a list." },
        { "engine params lone surrogate", read_engine, "engine", with (engine_text, "params", R"({"names": ["\ud83d"]})"),
          "engine.params.names[0]: the text is not valid UTF-8." },
        { "engine modelId a number", read_engine, "engine", with (engine_text, "modelId", "5"),
          "engine.modelId: expected text or null, found a number." },
        { "engine without paramsId", read_engine, "engine", without (engine_text, "paramsId"), "engine: the field 'paramsId' is missing." },
        // positions
        { "position beat 2.5", read_position, "cues[0].pos", with (position_text, "beat", "2.5"),
          "cues[0].pos.beat: expected a whole number, found a number." },
        { "position without frac", read_position, "cues[0].pos", without (position_text, "frac"), "cues[0].pos: the field 'frac' is missing." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { c.read (c.value, c.path); }), c.message) << c.name;
}

TEST (RecordReaders, AcceptTheSamples)
{
    const struct
    {
        const char* name;
        Read read;
        const char* text;
    } cases[] = {
        { "beat", read_beat, beat_text },           { "bar", read_bar, bar_text },
        { "tempo", read_tempo, tempo_text },        { "pin", read_constraint, pin_beat_text },
        { "force meter", read_constraint, force_meter_text }, { "tempo range", read_constraint, tempo_range_text },
        { "lock", read_constraint, lock_text },     { "tempo fix", read_constraint, tempo_fix_text },
        { "doc", read_doc, doc_text },              { "source", read_source, source_text },
        { "engine", read_engine, engine_text },     { "position", read_position, position_text },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { c.read (parse (c.text), "x"); }), "(no refusal)") << c.name;
}

} // namespace
