/*
 * Sets the write check against the reader: for each record it takes what check_writable says and
 * what the reader says of the same record's to_json output. Most rows are deferred functions built
 * by changed, which reads a sample, edits the record and hands it to the matching overload of of.
 * That overload supplies the path and the reader, and outcome collects both answers. One test
 * wants exact refusals from the check, another wants both sides to accept, and the last covers the
 * check for whole lists.
 */
#include "core/beatmap/bar.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"
#include "core/beatmap/doc_identity.h"
#include "core/beatmap/engine.h"
#include "core/beatmap/grid_position.h"
#include "core/beatmap/source.h"
#include "core/beatmap/tempo.h"
#include "core/document/write_checks.h"
#include "tests/core/beatmap/samples.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace
{

using namespace beatmap_test;
using document_test::parse;
using document_test::refusal_of;
using velmora::Json;

// What the write check says of a record, and what its reader says of the record's written form.
struct Outcome
{
    // The refusal text of check_writable, or "(no refusal)" if it passes.
    std::string check;
    // The reader's answer in the same form. The tests compare it only with "(no refusal)", so the
    // reader's wording is left open.
    std::string reread;
};

// Asks both sides about one record under the same path. The reader is a parameter because each
// record type has its own function, called with the written value and the path.
template <typename T, typename Read>
Outcome outcome (const T& record, const std::string& path, Read read)
{
    // to_json runs inside the second refusal_of, next to the read, so a refusal from either of
    // them lands in reread. The record is const, so the check cannot alter what is written
    // afterwards.
    return { refusal_of ([&] { velmora::check_writable (record, path); }),
             refusal_of ([&] { (void) read (record.to_json(), path); }) };
}

// These overloads tie each record type to its reader and to a path as it would appear in a beat
// map. Expected messages begin with that path, so changing one here changes every message for its
// type.
Outcome of (const velmora::Beat& r) { return outcome (r, "beats[0]", velmora::beat_from_json); }
Outcome of (const velmora::Bar& r) { return outcome (r, "bars[0]", velmora::bar_from_json); }
Outcome of (const velmora::Tempo& r) { return outcome (r, "tempo", velmora::tempo_from_json); }
Outcome of (const velmora::Constraint& r) { return outcome (r, "constraints[0]", velmora::constraint_from_json); }
Outcome of (const velmora::DocIdentity& r) { return outcome (r, "doc", velmora::doc_from_json); }
Outcome of (const velmora::Source& r) { return outcome (r, "source", velmora::source_from_json); }
Outcome of (const velmora::Engine& r) { return outcome (r, "engine", velmora::engine_from_json); }
Outcome of (const velmora::GridPosition& r) { return outcome (r, "cues[0].pos", velmora::grid_position_from_json); }

// Nothing is read or changed until the returned function is called. T has to be named by the
// caller, since it cannot be deduced from a lambda passed where a std::function is expected.
template <typename T, typename Read>
std::function<Outcome()> changed (const char* sample, Read read, std::function<void (T&)> change)
{
    // Everything is captured by copy, because the rows call this long after changed has returned.
    // For the sample only the pointer is copied, and the sample texts are constants that last for
    // the whole program.
    return [=] {
        // The path "x" is just for this first read, which has to succeed; the tested messages get
        // their path from of.
        T record = read (parse (sample), "x");
        change (record);
        // The type of the record selects the overload, and with it the path and the reader.
        return of (record);
    };
}

// This and the wrappers below fix the record type, the sample and the reader, so a row states only
// its change. The typed std::function parameter is also what gives a row's auto& argument its
// type.
const auto beat = [] (std::function<void (velmora::Beat&)> f) { return changed<velmora::Beat> (beat_text, velmora::beat_from_json, f); };
const auto bar = [] (std::function<void (velmora::Bar&)> f) { return changed<velmora::Bar> (bar_text, velmora::bar_from_json, f); };
const auto tempo = [] (std::function<void (velmora::Tempo&)> f) { return changed<velmora::Tempo> (tempo_text, velmora::tempo_from_json, f); };
// Takes the sample as an argument, unlike its neighbours, because each constraint kind needs
// different members.
const auto constraint = [] (const char* sample, std::function<void (velmora::Constraint&)> f)
{ return changed<velmora::Constraint> (sample, velmora::constraint_from_json, f); };
const auto doc = [] (std::function<void (velmora::DocIdentity&)> f) { return changed<velmora::DocIdentity> (doc_text, velmora::doc_from_json, f); };
const auto source = [] (std::function<void (velmora::Source&)> f) { return changed<velmora::Source> (source_text, velmora::source_from_json, f); };
const auto engine = [] (std::function<void (velmora::Engine&)> f) { return changed<velmora::Engine> (engine_text, velmora::engine_from_json, f); };
const auto position = [] (std::function<void (velmora::GridPosition&)> f)
{ return changed<velmora::GridPosition> (position_text, velmora::grid_position_from_json, f); };

// The three bytes encode U+D83D, the first half of a surrogate pair. UTF-8 does not allow such a
// half by itself, so the text is invalid although its bytes have the shape of a three-byte
// character.
const std::string lone_surrogate = "\xed\xa0\xbd"; // what the JSON reader makes of "\ud83d"

// The check has to name the exact member and reason. The reader has to refuse the written form
// too, except in the rows that say otherwise, so the check is not stricter than the reader without
// cause.
TEST (RecordWriteChecks, RefuseWhatTheReaderWouldRefuseBeforeAnythingIsWritten)
{
    const std::string tail = ", so the beat map cannot be written.";
    // The order matters, because the check lists the accepted kinds in its message in this order.
    const std::string kinds = "PinBeat, ForbidBeat, PinDownbeat, NotDownbeat, ForceMeter, TempoRange, Lock, TempoFix";
    struct Case
    {
        const char* name;
        // Called in the loop and not while the table is built, so a row's record exists only while
        // that row is being tested.
        std::function<Outcome()> outcome;
        std::string message;
        bool reader_refuses; // false where the written form would read, but as something else
    };
    // A kept member is an entry in extras, and it may not bear the name of a known member that is
    // absent. A bar without alt that keeps a valid alt would be read back as a bar with one, so
    // the reader accepts it and only the check can object; a kept null grouping is refused by
    // both. Rows on missing members fill in the others: the ForbidBeat row sets t0 so that t1 is
    // the one reported. A meters list must have entries, all from 1 to 12, so the empty list and
    // 13 share one message.
    const Case cases[] = {
        { "default tempo", [] { return of (velmora::Tempo {}); }, "tempo.mode: \"\" is not one of fixed, sections, follow" + tail, true },
        { "tempo without mode source", tempo ([] (auto& t) { t.modeSrc.clear(); }),
          "tempo.modeSrc: \"\" is not one of auto, user" + tail, true },
        { "tempo mode capitalised", tempo ([] (auto& t) { t.mode = "Follow"; }),
          "tempo.mode: \"Follow\" is not one of fixed, sections, follow" + tail, true },
        { "segment kept text", tempo ([] (auto& t) { t.segments[1].extras = { { "n", Json (lone_surrogate) } }; }),
          "tempo.segments[1].n: the text is not valid UTF-8" + tail, true },
        { "beat source empty", beat ([] (auto& b) { b.src.clear(); }), "beats[0].src: \"\" is not one of model, fill, user" + tail, true },
        { "beat flag unlisted", beat ([] (auto& b) { b.flags.push_back ("Bridged"); }),
          "beats[0].flags: the entry \"Bridged\" is not one of bridged, snapped, segment-start" + tail, true },
        { "beat kept member name", beat ([] (auto& b) { b.extras = { { "\xff", Json (1) } }; }),
          "beats[0]: a member name is not valid UTF-8" + tail, true },
        { "bar subdiv", bar ([] (auto& b) { b.subdiv.clear(); }), "bars[0].subdiv: \"\" is not one of binary, ternary, swung" + tail, true },
        { "bar partial", bar ([] (auto& b) { b.partial = "half"; }), "bars[0].partial: \"half\" is not one of none, pickup, final" + tail, true },
        { "bar meterSrc", bar ([] (auto& b) { b.meterSrc = "decoder"; }),
          "bars[0].meterSrc: \"decoder\" is not one of model, engine, user" + tail, true },
        { "bar sigConf", bar ([] (auto& b) { b.sigConf.clear(); }), "bars[0].sigConf: \"\" is not one of high, low" + tail, true },
        { "bar flag", bar ([] (auto& b) { b.flags = { "free time" }; }),
          "bars[0].flags: the entry \"free time\" is not one of forced-remainder, regridded, relevelled, count-edited, free-time" + tail, true },
        { "bar kept grouping", bar ([] (auto& b) { b.grouping.reset(); b.extras = { { "grouping", Json() } }; }),
          "bars[0].grouping: the member is absent but a kept member of that name would be read in its place" + tail, true },
        { "bar kept alt", bar ([] (auto& b) { b.alt.reset(); b.extras = { { "alt", parse (alt_text) } }; }),
          "bars[0].alt: the member is absent but a kept member of that name would be read in its place" + tail, false },
        { "alt kept beats", bar ([] (auto& b) { b.alt->beats.reset(); b.alt->extras = { { "beats", Json() } }; }),
          "bars[0].alt.beats: the member is absent but a kept member of that name would be read in its place" + tail, true },
        { "alt bar kept text", bar ([] (auto& b) { b.alt->bars[0].extras = { { "why", Json (lone_surrogate) } }; }),
          "bars[0].alt.bars[0].why: the text is not valid UTF-8" + tail, true },
        { "constraint kind", constraint (pin_beat_text, [] (auto& c) { c.kind = "pinbeat"; }),
          "constraints[0].kind: \"pinbeat\" is not one of " + kinds + tail, true },
        { "constraint origin", constraint (pin_beat_text, [] (auto& c) { c.origin.clear(); }),
          "constraints[0].origin: \"\" is not one of user, engine" + tail, true },
        { "constraint status", constraint (pin_beat_text, [] (auto& c) { c.status = "OK"; }),
          "constraints[0].status: \"OK\" is not one of ok, orphan, relaxed" + tail, true },
        { "pin without t", constraint (pin_beat_text, [] (auto& c) { c.t.reset(); }),
          "constraints[0].t: a PinBeat constraint needs this member" + tail, true },
        { "forbid without t1", constraint (pin_beat_text, [] (auto& c) { c.kind = "ForbidBeat"; c.t0 = 1.0; }),
          "constraints[0].t1: a ForbidBeat constraint needs this member" + tail, true },
        { "force meter without den", constraint (force_meter_text, [] (auto& c) { c.den.reset(); }),
          "constraints[0].den: a ForceMeter constraint needs this member" + tail, true },
        { "force meter without beat lengths", constraint (force_meter_text, [] (auto& c) { c.beatLengths.reset(); }),
          "constraints[0].beatLengths: a ForceMeter constraint needs this member" + tail, true },
        { "force meter without subdiv", constraint (force_meter_text, [] (auto& c) { c.subdiv.reset(); }),
          "constraints[0].subdiv: a ForceMeter constraint needs this member" + tail, true },
        { "force meter subdiv unlisted", constraint (force_meter_text, [] (auto& c) { c.subdiv = "Binary"; }),
          "constraints[0].subdiv: \"Binary\" is not one of binary, ternary, swung" + tail, true },
        { "tempo range without pMax", constraint (tempo_range_text, [] (auto& c) { c.pMax.reset(); }),
          "constraints[0].pMax: a TempoRange constraint needs this member" + tail, true },
        { "meters empty", constraint (tempo_range_text, [] (auto& c) { c.meters = std::vector<std::int64_t> {}; }),
          "constraints[0].meters: the list holds no beat counts, or one outside 1 to 12" + tail, true },
        { "meters thirteen", constraint (tempo_range_text, [] (auto& c) { c.meters = std::vector<std::int64_t> { 4, 13 }; }),
          "constraints[0].meters: the list holds no beat counts, or one outside 1 to 12" + tail, true },
        { "kept meters", constraint (tempo_range_text, [] (auto& c) { c.meters.reset(); c.extras = { { "meters", parse ("[]") } }; }),
          "constraints[0].meters: the member is absent but a kept member of that name would be read in its place" + tail, true },
        { "step on a user constraint", constraint (tempo_range_text, [] (auto& c) { c.origin = "user"; }),
          "constraints[0].step: only an engine constraint names the step that wrote it" + tail, true },
        { "step unlisted", constraint (tempo_range_text, [] (auto& c) { c.step = "regrid"; }),
          "constraints[0].step: \"regrid\" is not one of relevel" + tail, true },
        { "kept step on a user constraint", constraint (pin_beat_text, [] (auto& c) { c.extras = { { "step", Json ("relevel") } }; }),
          "constraints[0].step: the member is absent but a kept member of that name would be read in its place" + tail, true },
        { "kept grouping", constraint (force_meter_text, [] (auto& c) { c.grouping.reset(); c.extras = { { "grouping", parse ("[4]") } }; }),
          "constraints[0].grouping: the member is absent but a kept member of that name would be read in its place" + tail, false },
        { "lock without beats", constraint (lock_text, [] (auto& c) { c.beats.reset(); }),
          "constraints[0].beats: a Lock constraint needs this member" + tail, true },
        { "lock bar partial", constraint (lock_text, [] (auto& c) { (*c.bars)[0].partial.clear(); }),
          "constraints[0].bars[0].partial: \"\" is not one of none, pickup, final" + tail, true },
        { "lock bar subdiv", constraint (lock_text, [] (auto& c) { (*c.bars)[0].subdiv = "swing"; }),
          "constraints[0].bars[0].subdiv: \"swing\" is not one of binary, ternary, swung" + tail, true },
        { "lock bar kept grouping", constraint (lock_text, [] (auto& c) { (*c.bars)[0].extras = { { "grouping", Json() } }; }),
          "constraints[0].bars[0].grouping: the member is absent but a kept member of that name would be read in its place" + tail, true },
        { "tempo fix without q", constraint (tempo_fix_text, [] (auto& c) { c.q.reset(); }),
          "constraints[0].q: a TempoFix constraint needs this member" + tail, true },
        { "doc app version", doc ([] (auto& d) { d.appVersion = "0.0.1" + lone_surrogate; }),
          "doc.appVersion: the text is not valid UTF-8" + tail, true },
        { "source path not UTF-8", source ([] (auto& s) { s.path = "/music/caf\xe9.wav"; }),
          "source.path: the text is not valid UTF-8" + tail, true },
        { "source hash", source ([] (auto& s) { s.fileSha256 = lone_surrogate; }),
          "source.fileSha256: the text is not valid UTF-8" + tail, true },
        { "source converted from", source ([] (auto& s) { s.extras = { { "convertedFrom", Json ("/x/\xff.mp3") } }; }),
          "source.convertedFrom: the text is not valid UTF-8" + tail, true },
        { "engine params a list", engine ([] (auto& e) { e.params = Json::list(); }),
          "engine.params: the parameter set is not an object" + tail, true },
        { "engine params text", engine ([] (auto& e) { e.params.set ("names", Json (Json::List { Json (lone_surrogate) })); }),
          "engine.params.names[0]: the text is not valid UTF-8" + tail, true },
        { "engine model id", engine ([] (auto& e) { e.modelId = "\xc0\x80"; }),
          "engine.modelId: the text is not valid UTF-8" + tail, true },
        { "position kept text", position ([] (auto& p) { p.extras = { { "note", Json (lone_surrogate) } }; }),
          "cues[0].pos.note: the text is not valid UTF-8" + tail, true },
    };
    for (const auto& c : cases)
    {
        // One call yields both answers, so they concern the same changed record.
        const Outcome o = c.outcome();
        EXPECT_EQ (o.check, c.message) << c.name;
        // Skipped for the two rows where the kept member is valid by itself: the alt of a bar and
        // the grouping of a constraint.
        if (c.reader_refuses)
        {
            EXPECT_NE (o.reread, "(no refusal)") << c.name << ": the reader takes what the check refuses";
        }
    }
}

// The counterpart of the table above: where a reader accepts the written form, the check must not
// stand in the way of writing it.
TEST (RecordWriteChecks, PassEveryRecordTheReadersTake)
{
    // Several rows remove members that may be absent: alt, grouping, meters, step and a lock's
    // bars, which are then written as an empty list. The NaN is put in t0 of a PinBeat, which is
    // not a key of that kind, so it is not written and neither side objects. The bytes C3 A9 are a
    // complete UTF-8 character, whereas E9 before a dot, in the refused source path, is not.
    const std::function<Outcome()> cases[] = {
        beat ([] (auto&) {}),
        bar ([] (auto&) {}),
        bar ([] (auto& b) { b.alt.reset(); b.grouping.reset(); }),
        tempo ([] (auto&) {}),
        constraint (pin_beat_text, [] (auto&) {}),
        constraint (force_meter_text, [] (auto& c) { c.grouping.reset(); }),
        constraint (tempo_range_text, [] (auto& c) { c.meters.reset(); c.step.reset(); }),
        constraint (lock_text, [] (auto& c) { c.bars.reset(); }),
        constraint (pin_beat_text, [] (auto& c) { c.t0 = std::numeric_limits<double>::quiet_NaN(); }),
        constraint (tempo_fix_text, [] (auto&) {}),
        doc ([] (auto& d) { d.appVersion = "caf\xc3\xa9"; }),
        source ([] (auto&) {}),
        engine ([] (auto&) {}),
        position ([] (auto&) {}),
    };
    // The rows have no names, so a failure is traced by its position in the table, counted from 0.
    int row = 0;
    for (const auto& c : cases)
    {
        const Outcome o = c();
        EXPECT_EQ (o.check, "(no refusal)") << "row " << row;
        // Passing the check is not enough: the output must be readable too, or a saved beat map
        // could not be opened again.
        EXPECT_EQ (o.reread, "(no refusal)") << "row " << row;
        ++row;
    }
}

// The list check adds the index to the given name, so a refusal points to one entry of many.
TEST (RecordWriteChecks, ListsNameTheirEntries)
{
    // Three copies of one valid beat, so the entry changed below is the only one that can be
    // refused.
    std::vector<velmora::Beat> beats (3, velmora::beat_from_json (parse (beat_text), "beats[0]"));
    // Changing the last entry shows that the check goes past the accepted ones and reports index 2
    // rather than the first. The text differs from the listed user by one letter, which is enough
    // for a refusal.
    beats[2].src = "users";
    EXPECT_EQ (refusal_of ([&] { velmora::check_writable_list (beats, "beats"); }),
               "beats[2].src: \"users\" is not one of model, fill, user, so the beat map cannot be written.");
}

} // namespace
