// A long song's apply record read back through the bridge, whichever length REAPER answers for
// an extended-state value: the next apply must still know its own tempo map and markers.

#include "app/reaper/ReaperProjectOf.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/apply_record.h"
#include "core/reaper/grid_check.h"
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
    // As long as the bridge reads, with what the value held before: one byte less than the cap.
    const auto filled = [] (std::string_view unit, std::size_t room) {
        std::string text;
        text.reserve (room);
        while (text.size() + unit.size() < room)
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
        value = c.afterTheOwnValue ? value + ";" + filled (c.unit, cap - 1 - value.size() - 1) : filled (c.unit, cap);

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

/** A song of eight bars and two markers, applied once, with a marker of the user's own after it. */
struct AppliedScene : Scene
{
    velmora::BeatMap map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (8), 0.5, 0.5);

    explicit AppliedScene (bool wholeLength) : Scene (wholeLength)
    {
        map.doc.docId = "song";
        map.cues = {velmora::test::cue (1, 1.0, "one"), velmora::test::cue (2, 3.0, "two")};
        const auto first = velmora::reaper::apply_map (project(), map, {}, {});
        EXPECT_TRUE (first.applied) << first.message;
        project().add_marker (false, 5.0, 5.0, "the user's own", 0);
        reaper.calls.clear();
    }

    /** Distinct keys joined by ";": "s0;s1;...". */
    static std::string keys (int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "s" + std::to_string (i) + ";";
        return text;
    }
};

TEST (LongApplyRecord, AValuePastTheCapStopsTheApplyWithASentenceAndChangesNothing)
{
    // Cut to the cap and used, "songs" was rewritten as its first 64 keys and the rest was lost;
    // a marker list cut short left markers of the earlier apply behind.
    constexpr auto cap = static_cast<std::size_t> (ReaperBridge::ProjectOf::extStateLimit);
    for (const bool whole : {true, false})
        for (const char* key : {"songs", "markers:song", "markers_before", "tempo_map:song", "tempo_map_before:song"})
        {
            const auto name = std::string (key) + ", " + wayName (whole);
            AppliedScene scene (whole);
            auto& values = scene.reaper.current().state.extState["Velmora"];
            std::string value = values[key] + (values[key].empty() ? "" : ";");
            while (value.size() < cap)
                value += "a;";
            values[key] = value;
            const auto before = scene.reaper.current().state.extState;
            const auto markers = scene.reaper.current().state.markers.size();
            const auto steps = scene.reaper.current().undoSteps.size();

            velmora::reaper::ApplyRequest consent;
            consent.consent.replaceTempoMap = true;
            const auto again = velmora::reaper::apply_map (scene.project(), scene.map, {}, consent);
            EXPECT_TRUE (again.failed) << name;
            EXPECT_FALSE (again.applied) << name;
            EXPECT_NE (again.message.find ("The map was not applied. The REAPER project holds a value under \"" + std::string (key)
                                           + "\""),
                       std::string::npos)
                << name << ": " << again.message;
            EXPECT_EQ (again.message.back(), '.') << name;
            EXPECT_TRUE (scene.reaper.current().state.extState == before) << name << ": the record was changed";
            EXPECT_EQ (scene.reaper.current().state.markers.size(), markers) << name;
            EXPECT_EQ (scene.reaper.current().undoSteps.size(), steps) << name << ": an undo step was left";
            EXPECT_EQ (scene.reaper.countCalls ("SetProjExtState"), 0u) << name << ": written before the record was read";
            EXPECT_EQ (scene.reaper.countCalls ("Undo_BeginBlock2"), 0u) << name << ": begun before the record was read";
        }

    AppliedScene scene (true);
    scene.reaper.current().state.extState["Velmora"]["songs"] = std::string (cap, 'a');
    const auto check = velmora::reaper::check_grid (scene.project(), scene.map, {}, 0.001);
    EXPECT_EQ (check.text.rfind ("REAPER's grid could not be checked. The REAPER project holds a value under \"songs\"", 0), 0u)
        << check.text;
}

TEST (LongApplyRecord, ManySongsCostCallsBoundedByTheSongsTheRecordKeeps)
{
    // A list of 1.68 million keys once took 8 s to ask the consent question: two values read for
    // each song, and five written for each song past the 64th. A list the record wrote holds 64.
    constexpr int count = 20000;
    struct Case
    {
        const char* name;
        bool ownTempoMap;
        bool consent;
        std::size_t reads;
        std::size_t writes;
    };
    // Reads: the 64 songs' two tempo map values and the record's own dozen and a half. Writes:
    // the record's own 18 values, and five for each of the 65 songs that fall out of the first
    // 128 listed.
    const Case cases[] = {{"an apply", true, false, 160, 5 * 65 + 30},
                          {"the consent question", false, false, 160, 0},
                          {"an apply with consent", false, true, 160, 5 * 65 + 30}};
    for (const auto& c : cases)
    {
        AppliedScene scene (true);
        auto& values = scene.reaper.current().state.extState["Velmora"];
        values["songs"] = AppliedScene::keys (count);
        for (int i = 0; i < count; ++i)
            values["name:s" + std::to_string (i)] = "s" + std::to_string (i) + ".wav";
        if (! c.ownTempoMap)
        {
            values.erase ("tempo_map:song");
            values.erase ("tempo_map_before:song");
        }
        velmora::reaper::ApplyRequest request;
        request.consent.replaceTempoMap = c.consent;
        const auto result = velmora::reaper::apply_map (scene.project(), scene.map, {}, request);
        EXPECT_EQ (result.needsConsent, ! c.ownTempoMap && ! c.consent) << c.name << ": " << result.message;
        EXPECT_EQ (result.applied, c.ownTempoMap || c.consent) << c.name << ": " << result.message;
        EXPECT_LE (scene.reaper.countCalls ("GetProjExtState"), c.reads) << c.name;
        EXPECT_LE (scene.reaper.countCalls ("SetProjExtState"), c.writes) << c.name;
        if (! result.applied)
            continue;
        const auto songs = velmora::reaper::stored_songs (scene.project());
        ASSERT_EQ (songs.size(), 64u) << c.name;
        EXPECT_EQ (songs.front(), "song") << c.name;
        EXPECT_EQ (songs.back(), "s62") << c.name;
        EXPECT_EQ (values.count ("name:s63"), 0u) << c.name << ": the song that fell out is not forgotten";
        EXPECT_EQ (result.removedCount, 2u) << c.name;
    }
}

TEST (LongApplyRecord, AHistoryIsCutToWhatTheNextApplyCanRead)
{
    // A marker list at the cap goes into the history at the next apply, and the one after would
    // join a second entry to it: a history past the cap would stop every later apply.
    constexpr auto cap = static_cast<std::size_t> (ReaperBridge::ProjectOf::extStateLimit);
    AppliedScene scene (true);
    auto& value = scene.reaper.current().state.extState["Velmora"]["markers:song"];
    value += ";";
    while (value.size() + 2 < cap)
        value += "a;";
    for (int apply = 0; apply < 3; ++apply)
    {
        const auto again = velmora::reaper::apply_map (scene.project(), scene.map, {}, {});
        ASSERT_TRUE (again.applied) << "apply " << apply << ": " << again.message;
        EXPECT_EQ (again.removedCount, 2u) << "apply " << apply;
        for (const auto& [key, stored] : scene.reaper.current().state.extState["Velmora"])
            EXPECT_LT (stored.size(), cap) << "apply " << apply << ": " << key;
    }
}

} // namespace
} // namespace vm_app
