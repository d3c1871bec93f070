/*
 * Reads JSON samples into records, writes the records back with to_json and compares the text,
 * then asks the records and constraint_keys a few direct questions. Most rows take a sample, edit
 * one member through with or without, and pass the result to a reader whose second argument is the
 * path the value is read under. Other rows build a record in code and write it straight away,
 * which reaches states the readers never supply. Comparisons are made on dumped text, so member
 * order and the difference between 0 and 0.0 count as much as the values do.
 */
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

#include <string>
#include <vector>

namespace
{

using namespace beatmap_test;
using document_test::parse;
using velmora::Json;

// Returns the member names in iteration order, so comparing the result with a list tests their
// order as well as their presence.
std::vector<std::string> keys_of (const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.as_object())
        keys.push_back (key);
    return keys;
}

// Both sides are parsed and dumped the same way, so the spacing and line breaks of a sample play
// no part. Member order, number form and the presence of null members do.
TEST (RecordWriters, SamplesComeBackByteForByte)
{
    const struct
    {
        const char* name;
        // Each reader returns a different record type, and wrapping the read and the write in one
        // Json to Json function lets them all share a table. The value is taken by copy so that
        // the lambda can move it into the reader.
        std::function<Json (Json)> rewrite;
        const char* text;
    } cases[] = {
        { "beat", [] (Json v) { return velmora::beat_from_json (std::move (v), "b").to_json(); }, beat_text },
        { "bar", [] (Json v) { return velmora::bar_from_json (std::move (v), "b").to_json(); }, bar_text },
        { "tempo", [] (Json v) { return velmora::tempo_from_json (std::move (v), "t").to_json(); }, tempo_text },
        { "pin", [] (Json v) { return velmora::constraint_from_json (std::move (v), "c").to_json(); }, pin_beat_text },
        { "force meter", [] (Json v) { return velmora::constraint_from_json (std::move (v), "c").to_json(); }, force_meter_text },
        { "tempo range", [] (Json v) { return velmora::constraint_from_json (std::move (v), "c").to_json(); }, tempo_range_text },
        { "lock", [] (Json v) { return velmora::constraint_from_json (std::move (v), "c").to_json(); }, lock_text },
        { "tempo fix", [] (Json v) { return velmora::constraint_from_json (std::move (v), "c").to_json(); }, tempo_fix_text },
        { "doc", [] (Json v) { return velmora::doc_from_json (std::move (v), "d").to_json(); }, doc_text },
        { "source", [] (Json v) { return velmora::source_from_json (std::move (v), "s").to_json(); }, source_text },
        { "engine", [] (Json v) { return velmora::engine_from_json (std::move (v), "e").to_json(); }, engine_text },
        { "position", [] (Json v) { return velmora::grid_position_from_json (std::move (v), "p").to_json(); }, position_text },
    };
    // The text is parsed once for each side because the reader consumes the value it is given.
    for (const auto& c : cases)
        EXPECT_EQ (c.rewrite (parse (c.text)).dump_pretty(), parse (c.text).dump_pretty()) << c.name;
}

// The form of a number in the output comes from the type of the record's member, not from how the
// input spelled it. A frac read from 0 is written as 0.0, and a beat read from 2.0 is written as
// 2.
TEST (RecordWriters, NumberKindsFollowTheMembersTypes)
{
    struct Case
    {
        const char* name;
        // Computed while the table is being built, so every conversion has run before the first
        // comparison.
        std::string written;
        // The whole object for the small records, and only the text of the edited member where the
        // record is long.
        std::string expected;
    };
    const Case cases[] = {
        { "frac written as 0", velmora::grid_position_from_json (with (position_text, "frac", "0"), "p").to_json().dump(),
          R"({"barId": 3, "beat": 2, "frac": 0.0})" },
        { "beat written as 2.0", velmora::grid_position_from_json (with (position_text, "beat", "2.0"), "p").to_json().dump(),
          R"({"barId": 3, "beat": 2, "frac": 0.25})" },
        { "segment q written as 1",
          velmora::tempo_segment_from_json (with (segment_text, "q", "1"), "s").to_json().dump(),
          R"({"t0": 0.0, "t1": 2.0, "q": 1.0, "bpm": 120.0, "steady": false, "fixed": false})" },
        { "durationSec written as 200", velmora::source_from_json (with (source_text, "durationSec", "200"), "s").to_json().find ("durationSec")->dump(),
          "200.0" },
        { "sampleRate written as 44100.0", velmora::source_from_json (with (source_text, "sampleRate", "44100.0"), "s").to_json().find ("sampleRate")->dump(),
          "44100" },
        { "bar num written as 7.0", velmora::bar_from_json (with (bar_text, "num", "7.0"), "b").to_json().find ("num")->dump(), "7" },
        { "beat tModel null", velmora::beat_from_json (with (beat_text, "tModel", "null"), "b").to_json().find ("tModel")->dump(), "null" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.written, c.expected) << c.name;
}

// A null in the input becomes an empty optional, and an empty optional is written as a null member
// rather than left out.
TEST (RecordWriters, NullsForAbsentOptionalMembers)
{
    // The sample already holds a null fileSha256, so editing pcmSha256 is enough to have both
    // hashes absent.
    const auto source = velmora::source_from_json (with (source_text, "pcmSha256", "null"), "source");
    EXPECT_FALSE (source.fileSha256.has_value());
    EXPECT_FALSE (source.pcmSha256.has_value());
    const Json written = source.to_json();
    EXPECT_EQ (written.find ("fileSha256")->kind(), Json::Kind::null);
    EXPECT_EQ (written.find ("pcmSha256")->kind(), Json::Kind::null);

    const auto engine = velmora::engine_from_json (with (engine_text, "modelId", "null"), "engine");
    EXPECT_FALSE (engine.modelId.has_value());
    EXPECT_EQ (engine.to_json().find ("modelId")->kind(), Json::Kind::null);

    // Only the reading half is tested here; the row for a null tModel in the number table covers
    // the writing half.
    const auto beat = velmora::beat_from_json (with (beat_text, "tModel", "null"), "beats[0]");
    EXPECT_FALSE (beat.tModel.has_value());
}

// The five members common to all kinds come first, then those of the kind in the order
// constraint_keys lists them.
TEST (ConstraintWriter, WritesTheKindsKeysInTableOrder)
{
    const auto fix = velmora::constraint_from_json (parse (tempo_fix_text), "constraints[0]");
    EXPECT_EQ (keys_of (fix.to_json()), (std::vector<std::string> { "id", "kind", "origin", "seq", "status", "t0", "t1", "q" }));

    // grouping is listed for ForceMeter between beatLengths and subdiv, yet when absent it leaves
    // no null behind. A reader of the output can therefore tell it from the required members,
    // which are written as null.
    const auto meter = velmora::constraint_from_json (without (force_meter_text, "grouping"), "constraints[0]");
    EXPECT_EQ (keys_of (meter.to_json()),
               (std::vector<std::string> { "id", "kind", "origin", "seq", "status", "t0", "t1", "num", "den", "beatLengths", "subdiv" }));
}

// One struct carries the members of every kind, and kind alone decides which of them reach the
// output. Values set for another kind are dropped silently.
TEST (ConstraintWriter, AbsentListedMembersAreNullAndOthersNeverWritten)
{
    velmora::Constraint pin;
    pin.id = 7;
    pin.kind = "PinBeat";
    pin.origin = "user";
    pin.status = "ok";
    pin.t0 = 1.0; // not a PinBeat key
    pin.q = 0.5;
    // t was never set and comes out as null, while step, also a PinBeat key, is left out when
    // absent. The t0 and q set above do not appear.
    EXPECT_EQ (pin.to_json().dump(), R"({"id": 7, "kind": "PinBeat", "origin": "user", "seq": 0, "status": "ok", "t": null})");

    // Six of the seven ForceMeter keys are written as null here; the seventh, grouping, is left
    // out.
    velmora::Constraint meter;
    meter.kind = "ForceMeter";
    EXPECT_EQ (meter.to_json().dump(),
               R"({"id": 0, "kind": "ForceMeter", "origin": "", "seq": 0, "status": "", "t0": null, "t1": null, )"
               R"("num": null, "den": null, "beatLengths": null, "subdiv": null})");

    // Absent bars are written as an empty list, unlike absent beats, which become null.
    velmora::Constraint lock;
    lock.kind = "Lock";
    EXPECT_EQ (lock.to_json().dump(),
               R"({"id": 0, "kind": "Lock", "origin": "", "seq": 0, "status": "", "t0": null, "t1": null, "beats": null, "bars": []})");

    // A kind outside the table has no keys of its own, so the set t is lost and only the five
    // common members are written.
    velmora::Constraint unknown;
    unknown.kind = "Pin";
    unknown.t = 1.0;
    EXPECT_EQ (unknown.to_json().dump(), R"({"id": 0, "kind": "Pin", "origin": "", "seq": 0, "status": ""})");
}

// to_json does not judge what it writes: the empty mode below is text that the tempo reader
// refuses. Empty optionals show up here as null, except for a bar's grouping and alt, which are
// left out altogether.
TEST (DefaultRecords, WriteTheirDefaults)
{
    EXPECT_EQ (velmora::Tempo {}.to_json().dump(), R"({"mode": "", "modeSrc": "", "segments": []})");
    EXPECT_EQ (velmora::DocIdentity {}.to_json().dump(), R"({"docId": "", "revisionId": "", "modified": "", "appVersion": ""})");
    EXPECT_EQ (velmora::Engine {}.to_json().dump(),
               R"({"name": "", "version": "", "modelId": null, "modelSha256": null, "frontendVer": "", "featuresVer": "", )"
               R"("paramsId": "", "params": {}})");
    EXPECT_EQ (velmora::Source {}.to_json().dump(),
               R"({"path": "", "fileSha256": null, "pcmSha256": null, "durationSec": 0.0, "sampleRate": 0, "channels": 0, )"
               R"("decoder": "", "decoderOffsetSamples": 0, "timingVerified": false, "projectOffsetSec": 0.0})");
    EXPECT_EQ (velmora::Beat {}.to_json().dump(),
               R"({"id": 0, "t": 0.0, "tModel": null, "conf": 0.0, "src": "", "locked": false, "flags": []})");
    EXPECT_EQ (velmora::Bar {}.to_json().dump(),
               R"({"id": 0, "startBeatId": 0, "beatCount": 0, "num": 0, "den": 0, "beatLengths": [], "subdiv": "", )"
               R"("partial": "", "conf": 0.0, "meterSrc": "", "sigConf": "", "flags": []})");
}

TEST (RecordQueries, FlagsCompareExactly)
{
    auto beat = velmora::beat_from_json (with (beat_text, "flags", R"(["snapped", "segment-start"])"), "beats[0]");
    EXPECT_TRUE (beat.has_flag ("segment-start"));
    // A prefix of a flag that is present has to be reported as missing, which a substring search
    // would get wrong.
    EXPECT_FALSE (beat.has_flag ("segment"));
    beat.flags = { "Bridged" }; // only a program can hold it; the reader refuses it
    EXPECT_FALSE (beat.has_flag ("bridged"));

    const auto bar = velmora::bar_from_json (with (bar_text, "flags", R"(["regridded", "relevelled"])"), "bars[0]");
    EXPECT_TRUE (bar.has_flag ("relevelled"));
    EXPECT_FALSE (bar.has_flag ("relevel"));
    // The empty name is a prefix of every flag, so it is the extreme case of the line above.
    EXPECT_FALSE (bar.has_flag (""));
}

// A relevel constraint needs both the engine origin and the relevel step, spelled exactly so. A
// user constraint passes is_user_or_relevel whatever its step, so user with relevel gives true and
// then false.
TEST (RecordQueries, ConstraintOrigins)
{
    struct Case
    {
        const char* origin;
        std::optional<std::string> step;
        bool user_or_relevel;
        bool relevel;
    };
    const Case cases[] = {
        { "user", std::nullopt, true, false },
        { "user", "relevel", true, false },
        { "engine", std::nullopt, false, false },
        { "engine", "relevel", true, true },
        { "engine", "Relevel", false, false },
        { "Engine", "relevel", false, false },
    };
    for (const auto& c : cases)
    {
        velmora::Constraint constraint;
        constraint.origin = c.origin;
        constraint.step = c.step;
        EXPECT_EQ (constraint.is_user_or_relevel(), c.user_or_relevel) << c.origin << " " << c.step.value_or ("-");
        EXPECT_EQ (constraint.is_relevel(), c.relevel) << c.origin << " " << c.step.value_or ("-");
    }
}

// The keys are those beyond the five common members. Lookup is by exact text: a change of case, a
// trailing space or an empty kind gives an empty list rather than an error.
TEST (RecordQueries, ConstraintKeysByKind)
{
    struct Case
    {
        const char* kind;
        std::vector<std::string_view> keys;
    };
    const Case cases[] = {
        { "PinBeat", { "t", "step" } },
        { "ForbidBeat", { "t0", "t1" } },
        { "PinDownbeat", { "t" } },
        { "NotDownbeat", { "t" } },
        { "ForceMeter", { "t0", "t1", "num", "den", "beatLengths", "grouping", "subdiv" } },
        { "TempoRange", { "t0", "t1", "pMin", "pMax", "meters", "step" } },
        { "Lock", { "t0", "t1", "beats", "bars" } },
        { "TempoFix", { "t0", "t1", "q" } },
        { "pinbeat", {} },
        { "", {} },
        { "PinBeat ", {} },
    };
    for (const auto& c : cases)
    {
        // Copied into a vector so that it has the same type as the expected keys and can be
        // compared with them.
        const auto keys = velmora::constraint_keys (c.kind);
        EXPECT_EQ (std::vector<std::string_view> (keys.begin(), keys.end()), c.keys) << "'" << c.kind << "'";
    }
}

} // namespace
