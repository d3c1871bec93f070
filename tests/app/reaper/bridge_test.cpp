// The bridge as REAPER's host context reaches it: connecting, finding the plug-in's own track,
// reading that track's items, and the transport, against the stand-in REAPER.

#include "app/reaper/ApiTable.h"
#include "app/reaper/ReaperBridge.h"
#include "tests/app/reaper/connected_bridge.h"
#include "tests/support/stand_in_reaper_functions.h"
#include "tests/support/stand_in_reaper_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace velmora::reaper
{
// The stand-in's functions have the table's types, so the bridge calls them as it calls REAPER's.
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::CountTempoTimeSigMarkers), ApiTable::CountTempoTimeSigMarkersFunction>);
// is_same_v asks for an exact match of return type and parameters, so a signature changed on one
// side only stops the build here, not at run time through a mismatched pointer.
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetTempoTimeSigMarker), ApiTable::GetTempoTimeSigMarkerFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::SetTempoTimeSigMarker), ApiTable::SetTempoTimeSigMarkerFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::DeleteTempoTimeSigMarker), ApiTable::DeleteTempoTimeSigMarkerFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::TimeMap_GetMeasureInfo), ApiTable::TimeMap_GetMeasureInfoFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::CountProjectMarkers), ApiTable::CountProjectMarkersFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::EnumProjectMarkers3), ApiTable::EnumProjectMarkers3Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::DeleteProjectMarkerByIndex), ApiTable::DeleteProjectMarkerByIndexFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::AddProjectMarker2), ApiTable::AddProjectMarker2Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::ColorToNative), ApiTable::ColorToNativeFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetSetProjectInfo_String), ApiTable::GetSetProjectInfo_StringFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetSetProjectInfo), ApiTable::GetSetProjectInfoFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetProjExtState), ApiTable::GetProjExtStateFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::SetProjExtState), ApiTable::SetProjExtStateFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::CountMediaItems), ApiTable::CountMediaItemsFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaItem), ApiTable::GetMediaItemFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaItemInfo_Value), ApiTable::GetMediaItemInfo_ValueFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::SetMediaItemInfo_Value), ApiTable::SetMediaItemInfo_ValueFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::CountTrackMediaItems), ApiTable::CountTrackMediaItemsFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetTrackMediaItem), ApiTable::GetTrackMediaItemFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetActiveTake), ApiTable::GetActiveTakeFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaItemTakeInfo_Value), ApiTable::GetMediaItemTakeInfo_ValueFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaItemTake_Source), ApiTable::GetMediaItemTake_SourceFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaSourceFileName), ApiTable::GetMediaSourceFileNameFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaSourceType), ApiTable::GetMediaSourceTypeFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaSourceLength), ApiTable::GetMediaSourceLengthFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::Main_OnCommandEx), ApiTable::Main_OnCommandExFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::Undo_BeginBlock2), ApiTable::Undo_BeginBlock2Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::Undo_EndBlock2), ApiTable::Undo_EndBlock2Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::Undo_CanUndo2), ApiTable::Undo_CanUndo2Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::Undo_DoUndo2), ApiTable::Undo_DoUndo2Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::PreventUIRefresh), ApiTable::PreventUIRefreshFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::UpdateTimeline), ApiTable::UpdateTimelineFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::UpdateArrange), ApiTable::UpdateArrangeFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetPlayStateEx), ApiTable::GetPlayStateExFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetPlayPosition2Ex), ApiTable::GetPlayPosition2ExFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetCursorPositionEx), ApiTable::GetCursorPositionExFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::ValidatePtr2), ApiTable::ValidatePtr2Function>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::EnumProjects), ApiTable::EnumProjectsFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetMediaSourceParent), ApiTable::GetMediaSourceParentFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::PCM_Source_GetSectionInfo), ApiTable::PCM_Source_GetSectionInfoFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetTakeNumStretchMarkers), ApiTable::GetTakeNumStretchMarkersFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::kbd_getTextFromCmd), ApiTable::kbd_getTextFromCmdFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::SectionFromUniqueID), ApiTable::SectionFromUniqueIDFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::CountTracks), ApiTable::CountTracksFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::GetTrack), ApiTable::GetTrackFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::TrackFX_GetCount), ApiTable::TrackFX_GetCountFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::TrackFX_GetFXName), ApiTable::TrackFX_GetFXNameFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::Master_GetPlayRate), ApiTable::Master_GetPlayRateFunction>);
static_assert (std::is_same_v<decltype (&velmora::test::stand_in::format_timestr_pos), ApiTable::format_timestr_posFunction>);
} // namespace velmora::reaper

namespace vm_app
{
namespace
{

using velmora::test::OtherHostContext;
using velmora::test::StandInReaper;
using velmora::test::StandInReaperHost;

using Connected = test::ConnectedBridge;

// What a bridge with no connection answers: nothing found, position zero and a play rate of 1.0,
// so callers get neutral values without asking connected() first. The name goes into each failure
// message, because several scenes share these checks.
void expect_unconnected (const ReaperBridge& bridge, const std::string& name)
{
    EXPECT_FALSE (bridge.connected()) << name;
    EXPECT_FALSE (bridge.track()) << name;
    EXPECT_TRUE (bridge.trackItems().empty()) << name;
    EXPECT_EQ (bridge.playPosition(), 0.0) << name;
    // The rate falls back to 1.0 and not to zero like the position: 1.0 is the rate that leaves a
    // time unchanged when multiplied or divided by it.
    EXPECT_EQ (bridge.playRate(), 1.0) << name;
    EXPECT_FALSE (bridge.ownProjectKnown()) << name;
}

// Three ways to end up without a connection: setIHostApplication never called, called with null,
// and called with a context that is not REAPER's. They must be indistinguishable from outside.
TEST (ReaperBridgeConnecting, WithoutReapersInterfaceItStaysUnconnected)
{
    ReaperBridge standalone;
    expect_unconnected (standalone, "never given a context");

    ReaperBridge noContext;
    noContext.setIHostApplication (nullptr);
    expect_unconnected (noContext, "no context");

    // Declared before the bridge that is given it, so it is destroyed after that bridge.
    OtherHostContext other;
    ReaperBridge otherHost;
    otherHost.setIHostApplication (&other);
    expect_unconnected (otherHost, "another host");
}

// Takes one function away at a time and connects afresh. A missing required function leaves the
// bridge unconnected, while a missing optional one is tolerated.
TEST (ReaperBridgeConnecting, EveryRequiredFunctionIsNeeded)
{
    const auto names = StandInReaper::functionNames();
    ASSERT_EQ (names.size(), 50u);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        Connected scene;
        // Has to come before connect(), since a function taken away later shows only after the
        // next connect().
        scene.reaper.remove (names[i]);
        scene.connect();
        // The comparison by index relies on functionNames() listing the required functions first.
        // With the optional ones mixed in, the wrong names would be expected to connect.
        const bool required = static_cast<int> (i) < velmora::reaper::ApiTable::requiredCount;
        EXPECT_EQ (scene.bridge.connected(), ! required) << names[i];
        // The interface is held and the other functions are in the table all the same.
        EXPECT_EQ (scene.host.references, 1) << names[i];
        // Two booleans that must differ: the pointer is null exactly when its own function was
        // removed. With "CountTempoTimeSigMarkers" removed the left side is true and the right
        // false; with another name removed it is the reverse. This entry and the next are the
        // first and last of the type checks above.
        EXPECT_NE (scene.bridge.api().CountTempoTimeSigMarkers == nullptr, names[i] != "CountTempoTimeSigMarkers");
        EXPECT_NE (scene.bridge.api().format_timestr_pos == nullptr, names[i] != "format_timestr_pos");
    }
}

// A context from another host is ignored once REAPER's is held, whereas a second REAPER context
// takes the first one's place. The reference counts show that the bridge holds one reference, to
// the current host, and gives the former one back.
TEST (ReaperBridgeConnecting, ALaterContextReplacesOrLeavesTheConnection)
{
    Connected scene;
    scene.connect();
    ASSERT_TRUE (scene.bridge.connected());
    OtherHostContext other;
    scene.bridge.setIHostApplication (&other);
    EXPECT_TRUE (scene.bridge.connected());

    StandInReaperHost second (scene.reaper);
    scene.bridge.setIHostApplication (&second);
    EXPECT_TRUE (scene.bridge.connected());
    EXPECT_EQ (scene.host.references, 0);
    EXPECT_EQ (second.references, 1);

    // The second host was declared after the scene and so is destroyed before the scene's bridge;
    // from here on the bridge no longer holds a reference to it.
    scene.bridge.disconnect();
    EXPECT_EQ (second.references, 0);
    EXPECT_FALSE (scene.bridge.connected());
    // Disconnecting also empties the function table, so no pointer from the released host stays
    // behind.
    EXPECT_EQ (scene.bridge.api().GetProjExtState, nullptr);
}

// The order of the search: a parent track that validates in the project wins outright, otherwise
// the effect names are searched, and they count only if exactly one track matches.
TEST (ReaperBridgeTrack, FindsTheParentElseTheOneTrackCarryingVelmora)
{
    Connected scene;
    auto& project = scene.reaper.current();
    auto& plain = scene.reaper.addTrack (project, {"ReaEQ"});
    // Carries the effect twice but is still one track: matches are counted by track, not by
    // effect, so this is not ambiguous.
    auto& one = scene.reaper.addTrack (project, {"VST3: Velmora (Velmora)", "ReaComp", "VST3: Velmora (Velmora)"});
    scene.connect();

    // This track has no Velmora effect, which shows that a valid parent is taken without looking
    // at the names.
    scene.reaper.parentTrack = &plain;
    EXPECT_EQ (scene.bridge.findOwnTrack(), &plain);

    // A parent that does not validate in this project: the effect names decide.
    auto& elsewhere = scene.reaper.addProject ("other.rpp");
    scene.reaper.parentTrack = &scene.reaper.addTrack (elsewhere);
    EXPECT_EQ (scene.bridge.findOwnTrack(), &one);

    // The name match is case-sensitive. Had this track matched, there would be two candidates and
    // the answer would be null instead of the first one.
    scene.reaper.addTrack (project, {"velmora, lower case"});
    EXPECT_EQ (scene.bridge.findOwnTrack(), &one);
    // The name may stand anywhere in the effect's text, so this is a second match. With two
    // candidates the bridge answers null and does not pick one.
    scene.reaper.addTrack (project, {"JS: my Velmora copy"});
    EXPECT_EQ (scene.bridge.findOwnTrack(), nullptr);
    EXPECT_FALSE (scene.bridge.track());

    // With no parent given and the optional name function gone, a track that does carry the effect
    // cannot be recognised, and the answer is null.
    Connected parentOnly;
    parentOnly.reaper.addTrack (parentOnly.reaper.current(), {"Velmora"});
    parentOnly.reaper.remove ("TrackFX_GetFXName");
    parentOnly.connect();
    EXPECT_EQ (parentOnly.bridge.findOwnTrack(), nullptr);
}

// Four items that differ in what lies beneath them: a file, no take at all, a MIDI source, and a
// take without a source. Each still yields an entry, so the indices match the items' order on the
// track.
TEST (ReaperBridgeTrack, ReadsTheItemsInTrackOrder)
{
    Connected scene;
    auto& project = scene.reaper.current();
    auto& track = scene.reaper.addTrack (project, {"Velmora"});
    auto& file = scene.reaper.addSource (project, "WAVE", "/music/song.wav", 200.0);
    auto& item = scene.reaper.addItem (project, track, 10.0, 30.0, &file);
    item.take->startOffset = 1.5;
    item.take->playRate = 0.96;
    item.take->stretchMarkers = 2;
    scene.reaper.addItem (project, track, 50.0, 4.0, nullptr);
    auto& midi = scene.reaper.addSource (project, "MIDI", "", 16.0);
    // The 16.0 is now a count of quarter notes, not seconds, so the bridge reports a length of 0.0
    // and does not pass it off as a time.
    midi.lengthInQuarterNotes = true;
    scene.reaper.addItem (project, track, 60.0, 8.0, &midi);
    // The take stays and only its source is removed. This must read differently from the item
    // without a take: hasTake is true and the type is an empty text, not "EMPTY".
    scene.reaper.addItem (project, track, 70.0, 1.0, &file).take->source = nullptr;
    scene.connect();

    const auto items = scene.bridge.trackItems();
    // An assertion that ends the test, because the lines below index into the list.
    ASSERT_EQ (items.size(), 4u);
    EXPECT_EQ (items[0].item, &item);
    EXPECT_EQ (items[0].position, 10.0);
    EXPECT_EQ (items[0].length, 30.0);
    EXPECT_EQ (items[0].startOffset, 1.5);
    EXPECT_EQ (items[0].playRate, 0.96);
    EXPECT_EQ (items[0].stretchMarkers, 2);
    EXPECT_EQ (items[0].file, "/music/song.wav");
    EXPECT_EQ (items[0].sourceType, "WAVE");
    EXPECT_EQ (items[0].sourceLength, 200.0);
    EXPECT_FALSE (items[0].section);

    EXPECT_FALSE (items[1].hasTake);
    EXPECT_EQ (items[1].sourceType, "EMPTY");

    EXPECT_EQ (items[2].sourceType, "MIDI");
    EXPECT_EQ (items[2].sourceLength, 0.0); // given in quarter notes

    EXPECT_TRUE (items[3].hasTake);
    EXPECT_EQ (items[3].sourceType, "");
    EXPECT_EQ (items[3].file, "");
}

// A section can have another section as its source. The bridge follows the parents down to the
// file, adding up the offsets on the way and noting whether any level plays backwards.
TEST (ReaperBridgeTrack, UnwrapsASectionWithinASection)
{
    struct Case
    {
        const char* name;
        bool outerBackwards;
        bool innerBackwards;
    };
    const Case cases[] = {{"forwards", false, false}, {"outer backwards", true, false},
                          {"inner backwards", false, true}, {"both backwards", true, true}};
    for (const auto& c : cases)
    {
        Connected scene;
        auto& project = scene.reaper.current();
        auto& track = scene.reaper.addTrack (project, {"Velmora"});
        auto& file = scene.reaper.addSource (project, "FLAC", "/music/inner.flac", 300.0);
        auto& inner = scene.reaper.addSection (project, file, 20.0, 100.0, c.innerBackwards);
        // This offset of 5.0 counts from the start of the inner section, which itself starts at
        // 20.0 in the file.
        auto& outer = scene.reaper.addSection (project, inner, 5.0, 50.0, c.outerBackwards);
        scene.reaper.addItem (project, track, 0.0, 50.0, &outer).take->startOffset = 1.0;
        scene.connect();

        const auto items = scene.bridge.trackItems();
        ASSERT_EQ (items.size(), 1u) << c.name;
        EXPECT_TRUE (items[0].section) << c.name;
        // The take's 1.0, the outer section's 5.0 and the inner section's 20.0 add up to 26.0, and
        // the sum is the same whichever way the sections play.
        EXPECT_EQ (items[0].startOffset, 26.0) << c.name;
        // One backwards level is enough, and two do not cancel out: "both backwards" is still
        // reported as reversed.
        EXPECT_EQ (items[0].reversed, c.outerBackwards || c.innerBackwards) << c.name;
        EXPECT_EQ (items[0].file, "/music/inner.flac") << c.name;
        EXPECT_EQ (items[0].sourceType, "FLAC") << c.name;
        // Type and length are those of the file at the bottom, so 300.0 and not the sections'
        // 100.0 or 50.0.
        EXPECT_EQ (items[0].sourceLength, 300.0) << c.name;
    }
}

// How much is still known of a section as optional functions go missing. First its offset and
// direction are lost, then the link to its file.
TEST (ReaperBridgeTrack, SectionsWithoutTheOptionalFunctions)
{
    Connected scene;
    auto& project = scene.reaper.current();
    auto& track = scene.reaper.addTrack (project, {"Velmora"});
    auto& file = scene.reaper.addSource (project, "WAVE", "/music/a.wav", 60.0);
    scene.reaper.addItem (project, track, 0.0, 10.0, &scene.reaper.addSection (project, file, 5.0, 10.0, true));
    scene.reaper.remove ("PCM_Source_GetSectionInfo");
    scene.reaper.remove ("GetTakeNumStretchMarkers");
    scene.connect();
    auto items = scene.bridge.trackItems();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_TRUE (items[0].section);
    // The section starts at 5.0 and plays backwards, but neither can be asked for, so the defaults
    // stand. The section flag above remains true and tells a caller that it is a section all the
    // same.
    EXPECT_EQ (items[0].startOffset, 0.0);
    EXPECT_FALSE (items[0].reversed);
    EXPECT_EQ (items[0].file, "/music/a.wav");

    // Without the parent function the bridge cannot get from the section to its file, so the item
    // keeps the type "SECTION" and its section flag is false.
    scene.reaper.remove ("GetMediaSourceParent");
    // Connecting again makes the bridge look the functions up anew; until then it would go on
    // using the one just removed.
    scene.connect();
    items = scene.bridge.trackItems();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_FALSE (items[0].section);
    EXPECT_EQ (items[0].sourceType, "SECTION");
}

// A path of 5005 characters meets a buffer of 4096 with no terminating null written. The length
// has to be bounded by the buffer, since looking for the null alone would read past its end.
TEST (ReaperBridgeTrack, TextsStopAtTheirBuffersEnd)
{
    Connected scene;
    auto& project = scene.reaper.current();
    auto& track = scene.reaper.addTrack (project, {"Velmora"});
    auto& file = scene.reaper.addSource (project, "WAVE", "/" + std::string (5000, 'a') + ".wav", 1.0);
    scene.reaper.addItem (project, track, 0.0, 1.0, &file);
    scene.reaper.terminateTexts = false;
    scene.connect();
    const auto items = scene.bridge.trackItems();
    ASSERT_EQ (items.size(), 1u);
    EXPECT_EQ (items[0].file.size(), 4096u);
}

// The state is a set of bits: 1 playing, 2 paused, 4 recording. Playing or recording selects the
// play position, anything else the edit cursor. So 2 gives the cursor's 3.0, but 6, which is 2 and
// 4 together, gives 7.0.
TEST (ReaperBridgeTransport, PlayPositionFollowsThePlayState)
{
    struct Case
    {
        const char* name;
        int state;
        double expected;
    };
    const Case cases[] = {{"stopped", 0, 3.0}, {"playing", 1, 7.0}, {"paused", 2, 3.0},
                          {"recording", 5, 7.0}, {"recording paused", 6, 7.0}};
    Connected scene;
    scene.reaper.current().playPosition = 7.0;
    scene.reaper.current().cursorPosition = 3.0;
    scene.connect();
    for (const auto& c : cases)
    {
        // Changed after connecting, so the state must be asked for at each call and not
        // remembered.
        scene.reaper.current().playState = c.state;
        EXPECT_EQ (scene.bridge.playPosition(), c.expected) << c.name;
    }
}

// A rate counts only if it is finite and above zero; otherwise the bridge answers 1.0, so a caller
// may divide by the result. Not a number needs its own case because it compares false with
// everything, and a plain "rate <= 0" check would let it through.
TEST (ReaperBridgeTransport, OnlyAUsablePlayRateCounts)
{
    struct Case
    {
        const char* name;
        double rate;
        double expected;
    };
    const Case cases[] = {{"faster", 1.5, 1.5},
                          {"zero", 0.0, 1.0},
                          {"negative", -1.0, 1.0},
                          {"not a number", std::numeric_limits<double>::quiet_NaN(), 1.0},
                          {"infinite", std::numeric_limits<double>::infinity(), 1.0}};
    Connected scene;
    scene.connect();
    for (const auto& c : cases)
    {
        scene.reaper.current().playRate = c.rate;
        EXPECT_EQ (scene.bridge.playRate(), c.expected) << c.name;
    }
    // Set to a usable rate first, so that the 1.0 expected below can only come from the missing
    // function.
    scene.reaper.current().playRate = 1.5;
    scene.reaper.remove ("Master_GetPlayRate");
    scene.connect();
    EXPECT_EQ (scene.bridge.playRate(), 1.0);
}

// The two cursors differ, 1.0 and 2.0, so the position read tells which project was asked.
TEST (ReaperBridgeProject, AnUnnamedProjectIsReadButNotKnownAsOwn)
{
    Connected scene;
    auto& first = scene.reaper.current();
    auto& second = scene.reaper.addProject ("second.rpp");
    first.cursorPosition = 1.0;
    second.cursorPosition = 2.0;
    scene.connect();

    // REAPER did not say: reads go to its current project, which may be another tab.
    EXPECT_FALSE (scene.bridge.ownProjectKnown());
    EXPECT_EQ (scene.bridge.playPosition(), 1.0);
    scene.reaper.makeCurrent (second);
    EXPECT_EQ (scene.bridge.playPosition(), 2.0);

    // Named after connecting and effective at once. The second project is still the current one,
    // so the 1.0 below shows that the named project takes precedence over the current tab.
    scene.reaper.parentProject = &first;
    EXPECT_TRUE (scene.bridge.ownProjectKnown());
    EXPECT_EQ (scene.bridge.playPosition(), 1.0);
    EXPECT_EQ (scene.bridge.findProject(), &first);
}

} // namespace
} // namespace vm_app
