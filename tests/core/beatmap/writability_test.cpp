// The writers refuse a record whose document would not give it back: an unlisted source, a
// text that is not UTF-8, lane data that would be dropped, evidence the reader would refuse.

#include "record_json.h"

#include "tests/core/document/refusal_text.h"

#include "core/beatmap/cue.h"
#include "core/beatmap/evidence.h"
#include "core/beatmap/lanes.h"
#include "core/beatmap/section.h"
#include "core/beatmap/structure.h"
#include "core/beatmap/vocals.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

namespace
{

// The ending shared by every refusal in the table. Rows that should pass expect the text "(no
// refusal)" without it.
const std::string unwritable = ", so the beat map cannot be written.";

// Leaves src at its default, which the unchanged row shows to be an accepted source.
velmora::Cue valid_cue()
{
    velmora::Cue cue;
    cue.id = 1;
    cue.name = "A";
    cue.kind = "marker";
    return cue;
}

// Sets src because a section has no usable default for it: the row that clears it is refused.
velmora::Section valid_section()
{
    velmora::Section section;
    section.id = 1;
    section.name = "Intro";
    section.src = "user";
    return section;
}

// paramsId has to be present as soon as the lanes hold hits, runs or parameters. Rows that test
// for its absence either reset it here or start from empty lanes.
velmora::Lanes valid_lanes()
{
    velmora::Lanes lanes;
    lanes.paramsId = "hits-1";
    lanes.hits.resize (1);
    lanes.hits[0].name = "kick";
    lanes.hits[0].t = { 1.0 };
    lanes.hits[0].strength = { 1.0 };
    lanes.hits[0].salience = { 1.0 };
    return lanes;
}

// The counts have to match the data: nFrames is 2 with two bytes in beat and in downbeat, and
// onset.n is 1 with one byte in each envelope. A row that alters one side alone is refused for the
// mismatch.
velmora::Evidence valid_evidence()
{
    velmora::Evidence evidence;
    // For the one second that checking passes, this rate gives 50 frames, and the check accepts up
    // to 54.
    evidence.fps = 50.0;
    evidence.nFrames = 2;
    evidence.beat = beatmap_test::binary_field ({ 1, 2 });
    evidence.downbeat = beatmap_test::binary_field ({ 1, 2 });
    // With the sample rate below, this hop gives 22050 / 64, about 344.5 values in a second, and
    // the check accepts up to 349.
    evidence.onset.hop = 64;
    evidence.onset.sampleRate = 22050;
    evidence.onset.n = 1;
    evidence.onset.full.data = beatmap_test::binary_field ({ 1 });
    evidence.onset.low.data = beatmap_test::binary_field ({ 1 });
    return evidence;
}

// A row is judged by its refusal text alone, so records of different types can share one table.
struct Case
{
    const char* name;
    std::function<void()> check;
    std::string expected;
};

// Applies the change at once to its own copy of the record and returns a function that only runs
// the check. Each row thus starts from an unaltered valid record, and no row sees the changes of
// another.
template <typename Record, typename Change>
std::function<void()> checking (Record record, const char* path, Change change)
{
    change (record);
    // The closure holds the changed record by value, so it can run after this call has returned.
    // It copies only the pointer of path, which has to outlive it; the rows pass literals.
    return [record, path] {
        // The evidence is judged against its song's length too; a second is more than these hold.
        if constexpr (std::is_same_v<Record, velmora::Evidence>)
            velmora::check_writable (record, path, 1.0);
        else
            velmora::check_writable (record, path);
    };
}

// Each refused row breaks one rule of an otherwise accepted record, so the message shows which
// rule was applied. The path in it leads from the record to the exact member, with list indexes,
// as in lanes.runs[0].lane.
TEST (RecordWriters, RefuseWhatTheirReadersWouldNotGiveBack)
{
    // Row lambdas capture this by reference, which holds because checking calls them while the
    // table is being built.
    const std::string bad = beatmap_test::lone_surrogate();
    const Case cases[] = {
        { "valid cue", checking (valid_cue(), "cues[0]", [] (auto&) {}), "(no refusal)" },
        { "cue source in capitals", checking (valid_cue(), "cues[0]", [] (auto& c) { c.src = "User"; }),
          R"(cues[0].src: "User" is not one of user, hits, bars, sections, similar, suggested)" + unwritable },
        { "cue source not UTF-8", checking (valid_cue(), "cues[0]", [] (auto& c) { c.src = "\xE9"; }),
          "cues[0].src: a text that is not UTF-8 is not one of user, hits, bars, sections, similar, suggested" + unwritable },
        { "cue name not UTF-8", checking (valid_cue(), "cues[0]", [&] (auto& c) { c.name = bad; }),
          "cues[0].name: the text is not valid UTF-8" + unwritable },
        { "cue note not UTF-8", checking (valid_cue(), "cues[0]", [&] (auto& c) { c.data = velmora::Json::object(); c.data.set ("note", bad); }),
          "cues[0].data.note: the text is not valid UTF-8" + unwritable },
        { "cue lane not UTF-8", checking (valid_cue(), "cues[0]", [&] (auto& c) { c.lane = bad; }),
          "cues[0].lane: the text is not valid UTF-8" + unwritable },
        { "cue kept score standing in for an absent one",
          checking (valid_cue(), "cues[0]", [] (auto& c) { c.extras.emplace_back ("score", velmora::Json (0.5)); }),
          "cues[0].score: the member is absent but a kept member of that name would be read in its place" + unwritable },
        { "cue kept score beside its own", checking (valid_cue(), "cues[0]", [] (auto& c) {
              // The cue has a score of its own, so the kept 0.7 is not standing in for an absent
              // member. The row above keeps a score without setting one and is refused.
              c.score = 0.5;
              c.extras.emplace_back ("score", velmora::Json (0.7));
          }),
          "(no refusal)" },
        { "cue position with a kept member not UTF-8", checking (valid_cue(), "cues[0]", [&] (auto& c) {
              // The position is optional and must be created before it can keep a member. The
              // check goes down into it, and its path grows to cues[0].pos.x.
              c.pos = velmora::GridPosition {};
              c.pos->extras.emplace_back ("x", velmora::Json (bad));
          }),
          "cues[0].pos.x: the text is not valid UTF-8" + unwritable },
        { "section without a source", checking (valid_section(), "sections[0]", [] (auto& s) { s.src.clear(); }),
          R"(sections[0].src: "" is not one of engine, user)" + unwritable },
        { "section name not UTF-8", checking (valid_section(), "sections[0]", [&] (auto& s) { s.name = bad; }),
          "sections[0].name: the text is not valid UTF-8" + unwritable },
        { "valid lanes", checking (valid_lanes(), "lanes", [] (auto&) {}), "(no refusal)" },
        { "default lanes", checking (velmora::Lanes {}, "lanes", [] (auto&) {}), "(no refusal)" },
        { "hits without paramsId", checking (valid_lanes(), "lanes", [] (auto& l) { l.paramsId.reset(); }),
          "lanes.paramsId: the member is absent while the lanes hold hits" + unwritable },
        { "runs without paramsId", checking (velmora::Lanes {}, "lanes", [] (auto& l) { l.runs.resize (1); }),
          "lanes.paramsId: the member is absent while the lanes hold runs" + unwritable },
        { "parameters without paramsId",
          checking (velmora::Lanes {}, "lanes", [] (auto& l) { l.params.set ("k", velmora::Json (1)); }),
          "lanes.paramsId: the member is absent while the lanes hold parameters" + unwritable },
        { "kept hits without paramsId",
          checking (velmora::Lanes {}, "lanes", [] (auto& l) { l.extras.emplace_back ("hits", velmora::Json::object()); }),
          "lanes.hits: the member is absent but a kept member of that name would be read in its place" + unwritable },
        { "two lanes of one name", checking (valid_lanes(), "lanes", [] (auto& l) { l.hits.push_back (l.hits[0]); }),
          "lanes.hits.kick: two lanes have this name and only one would be read back" + unwritable },
        { "lane name not UTF-8", checking (valid_lanes(), "lanes", [&] (auto& l) { l.hits[0].name = bad; }),
          "lanes.hits: a lane name is not valid UTF-8" + unwritable },
        { "parameters not an object", checking (valid_lanes(), "lanes", [] (auto& l) { l.params = velmora::Json(); }),
          "lanes.params: the parameters are not an object" + unwritable },
        { "run lane not UTF-8", checking (valid_lanes(), "lanes", [&] (auto& l) {
              // paramsId is still set from the valid lanes, so adding a run is allowed and only
              // its lane text is refused.
              l.runs.resize (1);
              l.runs[0].lane = bad;
          }),
          "lanes.runs[0].lane: the text is not valid UTF-8" + unwritable },
        { "valid evidence", checking (valid_evidence(), "evidence", [] (auto&) {}), "(no refusal)" },
        { "default evidence", checking (velmora::Evidence {}, "evidence", [] (auto&) {}), "(no refusal)" },
        { "frame rate 0 with frames", checking (valid_evidence(), "evidence", [] (auto& e) { e.fps = 0.0; }),
          "evidence.fps: the frame rate is not above 0" + unwritable },
        { "beat shorter than the frames", checking (valid_evidence(), "evidence", [] (auto& e) { e.beat.bytes.pop_back(); }),
          "evidence.beat: it holds 1 byte for 2 frames" + unwritable },
        { "frame count below 0", checking (valid_evidence(), "evidence", [] (auto& e) { e.nFrames = -2; }),
          "evidence.nFrames: the frame count is below 0" + unwritable },
        { "more frames than the song of a second holds", checking (valid_evidence(), "evidence", [] (auto& e) {
              // Both byte lists grow along with the count, leaving the song length as the only
              // rule broken. 55 is the first count above the limit of 54.
              e.nFrames = 55;
              e.beat.bytes.assign (55, 1);
              e.downbeat.bytes.assign (55, 1);
          }),
          "evidence.nFrames: it counts 55 frames for a song of 1.0 seconds, which needs at most 54" + unwritable },
        { "more onset values than the song of a second holds", checking (valid_evidence(), "evidence", [] (auto& e) {
              // Both envelopes get 350 bytes to match n, so the refusal comes from the song length
              // and not from a mismatch. 350 is one above the limit.
              e.onset.n = 350;
              e.onset.full.data.bytes.assign (350, 1);
              e.onset.low.data.bytes.assign (350, 1);
          }),
          "evidence.onset.n: it counts 350 values for a song of 1.0 seconds, which needs at most 349" + unwritable },
        { "hop 0 with values", checking (valid_evidence(), "evidence", [] (auto& e) { e.onset.hop = 0; }),
          "evidence.onset.hop: the hop is not above 0" + unwritable },
        { "low envelope longer than n",
          checking (valid_evidence(), "evidence", [] (auto& e) { e.onset.low.data.bytes.push_back (0); }),
          "evidence.onset.low.data: it holds 2 bytes for 1 value" + unwritable },
        { "novelty kept member not UTF-8", checking (valid_evidence(), "evidence", [&] (auto& e) {
              // Members kept in a nested record are checked as well, even when that record holds
              // no values.
              e.novelty.extras.emplace_back ("x", velmora::Json (bad));
          }),
          "evidence.novelty.x: the text is not valid UTF-8" + unwritable },
        { "novelty with a value for no time", checking (valid_evidence(), "evidence", [] (auto& e) {
              // The novelty has no times, so a single value already breaks the rule that both
              // counts are equal.
              e.novelty.v = beatmap_test::binary_field ({ 7 });
          }),
          "evidence.novelty.v: its value count 1 differs from its time count 0" + unwritable },
        { "energy with fewer values than times", checking (velmora::Structure {}, "structure", [] (auto& s) {
              // Two times stand against one byte of values, and the message gives the value count
              // first: 1 against 2.
              s.version = 1;
              s.energy.t = { 0.0, 1.0 };
              s.energy.v = beatmap_test::binary_field ({ 7 });
          }),
          "structure.energy.v: its value count 1 differs from its time count 2" + unwritable },
        { "detected section cluster not UTF-8", checking (velmora::Structure {}, "structure", [&] (auto& s) {
              // The default structure has no sections, so one is added to carry the text.
              s.version = 1;
              s.sections.resize (1);
              s.sections[0].cluster = bad;
          }),
          "structure.sections[0].cluster: the text is not valid UTF-8" + unwritable },
        { "vocals rules not UTF-8", checking (velmora::Vocals {}, "vocals", [&] (auto& v) {
              v.version = 1;
              v.rules = bad;
          }),
          "vocals.rules: the text is not valid UTF-8" + unwritable },
    };
    // refusal_of gives "(no refusal)" when the check passes, so accepted and refused rows go
    // through the same comparison.
    for (const auto& c : cases)
        EXPECT_EQ (document_test::refusal_of (c.check), c.expected) << c.name;
}

} // namespace
