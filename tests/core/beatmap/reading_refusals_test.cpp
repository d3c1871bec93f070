// Every way a marker, evidence, lane, structure or vocals object breaks its reader, each row
// one member changed or removed from a valid object, with the exact sentence expected.

#include "record_bases.h"
#include "record_json.h"

#include "tests/core/document/refusal_text.h"
#include "tests/support/dense_map.h"

#include "core/codec/binary_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace
{

using beatmap_test::Record;

// One row of the refusal table. The rest of the base object stays valid, so the refusal can come
// only from the changed member or from a check that ties another member to it: raising nFrames to
// 3 is reported at beat, which holds two bytes.
struct Case
{
    const char* name;
    Record record;
    // Dots lead into nested objects, as in "onset.full.scale". Rows about an entry of a list put a
    // whole new list in place, as the rows for runs and passages do.
    const char* member;              ///< dotted path inside the object
    // Removing a member and setting it to null are different cases. std::nullopt leads to "the
    // field ... is missing", while the text "null" leaves the member there with a value of the
    // wrong kind, as in the row for novelty, which expects "found null".
    std::optional<std::string> value; ///< JSON text put there; none removes the member
    // The whole sentence is compared, including the path and the numbers, so a change of wording
    // in a reader has to be made here too. A value of the wrong kind is reported by its kind
    // ("found a number" for 3.5), whereas one outside its range is reported by its value ("found
    // 0").
    std::string expected;
};

// Nothing is escaped, so the text must not contain a quote, a backslash or a control character.
// The base64 texts passed to it here contain none of these.
std::string quoted (const std::string& text)
{
    return "\"" + text + "\"";
}

// The decoder's own reason for a text that is not a binary array, for the parentheses.
std::string decoding_reason (const std::string& text)
{
    // Asking the decoder for its reason leaves its wording out of the table: the rows fix only the
    // sentence around the parentheses, and the decoder may phrase its own part as it likes.
    try
    {
        (void) velmora::decode_binary_text (text);
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    // Reached when the text decodes after all. The marker then stands in the expected sentence,
    // where it shows in the failure message why the row no longer holds.
    return "(decoded)";
}

// JSON text for a string holding half of a surrogate pair. The escape is well formed, so the
// parser takes it, but it has no valid UTF-8 form. The raw string keeps the backslash for the
// parser to see. A bad value is reported under its own path, such as cues[0].name, but a bad
// member name under the object that holds it, as with lanes.hits.
const std::string bad_text = R"("\ud83d")";
// The base evidence has two frames and three onset values. Two bytes are therefore right for beat
// and too short for an envelope, while three are right for an envelope and too long for downbeat.
const std::string two_bytes = quoted (beatmap_test::binary_text ({ 1, 2 }));
const std::string three_bytes = quoted (beatmap_test::binary_text ({ 1, 2, 3 }));
// Unpacked whole, it would take 256 MiB; read with its count as the limit, a few bytes.
const std::string huge_field = quoted (velmora::test::zero_bytes_field (std::size_t (256) << 20));

// The table below depends on this: if a base object were refused as it stands, its rows would meet
// that refusal and say nothing about the member they change. The record is printed as its
// enumerator's number when it fails.
TEST (RecordReaders, ValidObjectsAreTaken)
{
    for (const auto record : { Record::cue, Record::section, Record::evidence, Record::lanes, Record::structure,
                               Record::vocals })
        EXPECT_EQ (document_test::refusal_of ([&] { (void) beatmap_test::read_and_write (record, beatmap_test::base_object (record)); }),
                   "(no refusal)")
            << static_cast<int> (record);
}

// The byte fields are checked against a count found elsewhere: nFrames for beat and downbeat,
// onset.n for the envelopes, and the number of times for the curves. A field that is too short is
// reported with its length. One that is too long is reported only as "found more", because
// decoding goes no further than the expected count and the true length is not known. Novelty
// expects 0 bytes because the base object gives it no times.
TEST (RecordReaders, RefuseWithTheirSentences)
{
    // Several rows stand in pairs on either side of a limit. 54 frames pass the limit for one
    // second (50 x 1 + 4) and are then refused at beat for having two bytes, while 55 are refused
    // at nFrames itself. For the onset, 22050 / 64 = 344.5 is rounded up to 345, and 4 more make
    // 349, so 350 is the first count refused. A hop of 31 lies just below the smallest one allowed
    // at 22050 Hz, and a frame rate of 100.5 just above the highest.
    const Case cases[] = {
        // Cues.
        { "cue without salience", Record::cue, "salience", std::nullopt, "cues[0]: the field 'salience' is missing." },
        { "cue without pos", Record::cue, "pos", std::nullopt, "cues[0]: the field 'pos' is missing." },
        { "cue without data", Record::cue, "data", std::nullopt, "cues[0]: the field 'data' is missing." },
        { "cue source in capitals", Record::cue, "src", R"("User")",
          R"(cues[0].src: expected one of user, hits, bars, sections, similar, suggested; found "User".)" },
        { "cue id with a fraction", Record::cue, "id", "3.5", "cues[0].id: expected a whole number, found a number." },
        { "cue time as text", Record::cue, "t", R"("1")", "cues[0].t: expected a number, found text." },
        { "cue colour a number", Record::cue, "colour", "3", "cues[0].colour: expected text or null, found a number." },
        { "cue score as text", Record::cue, "score", R"("x")", "cues[0].score: expected a number or null, found text." },
        { "cue suggestion a list", Record::cue, "suggestion", "[]",
          "cues[0].suggestion: expected text or null, found a list." },
        { "cue pos a number", Record::cue, "pos", "5", "cues[0].pos: expected an object, found a number." },
        { "cue pos without frac", Record::cue, "pos", R"({"barId": 1, "beat": 1})", "cues[0].pos: the field 'frac' is missing." },
        { "cue name not UTF-8", Record::cue, "name", bad_text, "cues[0].name: the text is not valid UTF-8." },
        { "cue data holding a text not UTF-8", Record::cue, "data", R"({"note": ["ok", "\ud83d"]})",
          "cues[0].data.note[1]: the text is not valid UTF-8." },
        { "cue kept member not UTF-8", Record::cue, "comment", bad_text, "cues[0].comment: the text is not valid UTF-8." },
        // Sections.
        { "section onGrid a number", Record::section, "onGrid", "1",
          "sections[0].onGrid: expected true or false, found a number." },
        { "section source of a cue", Record::section, "src", R"("sections")",
          R"(sections[0].src: expected one of engine, user; found "sections".)" },
        { "section barId text", Record::section, "barId", R"("1")",
          "sections[0].barId: expected a whole number or null, found text." },
        { "section without onGrid", Record::section, "onGrid", std::nullopt, "sections[0]: the field 'onGrid' is missing." },
        { "section colour not UTF-8", Record::section, "colour", bad_text, "sections[0].colour: the text is not valid UTF-8." },
        // Evidence: kinds and decoding.
        { "evidence without meterSet", Record::evidence, "meterSet", std::nullopt, "evidence: the field 'meterSet' is missing." },
        { "onset without low", Record::evidence, "onset.low", std::nullopt, "evidence.onset: the field 'low' is missing." },
        { "beat not a binary text", Record::evidence, "beat", R"("%%%%")",
          "evidence.beat: not a gzip-compressed, base64-encoded array (" + decoding_reason ("%%%%") + ")." },
        { "beat base64 but not gzip", Record::evidence, "beat", R"("AAAA")",
          "evidence.beat: not a gzip-compressed, base64-encoded array (" + decoding_reason ("AAAA") + ")." },
        { "downbeat a number", Record::evidence, "downbeat", "7", "evidence.downbeat: expected text, found a number." },
        { "full scale as text", Record::evidence, "onset.full.scale", R"("1")",
          "evidence.onset.full.scale: expected a number, found text." },
        { "meterSet with a fraction", Record::evidence, "meterSet", "[2, 2.5]",
          "evidence.meterSet: every entry must be a whole number, found a number." },
        { "onset a list", Record::evidence, "onset", "[]", "evidence.onset: expected an object, found a list." },
        { "novelty null", Record::evidence, "novelty", "null", "evidence.novelty: expected an object, found null." },
        { "novelty without v", Record::evidence, "novelty.v", std::nullopt, "evidence.novelty: the field 'v' is missing." },
        // Evidence: what the decoder divides by and indexes with.
        { "frame rate 0 with frames", Record::evidence, "fps", "0", "evidence.fps: expected a frame rate above 0, found 0.0." },
        { "frame rate negative", Record::evidence, "fps", "-50", "evidence.fps: expected a frame rate above 0, found -50.0." },
        { "frame count below 0", Record::evidence, "nFrames", "-1",
          "evidence.nFrames: expected a frame count from 0, found -1." },
        { "beat shorter than the frames", Record::evidence, "nFrames", "3",
          "evidence.beat: expected 3 bytes, one for each frame, found 2." },
        { "beat longer than one frame", Record::evidence, "nFrames", "1",
          "evidence.beat: expected 1 byte, one for each frame, found more." },
        { "downbeat longer than the frames", Record::evidence, "downbeat", three_bytes,
          "evidence.downbeat: expected 2 bytes, one for each frame, found more." },
        // The song the base records come from lasts a second: 50 frames at 50 a second and 345
        // onset values at a hop of 64 at 22050 Hz, each with 4 to spare.
        { "as many frames as a second holds", Record::evidence, "nFrames", "54",
          "evidence.beat: expected 54 bytes, one for each frame, found 2." },
        { "more frames than a second holds", Record::evidence, "nFrames", "55",
          "evidence.nFrames: expected at most 54 frames for a song of 1.0 seconds (50.0 frames a second), found 55." },
        { "more onset values than a second holds", Record::evidence, "onset.n", "350",
          "evidence.onset.n: expected at most 349 values for a song of 1.0 seconds (a hop of 64 at 22050 Hz), found 350." },
        { "hop 0", Record::evidence, "onset.hop", "0", "evidence.onset.hop: expected a hop above 0, found 0." },
        { "sample rate negative", Record::evidence, "onset.sampleRate", "-22050",
          "evidence.onset.sampleRate: expected a sample rate above 0, found -22050." },
        { "value count below 0", Record::evidence, "onset.n", "-3",
          "evidence.onset.n: expected a value count from 0, found -3." },
        { "full envelope too short", Record::evidence, "onset.full.data", two_bytes,
          "evidence.onset.full.data: expected 3 bytes, one for each value, found 2." },
        { "envelopes longer than n", Record::evidence, "onset.n", "2",
          "evidence.onset.full.data: expected 2 bytes, one for each value, found more." },
        { "low envelope too short", Record::evidence, "onset.low.data", two_bytes,
          "evidence.onset.low.data: expected 3 bytes, one for each value, found 2." },
        { "novelty values without times", Record::evidence, "novelty.v", two_bytes,
          "evidence.novelty.v: expected 0 bytes, one for each time, found more." },
        { "novelty values of 256 MiB", Record::evidence, "novelty.v", huge_field,
          "evidence.novelty.v: expected 0 bytes, one for each time, found more." },
        // Rates beyond twice what the analysis makes (50 frames a second, a hop of 64 at
        // 22050 Hz) would let a short song hold any number of frames.
        { "frame rate of 2e7", Record::evidence, "fps", "2e7",
          "evidence.fps: expected a frame rate of at most 100.0 frames a second, found 20000000.0." },
        { "frame rate just past 100", Record::evidence, "fps", "100.5",
          "evidence.fps: expected a frame rate of at most 100.0 frames a second, found 100.5." },
        { "sample rate of 2e9", Record::evidence, "onset.sampleRate", "2000000000",
          "evidence.onset.sampleRate: expected a sample rate of at most 192000 Hz, found 2000000000." },
        { "sample rate just past 192 kHz", Record::evidence, "onset.sampleRate", "192001",
          "evidence.onset.sampleRate: expected a sample rate of at most 192000 Hz, found 192001." },
        { "hop of 1", Record::evidence, "onset.hop", "1",
          "evidence.onset.hop: expected a hop of at least 32 samples at 22050 Hz, found 1." },
        { "hop of 31", Record::evidence, "onset.hop", "31",
          "evidence.onset.hop: expected a hop of at least 32 samples at 22050 Hz, found 31." },
        // Lanes.
        { "lanes without runs", Record::lanes, "runs", std::nullopt, "lanes: the field 'runs' is missing." },
        { "lanes without paramsId", Record::lanes, "paramsId", std::nullopt, "lanes: the field 'paramsId' is missing." },
        { "lanes params null", Record::lanes, "params", "null", "lanes.params: expected an object, found null." },
        { "lanes hits a list", Record::lanes, "hits", "[]", "lanes.hits: expected an object, found a list." },
        { "lane strength holding text", Record::lanes, "hits.kick.strength", R"(["x"])",
          "lanes.hits.kick.strength: every entry must be a number, found text." },
        { "lane without salience", Record::lanes, "hits.kick.salience", std::nullopt,
          "lanes.hits.kick: the field 'salience' is missing." },
        { "run count with a fraction", Record::lanes, "runs", R"([{"lane": "kick", "t0": 1, "t1": 2, "count": 2.5, "salience": 0}])",
          "lanes.runs[0].count: expected a whole number, found a number." },
        { "run lane not UTF-8", Record::lanes, "runs", R"([{"lane": "\ud83d", "t0": 1, "t1": 2, "count": 2, "salience": 0}])",
          "lanes.runs[0].lane: the text is not valid UTF-8." },
        { "lane name not UTF-8", Record::lanes, "hits", R"({"\ud83d": {"t": [], "strength": [], "salience": []}})",
          "lanes.hits: a member name is not valid UTF-8." },
        { "lanes params holding a text not UTF-8", Record::lanes, "params", R"({"k": "\ud83d"})",
          "lanes.params.k: the text is not valid UTF-8." },
        // Structure and vocals.
        { "structure version 0", Record::structure, "version", "0",
          "structure.version: expected a whole number from 1, found 0." },
        { "structure version text", Record::structure, "version", R"("1")",
          "structure.version: expected a whole number, found text." },
        { "structure energy a number", Record::structure, "energy", "3",
          "structure.energy: expected an object, found a number." },
        { "structure energy times with text", Record::structure, "energy.t", R"([0, "1"])",
          "structure.energy.t: every entry must be a number, found text." },
        { "detected section without cluster", Record::structure, "sections",
          R"([{"t": 0.0, "name": "Intro", "colour": null, "energy": 0.5}])",
          "structure.sections[0]: the field 'cluster' is missing." },
        { "detected section name not UTF-8", Record::structure, "sections",
          R"([{"t": 0.0, "name": "\ud83d", "colour": null, "cluster": "A", "energy": 0.5}])",
          "structure.sections[0].name: the text is not valid UTF-8." },
        { "vocals version negative", Record::vocals, "version", "-2", "vocals.version: expected a whole number from 1, found -2." },
        { "vocals rules null", Record::vocals, "rules", "null", "vocals.rules: expected text, found null." },
        { "vocals model not UTF-8", Record::vocals, "model", bad_text, "vocals.model: the text is not valid UTF-8." },
        { "vocal passage without t1", Record::vocals, "passages", R"([{"t0": 1.0}])",
          "vocals.passages[0]: the field 't1' is missing." },
        { "vocal part sung as text", Record::vocals, "parts", R"([{"t": 0.0, "sung": "half"}])",
          "vocals.parts[0].sung: expected a number, found text." },
        { "energy with more values than times", Record::structure, "energy.v", two_bytes,
          "structure.energy.v: expected 1 byte, one for each time, found more." },
        { "energy values of 256 MiB", Record::structure, "energy.v", huge_field,
          "structure.energy.v: expected 1 byte, one for each time, found more." },
        { "singing values of 256 MiB", Record::vocals, "singing.v", huge_field,
          "vocals.singing.v: expected 1 byte, one for each time, found more." },
        { "singing with fewer values than times", Record::vocals, "singing.t", "[0.5, 1.0]",
          "vocals.singing.v: expected as many values as times (2), found 1." },
        { "singing curve v a list", Record::vocals, "singing.v", "[]", "vocals.singing.v: expected text, found a list." },
        { "vocals without sure", Record::vocals, "sure", std::nullopt, "vocals: the field 'sure' is missing." },
    };
    // Each row starts from a base object of its own, so no change carries over to the next, and
    // the name printed with a failure tells which row it was.
    for (const auto& c : cases)
    {
        // The conversion is written out because the value is kept as a string and passed on as a
        // view. The view points into the row, which outlives the call. An empty optional is passed
        // on as empty and removes the member.
        const auto value = beatmap_test::with_member (beatmap_test::base_object (c.record), c.member,
                                                      c.value ? std::optional<std::string_view> (*c.value) : std::nullopt);
        // refusal_of gives "(no refusal)" when nothing is thrown, so a value that is wrongly
        // accepted shows up as a mismatch with the expected sentence.
        EXPECT_EQ (document_test::refusal_of ([&] { (void) beatmap_test::read_and_write (c.record, value); }), c.expected)
            << c.name;
    }
}

// Here the record itself is of the wrong kind, so the path ends at the record's own name with no
// member after it. The check must come before any member is looked up; otherwise the sentence
// would speak of a missing field.
TEST (RecordReaders, NotAnObject)
{
    EXPECT_EQ (document_test::refusal_of ([] { (void) beatmap_test::read_and_write (Record::cue, velmora::Json (5)); }),
               "cues[0]: expected an object, found a number.");
    EXPECT_EQ (document_test::refusal_of ([] { (void) beatmap_test::read_and_write (Record::lanes, velmora::Json::list()); }),
               "lanes: expected an object, found a list.");
    // A Json made without arguments is null, and the sentence calls it that.
    EXPECT_EQ (document_test::refusal_of ([] { (void) beatmap_test::read_and_write (Record::evidence, velmora::Json()); }),
               "evidence: expected an object, found null.");
}

TEST (RecordReaders, TheFirstBinaryFieldOfTheWrongLengthIsRefusedBeforeTheNextIsDecoded)
{
    // Each later field does not even decode, so only a check made as each field is decoded
    // names the first one; a document of seven such fields once took 1 GB before its refusal.
    const std::string not_binary = R"("%%%%")";
    // Like Case, but with several changes to one object, because these rows need two faults at
    // once to show which of them is reported.
    struct Chain
    {
        const char* name;
        Record record;
        // Applied in the order given, each to the result of the one before.
        std::vector<std::pair<const char*, std::string>> changes;
        std::string expected;
    };
    // In the first row nFrames 3 makes the two-byte beat too short, while downbeat holds text that
    // cannot be decoded. If all fields were decoded before their lengths were checked, the refusal
    // would name downbeat and speak of gzip and base64. Each row begins at the field where the one
    // before ended, so together they fix the order beat, downbeat, full envelope, low envelope,
    // novelty. Moving a field in the reader changes which sentence comes first.
    const Chain chains[] = {
        { "beat, then downbeat", Record::evidence, { { "nFrames", "3" }, { "downbeat", not_binary } },
          "evidence.beat: expected 3 bytes, one for each frame, found 2." },
        { "downbeat, then the onset", Record::evidence, { { "downbeat", three_bytes }, { "onset.full.data", not_binary } },
          "evidence.downbeat: expected 2 bytes, one for each frame, found more." },
        { "full envelope, then the low one", Record::evidence,
          { { "onset.full.data", two_bytes }, { "onset.low.data", not_binary } },
          "evidence.onset.full.data: expected 3 bytes, one for each value, found 2." },
        { "low envelope, then novelty", Record::evidence, { { "onset.low.data", two_bytes }, { "novelty.v", not_binary } },
          "evidence.onset.low.data: expected 3 bytes, one for each value, found 2." },
    };
    for (const auto& c : chains)
    {
        // Taken afresh for each chain, since the loop below replaces value with every change.
        auto value = beatmap_test::base_object (c.record);
        for (const auto& [member, text] : c.changes)
            value = beatmap_test::with_member (value, member, std::string_view (text));
        // Only the first fault may be named. A sentence about the later field would mean that it
        // was decoded before the length of the earlier one was checked.
        EXPECT_EQ (document_test::refusal_of ([&] { (void) beatmap_test::read_and_write (c.record, value); }), c.expected)
            << c.name;
    }
}

} // namespace
