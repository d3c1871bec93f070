// The road from a file to a map and back: the refusals of each step, a full document that
// comes back byte for byte, the golden file, and saves that are refused before anything is
// written.

#include "full_map.h"
#include "refusal_text.h"
#include "temp_folder.h"

#include "core/codec/base64.h"
#include "core/codec/gzip.h"
#include "core/document/beat_map_file.h"
#include "core/document/migration.h"
#include "core/files/files.h"
#include "core/json/json.h"
#include "tests/support/dense_map.h"
#include "tests/support/limited_child.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef VELMORA_DOCUMENT_FIXTURES
#error "VELMORA_DOCUMENT_FIXTURES must name the folder of the document fixtures"
#endif

namespace
{

using velmora::Json;

// The byte order mark in UTF-8, three bytes long.
const std::string bom = "\xEF\xBB\xBF";

// The writer's own output for the full map, so a text read and written again can be compared with
// it byte by byte.
std::string full_text()
{
    return velmora::beat_map_to_text (document_test::full_map());
}

// The full document with one top-level member changed, removed (no value) or given a changed
// member of its own (inner key), as indented text.
std::string document_with (const std::string& key, std::optional<std::string> value,
                           std::optional<std::string> inner_key = std::nullopt)
{
    // Each call parses a tree of its own, so a row's change cannot reach another row.
    Json document = document_test::parse (full_text());
    Json* target = &document;
    std::string member = key;
    // With an inner key the change moves one level down: ("nextIds", no value, "cues") removes the
    // counter inside nextIds, while ("cues", no value) removes the top-level list. The outer key
    // must name a member the full document has, since the pointer found is used at once.
    if (inner_key)
    {
        target = document.find (key);
        member = *inner_key;
    }
    // The value is JSON source, not plain text: "4" sets a number, and "\"7\"" sets a text.
    if (value)
        target->set (member, document_test::parse (*value));
    else
        target->erase (member);
    // A lone surrogate cannot be written, so rows name it "@@" and the text gets its escape.
    std::string text = document.dump_pretty() + "\n";
    // The search starts over after each replacement and still ends, because the escape put in
    // holds no "@@". It covers the whole text, so the full map itself must not contain "@@".
    for (auto at = text.find ("@@"); at != std::string::npos; at = text.find ("@@"))
        text.replace (at, 2, "\\ud83d");
    return text;
}

// A depth of 3 gives "[[[]]]".
std::string nested_lists (int depth)
{
    return std::string (static_cast<std::size_t> (depth), '[') + std::string (static_cast<std::size_t> (depth), ']');
}

// Goes through a real file, so the checks on raw bytes that come before parsing are covered too.
// The result is the refusal's text, or "(no refusal)" when the file is read.
std::string refusal_reading (const std::string& bytes)
{
    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    document_test::write_text (path, bytes);
    return document_test::refusal_of ([&] { (void) velmora::read_beat_map_file (path); });
}

TEST (BeatMapFile, ReadingRefusals)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string expected;
    };
    // FF and C0 occur in no UTF-8 text, and ED A0 BD would be the surrogate D83D, which UTF-8 does
    // not allow. A leading byte order mark does not spare the bytes after it from the check.
    const std::string not_utf8 = "The file is not UTF-8 text, so it is not a beat map.";
    // A file with only the mark gives the same place as an empty one, so columns are counted after
    // the mark is dropped.
    const std::string no_value = "The file is not valid JSON: a value is missing at line 1, column 1.";
    // The rows follow a file inwards: bytes, JSON syntax, number size, depth, schema and version,
    // then single members. Columns count from 1: in {"schema": "a the second text opens at column
    // 12, so a tab after its first letter stands at column 14. 65 nested lists get as far as the
    // check of the top-level type and 66 do not, although the message speaks of 64 levels.
    const Case cases[] = {
        { "a single byte FF", "\xFF", not_utf8 },
        { "a byte that is not UTF-8 inside a text", document_with ("comment", "\"x\"").replace (10, 1, "\xC0"), not_utf8 },
        { "a surrogate written as UTF-8 bytes", "{\"a\": \"\xED\xA0\xBD\"}", not_utf8 },
        { "bad bytes after the mark", bom + "\xFF", not_utf8 },
        { "an empty file", "", no_value },
        { "only the byte-order mark", bom, no_value },
        { "two byte-order marks", bom + bom + full_text(),
          "The file is not valid JSON: a byte order mark stands at line 1, column 1." },
        // The reader's own messages end in "at" where the place follows; the sentence says them whole.
        { "a text never closed", R"({"schema": "velm)", "The file is not valid JSON: the text that starts at line 1, column 12 is never closed." },
        { "a tab inside a text", "{\"schema\": \"a\tb\"}", "The file is not valid JSON: a text holds a control character at line 1, column 14." },
        { "a comma too many", "{\"a\": 1,\n}", "The file is not valid JSON: a member name in double quotes is missing at line 2, column 1." },
        { "a bad escape", R"(["\x"])", "The file is not valid JSON: a backslash starts an escape that JSON does not have at line 1, column 3." },
        { "NaN as a value", R"({"schema": NaN})", "The file contains NaN, which is not a valid JSON number." },
        { "a whole number of 4301 digits", "[" + std::string (4301, '7') + "]",
          "The file contains a whole number of 4301 digits, which is too large." },
        { "a number beyond the double range", "[1e400]", "The file contains the number 1e400, which is too large." },
        { "66 containers deep", nested_lists (66), "The file is nested more than 64 levels deep, so it is not a beat map." },
        { "65 containers deep pass the parser", nested_lists (65), "file: expected an object, found a list." },
        { "a top-level list", "[]", "file: expected an object, found a list." },
        { "another schema", R"({"schema": "other", "schemaVersion": 3})",
          R"(file.schema: expected "velmora.beatmap", found "other". This is not a Velmora beat map.)" },
        { "a newer version", document_with ("schemaVersion", "4"),
          "file.schemaVersion: this file has schema version 4, written by a newer Velmora. This version reads up to schema version 3." },
        { "no nextIds", document_with ("nextIds", std::nullopt), "file: the field 'nextIds' is missing." },
        { "nextIds without cues", document_with ("nextIds", std::nullopt, "cues"), "nextIds: the field 'cues' is missing." },
        { "nextIds cues as text", document_with ("nextIds", "\"7\"", "cues"),
          "nextIds.cues: expected a whole number, found text." },
        { "doc a list", document_with ("doc", "[]"), "doc: expected an object, found a list." },
        { "docId a number", document_with ("doc", "5", "docId"), "doc.docId: expected text, found a number." },
        { "no cues", document_with ("cues", std::nullopt), "file: the field 'cues' is missing." },
        { "beats an object", document_with ("beats", "{}"), "file.beats: expected a list, found an object." },
        { "structure null", document_with ("structure", "null"), "structure: expected an object, found null." },
        { "vocals version 0", document_with ("vocals", "0", "version"),
          "vocals.version: expected a whole number from 1, found 0." },
        { "lanes a number", document_with ("lanes", "3"), "lanes: expected an object, found a number." },
        { "evidence frame rate 0", document_with ("evidence", "0", "fps"),
          "evidence.fps: expected a frame rate above 0, found 0.0." },
        { "evidence hop 0 without onset values is taken", document_with ("evidence", R"({"hop": 0, "sampleRate": 22050, "n": 0, "full": {"scale": 0, "data": "H4sIAAAAAAAC/wMAAAAAAAAAAAA="}, "low": {"scale": 0, "data": "H4sIAAAAAAAC/wMAAAAAAAAAAAA="}})", "onset"),
          "(no refusal)" },
        { "a cue name holding a lone surrogate", document_with ("cues", R"([{"id": 1, "t": 1, "name": "@@", "kind": "marker"}])"),
          "cues[0].name: the text is not valid UTF-8." },
        { "a kept top-level text holding a lone surrogate", document_with ("comment", R"(["@@"])"),
          "file.comment[0]: the text is not valid UTF-8." },
    };
    // EXPECT rather than ASSERT, so one wrong message does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ (refusal_reading (c.bytes), c.expected) << c.name;
}

TEST (BeatMapFile, TheThirdBeatIsNamedByItsPlace)
{
    Json document = document_test::parse (full_text());
    auto& beats = document.find ("beats")->as_list();
    ASSERT_GE (beats.size(), 3u);
    // Places in refusals count from 0, so the third beat is beats[2]. The size check above keeps
    // this index inside the list.
    beats[2] = Json (5);
    EXPECT_EQ (refusal_reading (document.dump_pretty()), "beats[2]: expected an object, found a number.");
}

TEST (BeatMapFile, AMissingFileIsAFileError)
{
    document_test::TempFolder folder;
    const auto path = folder.path() / "absent.velmora";
    // Written out instead of using refusal_of because the type matters here: only a FileError is
    // caught, and another exception would leave the test and fail it.
    try
    {
        (void) velmora::read_beat_map_file (path);
        FAIL() << "no refusal";
    }
    catch (const velmora::FileError& e)
    {
        EXPECT_EQ (std::string (e.what()), path.string() + " was not found.");
    }
}

TEST (BeatMapFile, AFileLongerThanAnyMapIsRefusedFromItsLengthUnread)
{
    // Sparse files: their length costs the disk nothing, and reading them whole once took
    // 4.1 GB and 13 s, or ended in the allocator's own words.
    document_test::TempFolder folder;
    const auto path = folder.path() / "huge.velmora";
    // The first length is the shortest one refused. 4 GiB and 8 GiB would both be 0 in a 32-bit
    // count, so a length cut down to 32 bits would look like an empty file.
    for (const std::uint64_t length : { velmora::beat_map_file_limit + 1, std::uint64_t (4) << 30, std::uint64_t (8) << 30 })
    {
        // Emptied first, then stretched, so the file holds no written bytes at any of the lengths.
        document_test::write_text (path, "");
        std::filesystem::resize_file (path, length);
        // The read runs under a bound of 256 MiB, far below the two larger files.
        const auto outcome = velmora::test::run_limited (std::uint64_t (256) << 20, [&] {
            return document_test::refusal_of ([&] { (void) velmora::read_beat_map_file (path); });
        });
        // Asserted first, because the text and the counts mean something only if the run came to
        // its end.
        ASSERT_TRUE (outcome.ended) << length;
        EXPECT_EQ (outcome.text, velmora::file_length_refusal) << length;
        // Less than 1 MiB read and less than 10 million bytes grown: the refusal has to come from
        // the length, before the contents are loaded.
        EXPECT_LT (outcome.read_bytes, 1 << 20) << length;
        EXPECT_LT (outcome.grown_bytes, 10e6) << length;
    }
}

TEST (BeatMapFile, OneByteOrderMarkIsDropped)
{
    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    const std::string text = full_text();
    document_test::write_text (path, bom + text);
    // The mark is not remembered by the map: the text written back equals the one without it.
    EXPECT_EQ (velmora::beat_map_to_text (velmora::read_beat_map_file (path)), text);
}

TEST (BeatMapFile, AFullDocumentComesBackByteForByte)
{
    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    const velmora::BeatMap written = document_test::full_map();
    velmora::save_beat_map (written, path, false);
    const std::string text = document_test::file_text (path);
    // Exactly one newline ends the file.
    ASSERT_TRUE (text.ends_with ("}\n") && ! text.ends_with ("\n\n"));
    // The map is the only name in the folder, so saving leaves no helper file behind.
    EXPECT_EQ (folder.names(), (std::vector<std::string> { "map.velmora" }));

    const velmora::BeatMap read = velmora::read_beat_map_file (path);
    // The trees are compared as well as the texts: the first shows that no value changed, the
    // second that order, indentation and number forms held too.
    EXPECT_EQ (read.to_json(), written.to_json());
    EXPECT_EQ (velmora::beat_map_to_text (read), text);

    // Kept members came back at every level, not only as text.
    EXPECT_EQ (read.extras.size(), 2u);
    EXPECT_EQ (read.nextIds.extras.size(), 1u);
    EXPECT_EQ (read.cues[0].extras.size(), 1u);
    EXPECT_EQ (read.cues[0].pos->extras.size(), 1u);
    EXPECT_EQ (read.sections[1].extras.size(), 1u);
    EXPECT_EQ ((*read.bars)[1].alt->bars[0].extras.size(), 1u);
    EXPECT_EQ (read.constraints[1].bars->at (0).extras.size(), 1u);
    EXPECT_EQ (read.lanes->hits[0].extras.size(), 1u);
    EXPECT_EQ (read.lanes->runs[0].extras.size(), 1u);
    EXPECT_EQ (read.evidence->onset.full.extras.size(), 1u);
    EXPECT_EQ (read.evidence->novelty.extras.size(), 1u);
    EXPECT_EQ (read.structure->sections[1].extras.size(), 1u);
    EXPECT_EQ (read.vocals->parts[0].extras.size(), 1u);
    // The binary fields keep the texts they were read from.
    EXPECT_TRUE (read.evidence->beat.text.has_value());
    EXPECT_TRUE (read.vocals->singing.v.text.has_value());
}

TEST (BeatMapFile, KeptBinaryTextsAreWrittenAsRead)
{
    // Two gzip members decode to the joined bytes; only the kept text gives this text back.
    const auto two_members = [] (std::size_t first, std::size_t second)
    {
        auto stream = velmora::encode_binary (std::vector<std::uint8_t> (first, 1));
        const auto rest = velmora::encode_binary (std::vector<std::uint8_t> (second, 2));
        stream.insert (stream.end(), rest.begin(), rest.end());
        return velmora::base64_encode (stream);
    };

    Json document = document_test::parse (full_text());
    // The lengths have to fit the document: 5 + 5 bytes for its 10 frames here, and 1 + 2 bytes
    // for the energy values below. Other sums would break the rule of one byte a frame or time.
    document.find ("evidence")->set ("beat", Json (two_members (5, 5)));          // one a frame
    document.find ("structure")->find ("energy")->set ("v", Json (two_members (1, 2))); // one a time
    const std::string text = document.dump_pretty() + "\n";

    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    document_test::write_text (path, text);
    const auto read = velmora::read_beat_map_file (path);
    // Both members were decoded; stopping after the first would give 5 bytes.
    EXPECT_EQ (read.evidence->beat.bytes.size(), 10u);
    EXPECT_EQ (velmora::beat_map_to_text (read), text);
}

TEST (BeatMapFile, TheGoldenFile)
{
    // The folder comes from the build through the macro, so the test does not depend on the
    // directory it is started in.
    const std::filesystem::path path = std::filesystem::path (VELMORA_DOCUMENT_FIXTURES) / "small.velmora";
    const auto map = velmora::read_beat_map_file (path);
    EXPECT_EQ (map.doc.docId, "0b6f1e52-3c1d-4f8a-9e27-5d4c3b2a1f00");
    // The counter stands one past the four beats of the file.
    EXPECT_EQ (map.nextIds.beats, 5);
    ASSERT_EQ (map.beats->size(), 4u);
    EXPECT_EQ ((*map.beats)[3].t, 1.5);
    EXPECT_TRUE ((*map.beats)[0].has_flag ("segment-start"));
    ASSERT_EQ (map.bars->size(), 1u);
    EXPECT_EQ ((*map.bars)[0].beatLengths, (std::vector<std::int64_t> { 1, 1, 1, 1 }));
    ASSERT_EQ (map.cues.size(), 1u);
    EXPECT_EQ (map.cues[0].name, "Drop");
    EXPECT_EQ (map.cues[0].pos->beat, 3);
    // Compared as an optional, so an absent barId fails the check instead of being dereferenced.
    EXPECT_EQ (map.sections[0].barId, std::optional<std::int64_t> (1));
    EXPECT_FALSE (map.lanes->paramsId.has_value());
    EXPECT_EQ (map.evidence->beat.bytes, (std::vector<std::uint8_t> { 0, 128, 255, 64 }));
    EXPECT_EQ (map.evidence->onset.full.data.bytes, (std::vector<std::uint8_t> { 255, 0 }));
    EXPECT_EQ (map.evidence->onset.full.scale, 0.5);
    EXPECT_EQ (map.structure->version, 0);
    // Reading refuses a vocals version of 0, so this 0 cannot have come from the file; it is what
    // the map holds when no version is given.
    EXPECT_EQ (map.vocals->version, 0);
    ASSERT_EQ (map.extras.size(), 1u);
    EXPECT_EQ (map.extras[0].first, "comment");

    // The fixture has to be stored exactly as the writer lays a map out. A change to the order,
    // indentation or number form of the output breaks this line until the fixture is changed with
    // it.
    EXPECT_EQ (velmora::beat_map_to_text (map), document_test::file_text (path));
}

TEST (BeatMapFile, FromJsonLeavesTheCallersValueAndWantsVersionThree)
{
    // The copy is taken before the call and compared after it, so a conversion that moved parts
    // out of the caller's tree would show.
    const Json document = document_test::parse (full_text());
    const Json before = document;
    (void) velmora::beat_map_from_json (document);
    EXPECT_EQ (document, before);

    // This function does not migrate. An older document has to go through the migration first, and
    // version 2 is refused even though the rest of the document is complete.
    Json older = document;
    older.set ("schemaVersion", Json (2));
    EXPECT_EQ (document_test::refusal_of ([&] { (void) velmora::beat_map_from_json (older); }),
               "file.schemaVersion: expected 3 after migration, found 2.");
    Json unnamed = document;
    unnamed.erase ("schema");
    EXPECT_EQ (document_test::refusal_of ([&] { (void) velmora::beat_map_from_json (unnamed); }),
               "file: the field 'schema' is missing.");
    EXPECT_EQ (document_test::refusal_of ([] { (void) velmora::beat_map_from_json (Json (3)); }),
               "file: expected an object, found a number.");
}

TEST (BeatMapFile, AVersionTwoFileIsMigratedOnTheWay)
{
    // An older file is made by taking members away from a version 3 document: the id counters, and
    // three members of each cue.
    Json document = document_test::parse (full_text());
    document.set ("schemaVersion", Json (2));
    document.erase ("nextIds");
    for (auto& cue : document.find ("cues")->as_list())
        for (const char* key : { "src", "lane", "salience" })
            cue.erase (key);
    document_test::TempFolder folder;
    const auto path = folder.path() / "old.velmora";
    // The version on disk is 2; reading the file runs the migration by itself, unlike the
    // conversion from a JSON value.
    document_test::write_text (path, document.dump_pretty());
    const auto map = velmora::read_beat_map_file (path);
    EXPECT_EQ (map.schemaVersion, 3);
    // The counters were erased above, so this 5 was worked out by the migration, and so was the
    // "user" origin on the next line. The lane stays empty, as nothing in the file gives one.
    EXPECT_EQ (map.nextIds.cues, 5);
    EXPECT_EQ (map.cues[1].src, "user");
    EXPECT_FALSE (map.cues[1].lane.has_value());
}

TEST (BeatMapFile, RefusedSavesLeaveTheOldFileAsItWas)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The parser accepts a lone surrogate written as an escape, which makes it a handy source of a
    // text that is not valid UTF-8. The refusal comes later, when the map is saved.
    const std::string bad = document_test::parse (R"("\ud83d")").as_text();
    const std::string unwritable = ", so the beat map cannot be written.";
    struct Case
    {
        const char* name;
        // Applied to a fresh full map, so each row has exactly one thing wrong.
        std::function<void (velmora::BeatMap&)> change;
        std::string expected;
    };
    // Beats, engine, lanes and evidence hang on shared pointers, so these rows copy the part,
    // change the copy and put it in the map. Cues, source and kept members are held by the map
    // itself and are changed in place.
    const Case cases[] = {
        { "a beat time of NaN", [&] (velmora::BeatMap& m) {
              // Copies the whole list to change one beat; other holders of the old list do not see
              // the NaN.
              auto beats = std::make_shared<std::vector<velmora::Beat>> (*m.beats);
              (*beats)[1].t = nan;
              m.beats = beats;
          },
          "The beat map contains a number that is not finite." },
        { "an infinite number in the engine's parameters", [] (velmora::BeatMap& m) {
              auto engine = std::make_shared<velmora::Engine> (*m.engine);
              engine->params.set ("delta_c", Json (std::numeric_limits<double>::infinity()));
              m.engine = engine;
          },
          "The beat map contains a number that is not finite." },
        { "a NaN in a kept member", [&] (velmora::BeatMap& m) { m.extras.emplace_back ("late", Json (nan)); },
          "The beat map contains a number that is not finite." },
        { "a cue name holding a lone surrogate", [&] (velmora::BeatMap& m) { m.cues[0].name = bad; },
          "cues[0].name: the text is not valid UTF-8" + unwritable },
        { "a source path that is not UTF-8", [] (velmora::BeatMap& m) { m.source.path = "/music/\xE9t\xE9.wav"; },
          "source.path: the text is not valid UTF-8" + unwritable },
        { "lanes holding hits without a paramsId", [] (velmora::BeatMap& m) {
              auto lanes = std::make_shared<velmora::Lanes> (*m.lanes);
              // The hits stay while their paramsId goes, which is the combination the writer
              // refuses.
              lanes->paramsId.reset();
              m.lanes = lanes;
          },
          "lanes.paramsId: the member is absent while the lanes hold hits" + unwritable },
        { "evidence whose beat codes are not one a frame", [] (velmora::BeatMap& m) {
              auto evidence = std::make_shared<velmora::Evidence> (*m.evidence);
              evidence->beat.bytes.pop_back();
              // A binary field that keeps the text it was read from is written from that text, so
              // the text is cleared along with the shortened bytes. One byte fewer leaves 9 for 10
              // frames.
              evidence->beat.text.reset();
              m.evidence = evidence;
          },
          "evidence.beat: it holds 9 bytes for 10 frames" + unwritable },
        { "a kept structure standing in for none", [] (velmora::BeatMap& m) {
              // A default Structure counts as absent although the pointer is set. The kept member
              // of the same name would then take its place in the file and come back as the map's
              // structure, so a save and a read would not agree.
              m.structure = std::make_shared<const velmora::Structure>();
              m.extras.emplace_back ("structure", Json::object());
          },
          "file.structure: the member is absent but a kept member of that name would be read in its place" + unwritable },
    };
    for (const auto& c : cases)
    {
        document_test::TempFolder folder;
        const auto path = folder.path() / "map.velmora";
        // A good save comes first, in a new folder for each row, so there is an old file to
        // protect and no row sees what another left.
        velmora::save_beat_map (document_test::full_map(), path, true);
        const std::string before = document_test::file_text (path);

        velmora::BeatMap changed = document_test::full_map();
        c.change (changed);
        EXPECT_EQ (document_test::refusal_of ([&] { velmora::save_beat_map (changed, path, true); }), c.expected) << c.name;
        // The old bytes are intact and the folder still has one name: a refused save neither cuts
        // the file short nor leaves a partial one beside it.
        EXPECT_EQ (document_test::file_text (path), before) << c.name;
        EXPECT_EQ (folder.names(), (std::vector<std::string> { "map.velmora" })) << c.name;
    }
}

TEST (BeatMapFile, WrittenOrderOfTheTopLevel)
{
    const Json document = document_test::parse (full_text());
    std::vector<std::string> keys;
    // Walks the members in the order of the text, so the comparison below is about order as well
    // as presence. Kept members follow the known ones, and a member added to the format needs its
    // place in this list.
    for (const auto& [key, value] : document.as_object())
        keys.push_back (key);
    EXPECT_EQ (keys, (std::vector<std::string> { "schema", "schemaVersion", "doc", "nextIds", "source", "engine", "tempo",
                                                  "sections", "cues", "bars", "beats", "constraints", "lanes", "evidence",
                                                  "structure", "vocals", "comment", "lanesV1" }));
}

TEST (BeatMapFile, ParsingTextKeepsItsOwnLimits)
{
    // This step only parses, so a bare list passes here and is turned away only when a map is made
    // from it. The depth bound is the one the file road shows: 65 pass, 66 do not.
    EXPECT_EQ (document_test::refusal_of ([] { (void) velmora::parse_beat_map_text (nested_lists (65)); }), "(no refusal)");
    EXPECT_EQ (document_test::refusal_of ([] { (void) velmora::parse_beat_map_text (nested_lists (66)); }),
               velmora::nesting_message);
    // The text road neither checks UTF-8 nor drops a byte-order mark.
    EXPECT_EQ (document_test::refusal_of ([] { (void) velmora::parse_beat_map_text (bom + "{}"); }),
               "The file is not valid JSON: a byte order mark stands at line 1, column 1.");
    // Only the opening is compared; its 28 characters run up to and including the space after the
    // colon.
    EXPECT_EQ (document_test::refusal_of ([] { (void) velmora::parse_beat_map_text ("{\"a\": 1,}"); }).substr (0, 28),
               "The file is not valid JSON: ");
}

TEST (BeatMapFile, ADocumentPastTheBudgetIsRefusedAsTheBudgetIsPassed)
{
    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    const auto document = document_test::full_map().to_json();
    // What the budget leaves after the full map's own tree is charged, turned into a number of
    // zeros. It follows the map, so a larger full map shrinks `room` and the rows need no new
    // numbers.
    const auto room = velmora::test::zeros_within (velmora::beat_map_read_budget - velmora::test::tree_charge (document.dump()));
    struct Case
    {
        const char* name;
        std::string member;
        std::string expected;
    };
    // The message names the member that was being read when the budget ran out; the rows add
    // theirs as "zz".
    const std::string too_much = "The file holds more than any real beat map needs: its member \"zz\" would take the reading past "
                                 + std::to_string (velmora::beat_map_read_budget_mib) + " MiB of memory, so it is not read.";
    // One row fits and the others do not. These differ in shape (plain numbers, nested lists,
    // keys, repeated names, distinct names), so a kind of content that went uncharged would show
    // as a missing refusal.
    const Case cases[] = {
        { "zeros the budget holds", velmora::test::zeros_text (room), "(no refusal)" },
        { "twice as many zeros", velmora::test::zeros_text (2 * room), too_much },
        // Refused as the budget is passed: the fault at the end is never reached.
        { "past the budget, then not JSON", velmora::test::zeros_text (2 * room) + "x", too_much },
        { "nested lists past the budget", velmora::test::nested_text (room, 2), too_much },
        { "many keys past the budget", velmora::test::keys_text (room), too_much },
        { "the same names in many objects", velmora::test::repeated_names_text (velmora::test::names_objects_past (velmora::beat_map_read_budget), 1024, 16), too_much },
        { "distinct names in one object", velmora::test::unique_names_text (room, 16), too_much },
    };
    for (const auto& c : cases)
    {
        // The extra member is added to the compact text of the full map, so the rest of the file
        // is a valid beat map and the budget is the only reason for a refusal, apart from the row
        // with a fault at its end.
        document_test::write_text (path, velmora::test::with_member (document.dump(), "zz", c.member));
        EXPECT_EQ (document_test::refusal_of ([&] { (void) velmora::read_beat_map_file (path); }), c.expected) << c.name;
    }

    // Members at the top of the document are charged as the tree of the document itself.
    document_test::write_text (path, velmora::test::with_members (document.dump(), room, 16));
    // Only the start is compared: which of the many members passes the budget depends on the
    // charges, but the names all begin with "n".
    EXPECT_TRUE (document_test::refusal_of ([&] { (void) velmora::read_beat_map_file (path); })
                     .starts_with ("The file holds more than any real beat map needs: its member \"n"));
}

TEST (BeatMapFile, ADenseMapOfAnyLengthUpToTheLongestSongReadsBackAsItWasSaved)
{
    // What the program holds it writes, and what it writes it reads: the budget once refused
    // the dense map from five and a half hours on, though every rule admits twelve.
    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    // 5.5 and 5.75 lie on the stretch where the refusals once began, 3 and 12 at the ends. The
    // twelve-hour map has a builder of its own.
    for (const double hours : { 3.0, 5.5, 5.75, 6.0, 12.0 })
    {
        const auto map = hours < 12.0 ? velmora::test::dense_map (hours * 3600.0) : velmora::test::dense_longest_map();
        velmora::save_beat_map (map, path, false);
        const auto text = document_test::file_text (path);
        // The longest map's file leaves room below the longest file that is read.
        if (hours == 12.0)
        {
            // At least a fifth of the length limit stays free, so maps of this length do not come
            // near the refusal by file length.
            EXPECT_LT (static_cast<double> (text.size()), 0.8 * static_cast<double> (velmora::beat_map_file_limit)) << text.size();
        }
        std::string again;
        // The read happens inside refusal_of, so a refusal appears as its own sentence in the
        // failure. `again` then stays empty and the comparison below fails too.
        EXPECT_EQ (document_test::refusal_of ([&] { again = velmora::beat_map_to_text (velmora::read_beat_map_file (path)); }),
                   "(no refusal)")
            << hours << " hours";
        // A bare truth check on purpose: EXPECT_EQ would print both texts on a mismatch, and these
        // are very long.
        EXPECT_TRUE (again == text) << hours << " hours";
    }
}

TEST (BeatMapFile, AVersionThreeMapWithALaterSchemaVersionIsReadAsVersionThree)
{
    // The first pair of a duplicated name counts: a trailing version 1 must not migrate the map
    // and move its lanes away.
    document_test::TempFolder folder;
    const auto path = folder.path() / "map.velmora";
    const auto map = document_test::full_map();
    // Without a paramsId to begin with, the comparison at the end would hold for lanes that had
    // been emptied as well.
    ASSERT_TRUE (map.lanes->paramsId.has_value());
    auto text = map.to_json().dump();
    // Takes off the closing brace so that a second schemaVersion can be appended as the last
    // member; the first, with 3, stands near the front.
    text.pop_back();
    document_test::write_text (path, text + ", \"schemaVersion\": 1}");
    const auto read = velmora::read_beat_map_file (path);
    EXPECT_EQ (read.lanes->hits.size(), map.lanes->hits.size());
    EXPECT_EQ (read.lanes->paramsId, map.lanes->paramsId);
    // The second pair is dropped, not carried along as a kept member.
    EXPECT_EQ (read.extras, map.extras);
}

TEST (BeatMapFile, TheDenseThreeHourMapReadsWithinTheBoundsAndComesBackByteForByte)
{
    document_test::TempFolder folder;
    const auto path = folder.path() / "three hours.velmora";
    // Three hours of dense content, compared as whole bytes; the path has a space in it too.
    const auto map = velmora::test::dense_three_hour_map();
    velmora::save_beat_map (map, path, false);
    const auto text = document_test::file_text (path);
    EXPECT_EQ (velmora::beat_map_to_text (velmora::read_beat_map_file (path)), text);
}

TEST (BeatMapFile, CopiesOfAMapShareItsKeptMembers)
{
    // Every edit copies the map, and the undo history keeps the copies: members the map only
    // carries must not be copied with it.
    const auto text = velmora::test::with_member (document_test::full_map().to_json().dump(), "zz",
                                                  velmora::test::zeros_text (1000));
    // The same three steps in the order a file needs them: parse, migrate, convert. The map
    // therefore holds kept members that were really read, among them the list of 1000 zeros.
    const auto read = velmora::beat_map_from_json (velmora::migrate_beat_map_json (velmora::parse_beat_map_text (text)));
    // The checks below take the address of element 0, so these lists must not be empty.
    ASSERT_FALSE (read.extras.empty());
    ASSERT_FALSE (read.cues.empty());
    ASSERT_FALSE (read.cues[0].extras.empty());

    auto edited = read;
    edited.cues[0].t += 0.5;
    // Addresses are compared, not values: equal addresses mean one storage for both maps, while a
    // deep copy would have equal values at another address. That holds even for cue 0, whose own
    // time was just changed.
    EXPECT_EQ (&edited.extras[0], &read.extras[0]);
    EXPECT_EQ (&edited.source.extras[0], &read.source.extras[0]);
    EXPECT_EQ (&edited.cues[0].extras[0], &read.cues[0].extras[0]);
    // Written back as they came.
    EXPECT_EQ (*edited.to_json().find ("zz"), *read.to_json().find ("zz"));
    EXPECT_EQ (edited.to_json().find ("zz")->as_list().size(), 1000u);
}

} // namespace
