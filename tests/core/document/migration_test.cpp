/*
 * Runs the migration of beat map JSON from parsed text to schema version 3 and checks the result
 * by key order, compact text or refusal message. A document passes the checks on kind, schema and
 * version before any step changes it. Version 1 goes through both steps, first moving its lane
 * data aside, then gaining id counters and new cue members; version 2 takes just the second, and
 * version 3 takes neither. The last test calls the second step directly, without those checks.
 */
#include "core/document/migration.h"

#include "tests/core/document/refusal_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using document_test::parse;
using document_test::refusal_of;
using velmora::Json;

// Lists the keys in the order they stand in the object, so tests can tell a member changed in
// place from one added at the end.
std::vector<std::string> keys_of (const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.as_object())
        keys.push_back (key);
    return keys;
}

Json migrated (std::string_view text)
{
    return velmora::migrate_beat_map_json (parse (text));
}

// A document with several faults is refused for the first in that order: with no schema and
// version 99, the message is about the schema. A missing schema reads as null. Versions too large
// for 64 bits are still quoted with all their digits, and 3.0 is refused although it equals 3,
// because the version must be written as a whole number.
TEST (Migration, RefusalsInTheOrderObjectSchemaVersion)
{
    struct Case
    {
        const char* name;
        std::string document;
        std::string message;
    };
    const std::string newer = ", written by a newer Velmora. This version reads up to schema version 3.";
    const std::string not_ours = ". This is not a Velmora beat map.";
    const Case cases[] = {
        { "a list", "[]", "file: expected an object, found a list." },
        { "null", "null", "file: expected an object, found null." },
        { "text", "\"velmora.beatmap\"", "file: expected an object, found text." },
        { "no schema", R"({"schemaVersion": 3})", "file.schema: expected \"velmora.beatmap\", found null" + not_ours },
        { "another schema", R"({"schema": "velmora.map", "schemaVersion": 3})",
          "file.schema: expected \"velmora.beatmap\", found \"velmora.map\"" + not_ours },
        { "schema in capitals", R"({"schema": "Velmora.beatmap", "schemaVersion": 3})",
          "file.schema: expected \"velmora.beatmap\", found \"Velmora.beatmap\"" + not_ours },
        { "schema non-ASCII", R"({"schema": "v\u00e9lmora"})",
          "file.schema: expected \"velmora.beatmap\", found \"v\\u00e9lmora\"" + not_ours },
        // Raw bytes of two surrogate halves, which a text not checked for UTF-8 can hold: their
        // escapes would read back as one other character, so the kind is named instead.
        { "schema of two surrogate halves", "{\"schema\": \"\xED\xA0\xBD\xED\xBB\xBF\"}",
          "file.schema: expected \"velmora.beatmap\", found text" + not_ours },
        { "schema a number", R"({"schema": 3, "schemaVersion": 3})",
          "file.schema: expected \"velmora.beatmap\", found 3" + not_ours },
        { "schema an object", R"({"schema": {"a": [1, null]}})",
          "file.schema: expected \"velmora.beatmap\", found {\"a\": [1, null]}" + not_ours },
        { "schema before version", R"({"schemaVersion": 99})",
          "file.schema: expected \"velmora.beatmap\", found null" + not_ours },
        { "version 4", R"({"schema": "velmora.beatmap", "schemaVersion": 4})",
          "file.schemaVersion: this file has schema version 4" + newer },
        { "version 0", R"({"schema": "velmora.beatmap", "schemaVersion": 0})",
          "file.schemaVersion: no migration from schema version 0 is known." },
        { "version -1", R"({"schema": "velmora.beatmap", "schemaVersion": -1})",
          "file.schemaVersion: no migration from schema version -1 is known." },
        { "large version", R"({"schema": "velmora.beatmap", "schemaVersion": 123456789012345678901})",
          "file.schemaVersion: this file has schema version 123456789012345678901" + newer },
        { "large negative version", R"({"schema": "velmora.beatmap", "schemaVersion": -123456789012345678901})",
          "file.schemaVersion: no migration from schema version -123456789012345678901 is known." },
        { "version 3.0", R"({"schema": "velmora.beatmap", "schemaVersion": 3.0})", "file.schemaVersion: expected a whole number." },
        { "version text", R"({"schema": "velmora.beatmap", "schemaVersion": "3"})", "file.schemaVersion: expected a whole number." },
        { "version null", R"({"schema": "velmora.beatmap", "schemaVersion": null})", "file.schemaVersion: expected a whole number." },
        { "version missing", R"({"schema": "velmora.beatmap"})", "file.schemaVersion: expected a whole number." },
        { "version a list", R"({"schema": "velmora.beatmap", "schemaVersion": [3]})", "file.schemaVersion: expected a whole number." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (refusal_of ([&] { (void) migrated (c.document); }), c.message) << c.name;
}

// No step runs, so the cue gains no src, lane or salience and no nextIds is added.
TEST (Migration, Version3ComesBackUnchanged)
{
    const char* text = R"({"z": 1, "schemaVersion": 3, "lanes": {"a": 1}, "schema": "velmora.beatmap", "cues": [{"id": 1}]})";
    EXPECT_EQ (migrated (text), parse (text));
}

// Existing members keep their places: lanes is emptied where it stands, and unknown ones such as
// "x" stay. The old lane data goes to the end as lanesV1, followed by nextIds from the second
// step.
TEST (Migration, Version1MovesItsLanesAside)
{
    const Json doc = migrated (
        R"({"schema": "velmora.beatmap", "schemaVersion": 1, "lanes": {"kick": [1, 2]}, "beats": [], "x": 0})");
    EXPECT_EQ (keys_of (doc), (std::vector<std::string> { "schema", "schemaVersion", "lanes", "beats", "x", "lanesV1", "nextIds" }));
    EXPECT_EQ (doc.find ("schemaVersion")->dump(), "3");
    EXPECT_EQ (doc.find ("lanes")->dump(), "{}");
    EXPECT_EQ (doc.find ("lanesV1")->dump(), R"({"kick": [1, 2]})");
}

// An empty object, a list and a missing member each leave nothing to set aside. The second step
// still runs, so nextIds is the last key.
TEST (Migration, Version1WithoutLaneDataGetsNoCopy)
{
    const char* cases[] = {
        R"({"schema": "velmora.beatmap", "schemaVersion": 1, "lanes": {}})",
        R"({"schema": "velmora.beatmap", "schemaVersion": 1, "lanes": [1]})",
        R"({"schema": "velmora.beatmap", "schemaVersion": 1})",
    };
    for (const char* text : cases)
    {
        const Json doc = migrated (text);
        EXPECT_EQ (doc.find ("lanesV1"), nullptr) << text;
        EXPECT_EQ (doc.find ("schemaVersion")->dump(), "3") << text;
        EXPECT_EQ (keys_of (doc).back(), "nextIds") << text;
    }
}

// The counter is the highest usable id plus one, and never below 1, so -5 gives 1. The largest
// 64-bit id is skipped, since adding one would overflow, and the id just below it gives that
// largest value. Fractions count if they are whole and below 9e18: 7.0 gives 8, but 7.5 is ignored
// and 4 gives 5. The double nearest 8.999999999999998e18 is 8999999999999997952, hence the
// odd-looking result.
TEST (Migration, Version2CountsTheIdsInUse)
{
    struct Case
    {
        const char* name;
        const char* beats;
        std::int64_t next;
    };
    const Case cases[] = {
        { "highest plus one", R"([{"id": 5}, {"id": 2}, {"id": 9}])", 10 },
        { "whole-valued fraction counts", R"([{"id": 3}, {"id": 7.0}, {"id": 4}])", 8 },
        { "fraction ignored", R"([{"id": 3}, {"id": 7.5}, {"id": 4}])", 5 },
        { "text ignored", R"([{"id": 3}, {"id": "7"}, {"id": 4}])", 5 },
        { "largest whole ignored", R"([{"id": 3}, {"id": 9223372036854775807}])", 4 },
        { "one below the largest counts", R"([{"id": 9223372036854775806}])", 9223372036854775807 },
        { "large whole ignored", R"([{"id": 3}, {"id": 99999999999999999999}])", 4 },
        { "9e18 as a fraction ignored", R"([{"id": 3}, {"id": 9e18}])", 4 },
        { "just below 9e18 counts", R"([{"id": 8.999999999999998e18}])", 8999999999999997953 },
        { "null and entries without id ignored", R"([{"id": null}, {"x": 12}, 40, {"id": 2}])", 3 },
        { "negative ids", R"([{"id": -5}])", 1 },
        { "no beats", R"([])", 1 },
        { "not a list", R"({"id": 12})", 1 },
    };
    for (const auto& c : cases)
    {
        // The case's text is put in as the whole value of "beats", so it can be any JSON,
        // including the object in the last case.
        const Json doc = migrated (std::string (R"({"schema": "velmora.beatmap", "schemaVersion": 2, "beats": )") + c.beats + "}");
        const Json* next = doc.find ("nextIds");
        // Stops the test before the pointer is used if the counters are missing; cases after that
        // one are then not run.
        ASSERT_NE (next, nullptr) << c.name;
        EXPECT_EQ (next->find ("beats")->as_int(), c.next) << c.name;
    }
}

// The counters have a fixed order whatever the order of the lists in the document, and the absent
// beats list still gets a counter of 1. The cue already has all three new members.
TEST (Migration, Version2BuildsEveryCounterInOrder)
{
    const Json doc = migrated (R"({"schema": "velmora.beatmap", "schemaVersion": 2,
        "constraints": [{"id": 4}], "cues": [{"id": 2, "src": "hits", "lane": "kick", "salience": 0.5}],
        "sections": [{"id": 7}], "bars": [{"id": 1}]})");
    EXPECT_EQ (doc.find ("nextIds")->dump(), R"({"beats": 1, "bars": 2, "sections": 8, "cues": 3, "constraints": 5})");
    EXPECT_EQ (keys_of (doc).back(), "nextIds");
}

// Presence alone decides: a counter of 1 beside a beat with id 9, or a text in place of the
// object, is carried over as it is. The equal keys show that nothing else is added either.
TEST (Migration, Version2KeepsNextIdsThatAreThere)
{
    const char* cases[] = {
        R"({"schema": "velmora.beatmap", "schemaVersion": 2, "nextIds": {"beats": 1}, "beats": [{"id": 9}]})",
        R"({"schema": "velmora.beatmap", "schemaVersion": 2, "nextIds": "seven", "beats": [{"id": 9}]})",
    };
    for (const char* text : cases)
    {
        const Json original = parse (text);
        const Json doc = migrated (text);
        EXPECT_EQ (*doc.find ("nextIds"), *original.find ("nextIds")) << text;
        EXPECT_EQ (keys_of (doc), keys_of (original)) << text;
    }
}

// Missing members are added at the end in the order src, lane, salience, with "user", null and
// null. One already there keeps its value and place, even if it is null, so the second cue gains
// just lane. The entry 7 is not an object and passes through, and the cue counter skips it: 3 + 1
// = 4.
TEST (Migration, Version2CuesGainTheirNewMembers)
{
    const Json doc = migrated (R"({"schema": "velmora.beatmap", "schemaVersion": 2, "cues": [
        {"id": 1, "name": "a"},
        {"id": 2, "src": "hits", "salience": 0.25},
        7,
        {"id": 3, "lane": null, "src": null}]})");
    const auto& cues = doc.find ("cues")->as_list();
    EXPECT_EQ (cues[0].dump(), R"({"id": 1, "name": "a", "src": "user", "lane": null, "salience": null})");
    EXPECT_EQ (cues[1].dump(), R"({"id": 2, "src": "hits", "salience": 0.25, "lane": null})");
    EXPECT_EQ (cues[2].dump(), "7");
    EXPECT_EQ (cues[3].dump(), R"({"id": 3, "lane": null, "src": null, "salience": null})");
    EXPECT_EQ (doc.find ("nextIds")->find ("cues")->as_int(), 4);
}

// The step works without a schema member and adds none. It changes the version in place and
// creates no empty lists for the absent kinds, which just get counters of 1.
TEST (Migration, StepTwoToThreeAlone)
{
    const Json doc = velmora::migrate_v2_to_v3 (parse (R"({"schemaVersion": 2, "beats": [{"id": 2}]})"));
    EXPECT_EQ (doc.dump(), R"({"schemaVersion": 3, "beats": [{"id": 2}], "nextIds": {"beats": 3, "bars": 1, "sections": 1, "cues": 1, "constraints": 1}})");
}

} // namespace
