/*
 * Reads sample records that carry members their readers do not use, writes them out again and
 * compares the text, which checks both the values and the order of what was kept. In the table
 * test a Rewrite runs one reader and its to_json, while change_at puts the extra members into the
 * input and, in the writer's order, into the expected value. The remaining tests cover a field
 * that belongs to another kind of constraint, input keys in another order, and extras whose names
 * clash.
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

#include <functional>
#include <string>

namespace
{

using namespace beatmap_test;
using document_test::parse;
using velmora::Json;

// The sample with two members no reader asks for: "x" before its own keys and "y" after.
Json surrounded (const Json& sample)
{
    // "x" stands first so that the writer has to move it behind the record's own keys; a reader
    // that merely passed its input through would fail.
    Json::Object members { { "x", Json (1) } };
    for (const auto& member : sample.as_object())
        members.push_back (member);
    members.emplace_back ("y", parse (R"({"deep": [1.5, "z"]})"));
    return Json (std::move (members));
}

// What the writer gives back for it: its own keys, then the kept ones in their order.
Json kept_after (const Json& sample)
{
    // The expected text depends on set putting a new name after the members already there.
    Json written = sample;
    written.set ("x", Json (1));
    written.set ("y", parse (R"({"deep": [1.5, "z"]})"));
    return written;
}

// Sets the member at the place given by the keys (indices for lists) to f of what stood there.
void change_at (Json& value, std::initializer_list<std::string_view> steps, const std::function<Json (const Json&)>& f)
{
    // A step that begins with a digit is a list index and any other step is a key: "alt", "bars",
    // "0" leads to the first bar of the alternative. Without steps the pointer stays on the value
    // itself. Steps must not be empty and the place must exist in the sample, since the pointer is
    // followed at every step.
    Json* at = &value;
    for (const auto step : steps)
        at = step.front() >= '0' && step.front() <= '9' ? &at->as_list()[std::stoul (std::string (step))] : at->find (step);
    *at = f (*at);
}

using Rewrite = std::function<Json (Json)>;

// One round trip with the extra members put at one place, which may lie deep inside the record.
struct Case
{
    const char* name;
    Rewrite rewrite;
    const char* sample;
    std::initializer_list<std::string_view> place; // where the kept members stand; empty: the record itself
};

TEST (KeptMembers, ComeBackAfterTheRecordsOwnKeysAtEveryLevel)
{
    const Rewrite beat = [] (Json v) { return velmora::beat_from_json (std::move (v), "beats[0]").to_json(); };
    const Rewrite bar = [] (Json v) { return velmora::bar_from_json (std::move (v), "bars[0]").to_json(); };
    const Rewrite tempo = [] (Json v) { return velmora::tempo_from_json (std::move (v), "tempo").to_json(); };
    const Rewrite constraint = [] (Json v) { return velmora::constraint_from_json (std::move (v), "constraints[0]").to_json(); };
    const Rewrite doc = [] (Json v) { return velmora::doc_from_json (std::move (v), "doc").to_json(); };
    const Rewrite source = [] (Json v) { return velmora::source_from_json (std::move (v), "source").to_json(); };
    const Rewrite engine = [] (Json v) { return velmora::engine_from_json (std::move (v), "engine").to_json(); };
    const Rewrite position = [] (Json v) { return velmora::grid_position_from_json (std::move (v), "cues[0].pos").to_json(); };

    const Case cases[] = {
        { "beat", beat, beat_text, {} },
        { "bar", bar, bar_text, {} },
        { "bar alternative", bar, bar_text, { "alt" } },
        { "alternative bar", bar, bar_text, { "alt", "bars", "0" } },
        { "tempo", tempo, tempo_text, {} },
        { "tempo segment", tempo, tempo_text, { "segments", "1" } },
        { "pin", constraint, pin_beat_text, {} },
        { "force meter", constraint, force_meter_text, {} },
        { "tempo range", constraint, tempo_range_text, {} },
        { "lock", constraint, lock_text, {} },
        { "lock bar", constraint, lock_text, { "bars", "0" } },
        { "tempo fix", constraint, tempo_fix_text, {} },
        { "doc", doc, doc_text, {} },
        { "source", source, source_text, {} },
        { "engine", engine, engine_text, {} },
        { "position", position, position_text, {} },
    };
    for (const auto& c : cases)
    {
        // The sample is parsed twice because change_at works in place. Comparing dumps makes the
        // order of the members count as well as their values.
        Json input = parse (c.sample);
        Json expected = parse (c.sample);
        change_at (input, c.place, surrounded);
        change_at (expected, c.place, kept_after);
        EXPECT_EQ (c.rewrite (input).dump(), expected.dump()) << c.name;
    }
}

TEST (KeptMembers, AMemberOfAnotherKindIsKeptNotRead)
{
    // The constraint type has a t0, but a pin does not read it. The field therefore stays unset
    // and the pair goes to extras, from where it is written back unchanged.
    const auto pin = velmora::constraint_from_json (with (pin_beat_text, "t0", "3.0"), "constraints[0]");
    EXPECT_FALSE (pin.t0.has_value());
    ASSERT_EQ (pin.extras.size(), 1u);
    EXPECT_EQ (pin.extras[0].first, "t0");
    EXPECT_EQ (pin.to_json().dump(), with (pin_beat_text, "t0", "3.0").dump());
}

TEST (KeptMembers, SourceKeepsConvertedFromAfterItsOwnKeys)
{
    Json input = parse (source_text);
    // convertedFrom comes first in the input and must come last in the output.
    Json::Object reordered { { "convertedFrom", Json ("/music/song.mp3") } };
    for (auto it = input.as_object().rbegin(); it != input.as_object().rend(); ++it)
        reordered.push_back (*it); // own keys in reverse order: the writer's order must not depend on it
    const auto source = velmora::source_from_json (Json (reordered), "source");
    EXPECT_EQ (source.to_json().dump(), with (source_text, "convertedFrom", "\"/music/song.mp3\"").dump());
}

TEST (KeptMembers, TheRecordsOwnValueWinsOverAKeptPairOfItsName)
{
    auto beat = velmora::beat_from_json (parse (beat_text), "beats[0]");
    // "t" is the beat's own key, so the kept "old" is dropped. Of the two pairs named "z" the
    // first is written, with the value 1.
    beat.extras = { { "t", Json ("old") }, { "z", Json (1) }, { "z", Json (2) } };
    EXPECT_EQ (beat.to_json().dump(), with (beat_text, "z", "1").dump());

    auto tempo = velmora::tempo_from_json (parse (tempo_text), "tempo");
    // The same rule for a list: the empty one in extras must not replace the segments that were
    // read.
    tempo.extras = { { "segments", Json::list() } };
    EXPECT_EQ (tempo.to_json().dump(), parse (tempo_text).dump());
}

} // namespace
