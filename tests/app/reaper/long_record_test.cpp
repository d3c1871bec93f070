// A long song's apply record read back through the bridge, whichever length REAPER answers for
// an extended-state value: the next apply must still know its own tempo map and markers.

#include "core/reaper/apply_map.h"
#include "tests/app/reaper/connected_bridge.h"
#include "tests/support/long_song_map.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace vm_app
