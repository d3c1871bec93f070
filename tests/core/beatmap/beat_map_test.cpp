// The map record: a fresh map's state and document, copies that share the large parts, and
// the raising of the id counters.

#include "core/beatmap/beat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Keeps the object's own order and any repeated key, so the tests can check where a member is
// written and that none is written twice.
std::vector<std::string> keys_of (const velmora::Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.as_object())
        keys.push_back (key);
    return keys;
}

TEST (BeatMap, FreshMapAndItsDocument)
{
    const velmora::BeatMap map;
    EXPECT_EQ (map.schemaVersion, 3);
    for (const auto counter : { map.nextIds.beats, map.nextIds.bars, map.nextIds.sections, map.nextIds.cues,
                                map.nextIds.constraints })
        EXPECT_EQ (counter, 1);
    // Version 0 is the reason the key list below has neither "structure" nor "vocals".
    EXPECT_EQ (map.structure->version, 0);
    EXPECT_EQ (map.vocals->version, 0);
    EXPECT_EQ (map.evidence->dominantMeter, 4);
    EXPECT_FALSE (map.lanes->paramsId.has_value());

    const auto document = map.to_json();
    // The whole list is compared in order, so a member added, dropped or moved in to_json fails
    // here.
    EXPECT_EQ (keys_of (document),
               (std::vector<std::string> { "schema", "schemaVersion", "doc", "nextIds", "source", "engine", "tempo",
                                           "sections", "cues", "bars", "beats", "constraints", "lanes", "evidence" }));
    EXPECT_EQ (*document.find ("schema"), velmora::Json ("velmora.beatmap"));
    EXPECT_EQ (*document.find ("schemaVersion"), velmora::Json (3));
    // This compares the dumped text, so member order and the spaces after colons and commas count
    // as well.
    EXPECT_EQ (document.find ("doc")->dump(), R"({"docId": "", "revisionId": "", "modified": "", "appVersion": ""})");
    EXPECT_EQ (document.find ("nextIds")->dump(), R"({"beats": 1, "bars": 1, "sections": 1, "cues": 1, "constraints": 1})");
    // Empty collections are still written, as empty lists, and not left out of the document.
    for (const char* list : { "sections", "cues", "bars", "beats", "constraints" })
        EXPECT_EQ (*document.find (list), velmora::Json::list()) << list;
    EXPECT_EQ (*document.find ("lanes"), velmora::Json::object());
    EXPECT_EQ (keys_of (*document.find ("evidence")),
               (std::vector<std::string> { "fps", "nFrames", "logitRange", "beat", "downbeat", "onset", "novelty",
                                           "dominantMeter", "meterSet" }));
}

TEST (BeatMap, StructureAndVocalsAreWrittenFromVersionOne)
{
    struct Case
    {
        const char* name;
        std::int64_t version;
        bool written;
    };
    // The threshold lies at 1: version 0, which a fresh map has, and negative versions leave the
    // member out. Both parts get the same version, so one expected flag serves for both.
    const Case cases[] = { { "version 1", 1, true }, { "version 2", 2, true }, { "version 0", 0, false },
                           { "negative", -1, false } };
    for (const auto& c : cases)
    {
        velmora::BeatMap map;
        velmora::Structure structure;
        structure.version = c.version;
        map.structure = std::make_shared<const velmora::Structure> (structure);
        velmora::Vocals vocals;
        vocals.version = c.version;
        map.vocals = std::make_shared<const velmora::Vocals> (vocals);
        const auto document = map.to_json();
        EXPECT_EQ (document.find ("structure") != nullptr, c.written) << c.name;
        EXPECT_EQ (document.find ("vocals") != nullptr, c.written) << c.name;
    }
}

TEST (BeatMap, KeptMembersComeLastAndNeverReplaceTheMapsOwn)
{
    velmora::BeatMap map;
    velmora::Structure structure;
    structure.version = 1;
    map.structure = std::make_shared<const velmora::Structure> (structure);
    map.extras.emplace_back ("comment", velmora::Json ("kept"));
    // Clashes with a member the map writes itself, so this extra must not reach the document.
    map.extras.emplace_back ("tempo", velmora::Json (5));
    const auto document = map.to_json();
    const auto keys = keys_of (document);
    // Ends the test when there are too few keys, because size() - 2 is unsigned and would wrap to
    // a huge index.
    ASSERT_GE (keys.size(), 2u);
    // With vocals still at version 0, structure is the last of the map's own members. Finding it
    // directly before "comment" shows that the extras follow it.
    EXPECT_EQ (keys[keys.size() - 2], "structure");
    EXPECT_EQ (keys.back(), "comment");
    EXPECT_EQ (std::count (keys.begin(), keys.end(), "tempo"), 1);
    EXPECT_EQ (*document.find ("tempo"), map.tempo->to_json());
}

TEST (BeatMap, CopiesShareTheLargeParts)
{
    velmora::BeatMap original;
    original.beats = std::make_shared<const std::vector<velmora::Beat>> (2);
    original.cues.resize (1);

    velmora::BeatMap copy = original;
    // Compares pointers, not contents: a copy that cloned its beats into a new vector would fail
    // even with equal elements.
    EXPECT_EQ (copy.beats, original.beats);
    EXPECT_EQ (copy.bars, original.bars);
    EXPECT_EQ (copy.tempo, original.tempo);
    EXPECT_EQ (copy.evidence, original.evidence);
    EXPECT_EQ (copy.lanes, original.lanes);
    EXPECT_EQ (copy.engine, original.engine);
    EXPECT_EQ (copy.structure, original.structure);
    EXPECT_EQ (copy.vocals, original.vocals);

    // The shared vector is const, so a change is made on a clone that then replaces the pointer.
    // The copy ends with three beats while the original keeps its two.
    auto beats = std::make_shared<std::vector<velmora::Beat>> (*copy.beats);
    beats->push_back ({});
    copy.beats = beats;
    copy.cues[0].name = "changed";
    EXPECT_EQ (original.beats->size(), 2u);
    EXPECT_EQ (original.cues[0].name, "");
    EXPECT_NE (copy.beats, original.beats);
    EXPECT_EQ (copy.bars, original.bars);
}

TEST (BeatMap, RaiseNextIds)
{
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> ids;
        std::int64_t counter;
        std::int64_t raised;
    };
    // The expected counter is the larger of the old counter and the highest id plus one: ids 3, 9
    // and 4 raise 5 to 10 but leave 12 alone. The largest 64-bit value has no successor, so it is
    // skipped and the counter stays at 1, while one below it still raises the counter to that
    // largest value.
    const Case cases[] = {
        { "above the counter", { 3, 9, 4 }, 5, 10 },
        { "all below the counter", { 3, 9, 4 }, 12, 12 },
        { "the largest id is passed over", { largest }, 1, 1 },
        { "one below the largest", { largest - 1 }, 1, largest },
        { "zero and negative ids", { 0, -5 }, 1, 1 },
        { "no elements", {}, 1, 1 },
        { "equal to the counter", { 7 }, 7, 8 },
    };
    for (const auto& c : cases)
    {
        velmora::BeatMap map;
        // Beats and bars sit behind pointers to const, so they are filled as local vectors first
        // and wrapped afterwards; the other three lists are filled inside the map.
        std::vector<velmora::Beat> beats (c.ids.size());
        std::vector<velmora::Bar> bars (c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i)
        {
            beats[i].id = c.ids[i];
            bars[i].id = c.ids[i];
        }
        map.beats = std::make_shared<const std::vector<velmora::Beat>> (beats);
        map.bars = std::make_shared<const std::vector<velmora::Bar>> (bars);
        map.sections.resize (c.ids.size());
        map.cues.resize (c.ids.size());
        map.constraints.resize (c.ids.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i)
        {
            map.sections[i].id = c.ids[i];
            map.cues[i].id = c.ids[i];
            map.constraints[i].id = c.ids[i];
        }
        map.nextIds = { c.counter, c.counter, c.counter, c.counter, c.counter, {} };
        map.raise_next_ids();
        for (const auto counter : { map.nextIds.beats, map.nextIds.bars, map.nextIds.sections, map.nextIds.cues,
                                    map.nextIds.constraints })
            EXPECT_EQ (counter, c.raised) << c.name;
    }

    // Each kind by its own elements only.
    velmora::BeatMap map;
    // The table gives the five kinds the same ids, which would hide a counter raised from the
    // wrong list. Here a lone cue with id 4 moves the cue counter to 5, and the beat and section
    // counters must stay at 1.
    map.cues.resize (1);
    map.cues[0].id = 4;
    map.raise_next_ids();
    EXPECT_EQ (map.nextIds.cues, 5);
    EXPECT_EQ (map.nextIds.beats, 1);
    EXPECT_EQ (map.nextIds.sections, 1);
}

} // namespace
