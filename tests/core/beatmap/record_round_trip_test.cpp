// Reading a record and writing it back: the fixed key order whatever the document's order,
// the members written only when present, numbers in their written kinds, and kept members
// after the record's own keys at every level.

#include "record_bases.h"
#include "record_json.h"

#include "core/codec/base64.h"
#include "core/codec/gzip.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using beatmap_test::Record;

struct Case
{
    const char* name;
    Record record;
    std::string input;
    std::string written; ///< compact form
};

TEST (RecordRoundTrip, WritesItsKeysInOrderThenKeptMembers)
{
    const std::string v0 = beatmap_test::binary_text ({});
    const std::string v1 = beatmap_test::binary_text ({ 7 });
    const Case cases[] = {
        { "cue in another order, id 3.0, a comment", Record::cue,
          R"({"pos": null, "comment": 1, "salience": null, "lane": null, "src": "user", "data": null, "colour": null,
              "kind": "marker", "name": "A", "t": 1, "id": 3.0})",
          R"({"id": 3, "t": 1.0, "name": "A", "kind": "marker", "colour": null, "data": null, "src": "user", "lane": null, "salience": null, "pos": null, "comment": 1})" },
        { "cue score null is read as absent and not written", Record::cue,
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "x", "colour": null, "data": null, "src": "similar", "lane": null,
              "salience": null, "score": null, "pos": null})",
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "x", "colour": null, "data": null, "src": "similar", "lane": null, "salience": null, "pos": null})" },
        { "cue with score, suggestion and a position", Record::cue,
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": "#A0B0C0", "data": null, "src": "suggested",
              "lane": "kick", "salience": 1, "suggestion": "fill", "score": 0.5,
              "pos": {"x": true, "frac": 0, "beat": 2, "barId": 7}})",
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": "#A0B0C0", "data": null, "src": "suggested", "lane": "kick", "salience": 1.0, "score": 0.5, "suggestion": "fill", "pos": {"barId": 7, "beat": 2, "frac": 0.0, "x": true}})" },
        { "cue data of any kind, kept as it is", Record::cue,
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": null, "src": "user", "lane": null,
              "salience": null, "pos": null, "data": {"note": "hi", "more": [1, 2.0, null]}})",
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": null, "data": {"note": "hi", "more": [1, 2.0, null]}, "src": "user", "lane": null, "salience": null, "pos": null})" },
        { "cue data a number", Record::cue,
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": null, "data": 5, "src": "user", "lane": null,
              "salience": null, "pos": null})",
          R"({"id": 1, "t": 1.5, "name": "A", "kind": "marker", "colour": null, "data": 5, "src": "user", "lane": null, "salience": null, "pos": null})" },
        { "section in another order with a comment", Record::section,
          R"({"comment": "x", "onGrid": false, "barId": null, "src": "user", "colour": "#FF0000", "name": "Verse",
              "t": 12, "id": 2})",
          R"({"id": 2, "t": 12.0, "name": "Verse", "colour": "#FF0000", "src": "user", "barId": null, "onGrid": false, "comment": "x"})" },
        { "no lanes", Record::lanes, "{}", "{}" },
        { "no lanes with a kept member", Record::lanes, R"({"note": 1})", R"({"note": 1})" },
        { "no hits: nothing else is judged", Record::lanes, R"({"paramsId": 5, "runs": 3})", R"({"paramsId": 5, "runs": 3})" },
        { "lanes keep their order and kept members", Record::lanes,
          R"({"x": 1, "runs": [{"salience": 1, "count": 3.0, "t1": 2, "t0": 1, "lane": "kick", "y": 2}],
              "hits": {"snare": {"comment": 1, "salience": [1], "strength": [0], "t": [3]},
                       "kick": {"t": [1, 2], "strength": [0.5, 1], "salience": [0.5, 0.25]}},
              "params": {"b": 2, "a": 1}, "paramsId": "p"})",
          R"({"paramsId": "p", "params": {"b": 2, "a": 1}, "hits": {"snare": {"t": [3.0], "strength": [0.0], "salience": [1.0], "comment": 1}, "kick": {"t": [1.0, 2.0], "strength": [0.5, 1.0], "salience": [0.5, 0.25]}}, "runs": [{"lane": "kick", "t0": 1.0, "t1": 2.0, "count": 3, "salience": 1.0, "y": 2}], "x": 1})" },
        { "evidence numbers in their written kinds, kept members inside", Record::evidence,
          R"({"z": 0, "meterSet": [2, 3.0, 4], "dominantMeter": 4.0, "novelty": {"v": ")" + v0 + R"(", "t": [], "q": 1},
              "onset": {"k": 1, "low": {"data": ")" + v1 + R"(", "scale": 2}, "full": {"w": 1, "scale": 0, "data": ")" + v1 + R"("},
                        "n": 1, "sampleRate": 22050, "hop": 64},
              "downbeat": ")" + v1 + R"(", "beat": ")" + v1 + R"(", "logitRange": [-8, 8], "nFrames": 1, "fps": 50})",
          R"({"fps": 50.0, "nFrames": 1, "logitRange": [-8.0, 8.0], "beat": ")" + v1 + R"(", "downbeat": ")" + v1
              + R"(", "onset": {"hop": 64, "sampleRate": 22050, "n": 1, "full": {"scale": 0.0, "data": ")" + v1
              + R"(", "w": 1}, "low": {"scale": 2.0, "data": ")" + v1 + R"("}, "k": 1}, "novelty": {"t": [], "v": ")" + v0
              + R"(", "q": 1}, "dominantMeter": 4, "meterSet": [2, 3, 4], "z": 0})" },
        { "structure version 1.0, a section without colour", Record::structure,
          R"({"sections": [{"energy": 1, "cluster": "AB", "colour": null, "name": "Drop", "t": 3, "c": 1}],
              "energy": {"v": ")" + v1 + R"(", "t": [0]}, "version": 1.0, "kept": []})",
          R"({"version": 1, "energy": {"t": [0.0], "v": ")" + v1 + R"("}, "sections": [{"t": 3.0, "name": "Drop", "colour": null, "cluster": "AB", "energy": 1.0, "c": 1}], "kept": []})" },
        { "vocals in another order", Record::vocals,
          R"({"sure": 1, "parts": [{"sung": 0, "t": 1, "p": 1}], "passages": [{"t1": 2, "t0": 1, "q": 2}],
              "singing": {"t": [1], "v": ")" + v1 + R"("}, "rules": "vocals-1", "modelSha256": "s", "modelId": "i",
              "model": "m", "version": 2})",
          R"({"version": 2, "model": "m", "modelId": "i", "modelSha256": "s", "rules": "vocals-1", "singing": {"t": [1.0], "v": ")"
              + v1 + R"("}, "passages": [{"t0": 1.0, "t1": 2.0, "q": 2}], "parts": [{"t": 1.0, "sung": 0.0, "p": 1}], "sure": 1.0})" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (beatmap_test::read_and_write (c.record, beatmap_test::parse (c.input)).dump(), c.written) << c.name;
}

TEST (RecordRoundTrip, BinaryTextsAreWrittenAsTheyWereRead)
{
    // Two gzip members decode to the joined bytes; a fresh encoding would be one member, so
    // only the kept text gives these texts back.
    const std::vector<std::uint8_t> a { 1, 2 };
    const std::vector<std::uint8_t> b { 3 };
    auto stream = velmora::encode_binary (a);
    const auto second = velmora::encode_binary (b);
    stream.insert (stream.end(), second.begin(), second.end());
    const std::string two_members = velmora::base64_encode (stream);
    ASSERT_NE (two_members, beatmap_test::binary_text ({ 1, 2, 3 }));

    auto evidence = beatmap_test::base_object (Record::evidence);
    evidence.set ("nFrames", velmora::Json (3));
    evidence.set ("beat", velmora::Json (two_members));
    evidence.set ("downbeat", velmora::Json (two_members));
    auto& onset = *evidence.find ("onset");
    onset.set ("full", beatmap_test::parse (R"({"scale": 1.0, "data": ")" + two_members + R"("})"));
    onset.set ("low", beatmap_test::parse (R"({"scale": 1.0, "data": ")" + two_members + R"("})"));
    evidence.set ("novelty", beatmap_test::parse (R"({"t": [0.0, 1.0, 2.0], "v": ")" + two_members + R"("})"));

    EXPECT_EQ (beatmap_test::read_and_write (Record::evidence, evidence), evidence);

    auto structure = beatmap_test::base_object (Record::structure);
    structure.set ("energy", beatmap_test::parse (R"({"t": [0.0, 1.0, 2.0], "v": ")" + two_members + R"("})"));
    EXPECT_EQ (beatmap_test::read_and_write (Record::structure, structure), structure);
}

} // namespace
