// A long song's apply record read back through the bridge, whichever length REAPER answers for
// an extended-state value: the next apply must still know its own tempo map and markers.

#include "app/reaper/ReaperProjectOf.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/apply_record.h"
#include "tests/app/reaper/connected_bridge.h"
#include "tests/support/long_song_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vm_app
{
namespace
{

struct Scene : test::ConnectedBridge
{
    explicit Scene (bool wholeLength)
    {
        reaper.extStateAnswersWholeLength = wholeLength;
        connect();
    }

    [[nodiscard]] const std::string& stored (const std::string& key) { return reaper.current().state.extState["Velmora"][key]; }
};

const char* wayName (bool wholeLength)
{
    return wholeLength ? "REAPER answers the whole length" : "REAPER answers the length copied";
}

TEST (LongApplyRecord, AThreeHourSongsTempoMapIsKnownAsItsOwnAtTheNextApply)
{
    auto map = velmora::test::three_hour_map_with_meter_changes();
    map.doc.docId = "long-song";
    for (const bool whole : {true, false})
    {
        Scene scene (whole);
        const auto first = velmora::reaper::apply_map (scene.project(), map, {}, {});
        ASSERT_TRUE (first.applied) << wayName (whole) << ": " << first.message;
        ASSERT_GT (scene.stored ("tempo_map:long-song").size(), 150000u) << "the value must be longer than the first buffer";

        const auto again = velmora::reaper::apply_map (scene.project(), map, {}, {});
        EXPECT_TRUE (again.applied) << wayName (whole) << ": " << again.question << again.message;
        EXPECT_FALSE (again.needsConsent) << wayName (whole) << ": " << again.question;
        EXPECT_EQ (scene.stored ("tempo_map:long-song"), scene.stored ("tempo_map_before:long-song")) << wayName (whole);
    }
}

TEST (LongApplyRecord, AnHourWith1800MarkersLeavesNoneOfTheEarlierApplyBehind)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (1800), 0.5, 0.5);
    map.doc.docId = "many-markers";
    for (std::int64_t i = 0; i < 1800; ++i)
        map.cues.push_back (velmora::test::cue (i + 1, 1.0 + 2.0 * static_cast<double> (i), "cue " + std::to_string (i + 1)));
    for (const bool whole : {true, false})
    {
        Scene scene (whole);
        const auto first = velmora::reaper::apply_map (scene.project(), map, {}, {});
        ASSERT_TRUE (first.applied) << wayName (whole) << ": " << first.message;
        ASSERT_EQ (first.markerCount, 1800u) << wayName (whole);
        ASSERT_GT (scene.stored ("markers:many-markers").size(), 65536u) << "the value must be longer than the first buffer";

        const auto again = velmora::reaper::apply_map (scene.project(), map, {}, {});
        ASSERT_TRUE (again.applied) << wayName (whole) << ": " << again.message;
        EXPECT_EQ (again.removedCount, 1800u) << wayName (whole);
        EXPECT_EQ (scene.reaper.current().state.markers.size(), 1800u) << wayName (whole);
    }
}

TEST (LongApplyRecord, ARealRecordWithItsHistoryFullIsReadWholeWithRoomToSpare)
{
    // The bridge's cap on a value is sized from this record; a value cut at the cap would lose
    // the markers of earlier applies. One apply makes the values; eight more would fill each
    // history with eight of the same length, which is put there at once (the applies of
    // thousands of markers take seconds each in the stand-in).
    const auto map = velmora::test::three_hour_map_with_markers();
    Scene scene (true);
    const auto result = velmora::reaper::apply_map (scene.project(), map, {}, {});
    ASSERT_TRUE (result.applied) << result.message;
    ASSERT_EQ (result.markerCount + result.regionCount, 3090u);
    for (const char* name : {"markers", "tempo_map"})
    {
        const auto current = scene.stored (std::string (name) + ":long-song");
        std::string history = current;
        for (int i = 1; i < 8; ++i)
            history += "|" + current;
        scene.reaper.current().state.extState["Velmora"][std::string (name) + "_before:long-song"] = history;
    }
    std::size_t longest = 0;
    for (const auto& [key, value] : scene.reaper.current().state.extState["Velmora"])
    {
        EXPECT_EQ (scene.project().ext_state (key), value) << key;
        longest = std::max (longest, value.size());
    }
    EXPECT_LT (longest * 4, static_cast<std::size_t> (ReaperBridge::ProjectOf::extStateLimit))
        << "the longest value, " << longest << " bytes, leaves the cap too little room";
}

TEST (LongApplyRecord, AValueOfSeparatorsAtTheCapLeavesTheApplyItsOwnRecord)
{
    // A shared project may hold anything under the record's keys: here as many one-character
    // pieces, or empty ones, as the bridge reads, before or after the real ones.
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (8), 0.5, 0.5);
    map.doc.docId = "song";
    map.cues = {velmora::test::cue (1, 1.0, "one"), velmora::test::cue (2, 3.0, "two")};
    constexpr auto cap = static_cast<std::size_t> (ReaperBridge::ProjectOf::extStateLimit);
    const auto filled = [] (std::string_view unit) {
        std::string text;
        text.reserve (cap + unit.size());
        while (text.size() < cap)
            text += unit;
        return text;
    };
    struct Case
    {
        const char* key;
        const char* unit;
        bool afterTheOwnValue;
        std::vector<std::string> songs;
    };
    const Case cases[] = {{"markers:song", ";", true, {"song"}},     {"markers:song", "a;", true, {"song"}},
                          {"markers", ";", false, {"song"}},         {"markers", "a;", false, {"song"}},
                          {"markers_before:song", "a;", false, {"song"}},
                          {"songs", ";", false, {"song"}},           {"songs", "a;", false, {"song", "a"}}};
    for (const auto& c : cases)
    {
        const auto name = std::string (c.key) + " of \"" + c.unit + "\"";
        Scene scene (true);
        const auto first = velmora::reaper::apply_map (scene.project(), map, {}, {});
        ASSERT_TRUE (first.applied) << name << ": " << first.message;
        scene.project().add_marker (false, 5.0, 5.0, "the user's own", 0);
        auto& value = scene.reaper.current().state.extState["Velmora"][c.key];
        value = c.afterTheOwnValue ? value + ";" + filled (c.unit) : filled (c.unit);

        const auto again = velmora::reaper::apply_map (scene.project(), map, {}, {});
        ASSERT_TRUE (again.applied) << name << ": " << again.question << again.message;
        EXPECT_EQ (again.removedCount, 2u) << name;
        const auto& markers = scene.reaper.current().state.markers;
        EXPECT_EQ (markers.size(), 3u) << name;
        EXPECT_EQ (std::count_if (markers.begin(), markers.end(), [] (const auto& m) { return m.name == "the user's own"; }), 1)
            << name;
        EXPECT_EQ (velmora::reaper::stored_songs (scene.project()), c.songs) << name;
    }
}

} // namespace
} // namespace vm_app
