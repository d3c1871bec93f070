// The apply against the stand-in REAPER, whose measure starts come from the tempo markers it was
// given, so the grid check after an apply is an independent check of what was written.

#include "core/beatmap/beat_map.h"
#include "core/reaper/apply_map.h"
#include "core/reaper/apply_record.h"
#include "core/reaper/grid_check.h"
#include "tests/support/map_builder.h"
#include "tests/support/stand_in_reaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace velmora::reaper
{
namespace
{

using test::StandInReaper;

/** Eight 4/4 bars at 120 from 2 s, a 3/4 bar and one more 4/4 bar; two sections and a marker. */
BeatMap song_map (std::string hash = "aaaaaaaaaaaaaaaa0000", std::string path = "/music/first song.wav")
{
    // The eight bars last 2 s each and run from 2 s to 18 s, so the chorus at 10 s starts on the
    // fifth bar; the 3/4 bar ends at 19.5 s. Both changes of signature need a tempo marker of
    // their own.
    std::vector<test::BarSpec> bars (8);
    bars.push_back ({ 3, 3, 4 });
    bars.push_back ({});
    auto map = test::build_map (bars, 2.0, 0.5);
    // The first 16 characters of the hash make the song's key in the project's record, so the
    // default gives a key of sixteen a's and the 0000 drops off.
    map.source.fileSha256 = std::move (hash);
    map.source.path = std::move (path);
    map.doc.docId = "doc-1";
    map.doc.revisionId = "rev-1";
    // A section is given only its start here: the Verse region runs to where the Chorus begins.
    // One colour has a hash sign and the cue's has none, and both must be read.
    map.sections = { test::section (1, 2.0, "Verse", "#E69F00"), test::section (2, 10.0, "Chorus") };
    map.cues = { test::cue (1, 5.25, "Drop", "56B4E9") };
    return map;
}

// Song time t sounds in the project at t / rate + songZero.
Placement at (double songZero, double rate = 1.0)
{
    Placement placement;
    placement.songZero = songZero;
    placement.rate = rate;
    return placement;
}

std::vector<ProjectMarker> markers_of (StandInReaper& reaper)
{
    return reaper.current().state.markers;
}

ProjectMarker named (StandInReaper& reaper, const std::string& name)
{
    // The first marker of that name is returned. Without one the test is marked failed but goes on
    // with an empty marker, so the checks after it still run.
    for (const auto& marker : markers_of (reaper))
        if (marker.name == name)
            return marker;
    ADD_FAILURE() << "no marker " << name;
    return {};
}

TEST (ApplyMap, AFirstApplyWritesAGridThatREAPERsOwnMeasuresMatch)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    const auto map = song_map();
    ApplyRequest request;
    request.mapPath = "/music/first song.velmora";
    const auto result = apply_map (project, map, at (0.0), request);

    ASSERT_TRUE (result.applied) << result.message;
    EXPECT_FALSE (result.failed);
    EXPECT_FALSE (result.needsConsent);
    EXPECT_EQ (result.regionCount, 2u);
    EXPECT_EQ (result.markerCount, 1u);
    EXPECT_EQ (result.barCount, result.grid.bars.size());
    // rfind with position 0 matches only at the start of the text, so this is a starts-with check;
    // the same form is used for messages and calls further down.
    EXPECT_EQ (result.message.rfind ("Applied to the REAPER project: ", 0), 0u) << result.message;
    EXPECT_NE (result.message.find (" 2 regions and 1 marker. "), std::string::npos) << result.message;
    EXPECT_NE (result.message.find ("Edit > Undo \"Velmora: apply map\" takes it all back."), std::string::npos);

    const auto check = check_grid (project, map, at (0.0), 0.001);
    EXPECT_EQ (check.bars, 10u);
    EXPECT_TRUE (check.mismatches.empty()) << check.text;
    EXPECT_EQ (check.text, "REAPER's grid matches the map: every one of its 10 bars is within 1 ms (the largest "
                           "difference 0.000 ms).");
    EXPECT_EQ (project.undo_label(), "Velmora: apply map");
    EXPECT_EQ (project.ext_state ("map_path"), "/music/first song.velmora");
    EXPECT_EQ (project.ext_state ("doc_id"), "doc-1");
    // Only the file name is stored, not the folder. It is what a later question calls the song by,
    // as other.wav is in the next test.
    EXPECT_EQ (project.ext_state ("name:aaaaaaaaaaaaaaaa"), "first song.wav");
    EXPECT_EQ (project.ext_state ("origin"), "0");

    EXPECT_EQ (markers_of (reaper).size(), 3u);
    EXPECT_TRUE (named (reaper, "Verse").region);
    EXPECT_EQ (named (reaper, "Verse").colour, project.native_colour (0xE6, 0x9F, 0x00));
    EXPECT_FALSE (named (reaper, "Drop").region);
    EXPECT_EQ (named (reaper, "Drop").colour, project.native_colour (0x56, 0xB4, 0xE9));
}

TEST (ApplyMap, AsksBeforeReplacingATempoMapItDidNotWriteForThisSong)
{
    struct Case
    {
        const char* name;
        bool foreignMarkers;    // the user's own tempo marker is there first
        bool otherSongFirst;    // another song was applied first
        bool sameSongFirst;     // this song was applied first
        bool replace;
        bool asks;
        const char* questionStart;
    };
    // Consent is needed when the tempo map in place is not this song's own: one set by hand, or
    // one written for another song. A project without tempo markers and a map this song's last
    // apply wrote are dealt with without asking.
    const Case cases[] = {
        { "empty project", false, false, false, false, false, "" },
        { "own tempo map", false, false, true, false, false, "" },
        { "foreign tempo map", true, false, false, false, true,
          "This project already has a tempo map (1 tempo marker) that Velmora did not write, or that was changed since." },
        { "foreign, agreed", true, false, false, true, false, "" },
        { "another song's", false, true, false, false, true,
          "This project's tempo map was applied by Velmora for another song, other.wav. A REAPER project has one tempo map" },
        { "another song's, agreed", false, true, false, true, false, "" },
    };
    for (const auto& c : cases)
    {
        StandInReaper reaper;
        auto& project = reaper.project();
        if (c.foreignMarkers)
        {
            ASSERT_TRUE (project.add_tempo_marker (0, 0.0, 97.0, 4, 4));
        }
        if (c.otherSongFirst)
        {
            // A different hash makes a different key, and that key owns the tempo map when the
            // song under test comes.
            ASSERT_TRUE (apply_map (project, song_map ("bbbbbbbbbbbbbbbb", "/x/other.wav"), at (0.0), {}).applied);
        }
        if (c.sameSongFirst)
        {
            ASSERT_TRUE (apply_map (project, song_map(), at (0.0), {}).applied);
        }
        // Taken after the setup, so that the comparisons below show only what the apply under test
        // did.
        const auto tempoBefore = tempo_map_text (project);
        const auto undoStepsBefore = reaper.current().undoSteps.size();

        ApplyRequest request;
        request.consent.replaceTempoMap = c.replace;
        const auto result = apply_map (project, song_map(), at (0.0), request);
        EXPECT_EQ (result.needsConsent, c.asks) << c.name;
        EXPECT_EQ (result.applied, ! c.asks) << c.name << ": " << result.message;
        EXPECT_EQ (result.question.rfind (c.questionStart, 0), 0u) << c.name << ": " << result.question;
        // An apply that asks must leave the project as it found it, with the same tempo map and no
        // new undo step, so that the user can decline at no cost.
        if (c.asks)
        {
            EXPECT_EQ (result.question.substr (result.question.size() - 11), "Replace it?") << c.name;
            EXPECT_EQ (tempo_map_text (project), tempoBefore) << c.name;
            EXPECT_EQ (reaper.current().undoSteps.size(), undoStepsBefore) << c.name;
        }
        if (c.otherSongFirst && ! c.asks)
        {
            EXPECT_NE (result.message.find (" The tempo map Velmora had applied for another song, other.wav, was replaced:"),
                       std::string::npos)
                << result.message;
        }
    }
}

TEST (ApplyMap, AReApplyRemovesOnlyWhatTheEarlierApplyAdded)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    ASSERT_TRUE (apply_map (project, song_map(), at (0.0), {}).applied);
    // These two come between the applies and are in no record, so the next apply must leave them.
    project.add_marker (false, 7.0, 0.0, "mine", 0);
    project.add_marker (true, 1.0, 3.0, "my region", 0);

    const auto again = apply_map (project, song_map(), at (0.0), {});
    ASSERT_TRUE (again.applied) << again.message;
    // The two regions and one marker of the first apply go; three new ones and the user's two make
    // the 5 below.
    EXPECT_EQ (again.removedCount, 3u);
    EXPECT_NE (again.message.find (" 3 regions and markers of the earlier apply were taken away first."), std::string::npos)
        << again.message;
    const auto written = markers_of (reaper);
    EXPECT_EQ (written.size(), 5u);
    EXPECT_EQ (std::count_if (written.begin(), written.end(), [] (const ProjectMarker& m) { return m.name == "mine"; }), 1);
    EXPECT_EQ (std::count_if (written.begin(), written.end(), [] (const ProjectMarker& m) { return m.name == "Drop"; }), 1);
}

TEST (ApplyMap, ARefusalTakesTheApplyBackOnlyWhenTheUndoStepIsItsOwn)
{
    struct Case
    {
        const char* name;
        const char* spoil; // a function that refuses from the start, or none
        bool takenBack;
    };
    // The apply may undo only its own step: REAPER must offer that step by name, and the undo must
    // succeed. Otherwise undoing could take back something of the user's, so the step is left in
    // place and the message says how to undo it by hand.
    const Case cases[] = {
        { "the failed step is undone", nullptr, true },
        { "REAPER names another step", "Undo_CanUndo2", false },
        { "REAPER's undo refuses", "Undo_DoUndo2", false },
    };
    for (const auto& c : cases)
    {
        StandInReaper reaper;
        auto& project = reaper.project();
        // Something of each kind for the undo to bring back: a tempo marker, a marker and a stored
        // value.
        project.add_tempo_marker (0, 0.0, 97.0, 4, 4);
        project.add_marker (false, 1.0, 0.0, "mine", 0);
        project.set_ext_state ("songs", "before");
        const auto tempoBefore = tempo_map_text (project);
        // Two calls are let through before the refusal, so the apply fails with part of the tempo
        // map already written.
        reaper.refuse ("SetTempoTimeSigMarker", 2);
        if (c.spoil != nullptr)
            reaper.refuse (c.spoil);

        ApplyRequest request;
        request.consent.replaceTempoMap = true;
        const auto result = apply_map (project, song_map(), at (0.0), request);
        ASSERT_TRUE (result.failed) << c.name;
        EXPECT_TRUE (result.grid.bars.empty()) << c.name;
        const std::string refusal = "The map was not applied. REAPER did not take the tempo marker of bar ";
        EXPECT_EQ (result.message.rfind (refusal, 0), 0u) << c.name << ": " << result.message;
        if (c.takenBack)
        {
            EXPECT_NE (result.message.find (" The changes already made were taken back: the project is as it was."),
                       std::string::npos) << result.message;
            EXPECT_EQ (tempo_map_text (project), tempoBefore);
            EXPECT_EQ (project.ext_state ("songs"), "before");
            EXPECT_EQ (markers_of (reaper).size(), 1u);
        }
        else
        {
            EXPECT_NE (result.message.find (" The project was partly changed. Edit > Undo \"Velmora: apply map (failed)\""
                                            " puts it back as it was."),
                       std::string::npos) << c.name << ": " << result.message;
            EXPECT_EQ (reaper.current().undoSteps.back().first, "Velmora: apply map (failed)") << c.name;
        }
    }
}

TEST (ApplyMap, TheUndoBlockAndTheRefreshCloseOnEveryPath)
{
    struct Case
    {
        const char* name;
        const char* refused;
        int allowed;
        const char* refusal;
    };
    // Each refusal stops the second apply at a different REAPER function. The one for
    // AddProjectMarker2 lets one call through, so the Verse is written and the Chorus is refused.
    const Case cases[] = {
        { "success", nullptr, 0, nullptr },
        { "earlier marker", "DeleteProjectMarkerByIndex", 0, "REAPER did not remove a marker of the earlier apply." },
        { "tempo marker removed", "DeleteTempoTimeSigMarker", 0, "REAPER did not remove a tempo marker of the project." },
        { "tempo marker added", "SetTempoTimeSigMarker", 0, "REAPER did not take the tempo marker of bar 1." },
        { "marker added", "AddProjectMarker2", 1, "REAPER did not take the marker \"Chorus\"." },
    };
    for (const auto& c : cases)
    {
        StandInReaper reaper;
        auto& project = reaper.project();
        // This first apply has to succeed, or the second would have no earlier markers to delete
        // and that refusal would not be reached. The calls are then cleared so that the counts
        // below cover the second apply only.
        ASSERT_TRUE (apply_map (project, song_map(), at (0.0), {}).applied);
        reaper.calls.clear();
        if (c.refused != nullptr)
            reaper.refuse (c.refused, c.allowed);
        const auto result = apply_map (project, song_map(), at (0.0), {});
        EXPECT_EQ (result.failed, c.refused != nullptr) << c.name;
        if (c.refusal != nullptr)
        {
            EXPECT_EQ (result.message.rfind (std::string ("The map was not applied. ") + c.refusal, 0), 0u)
                << c.name << ": " << result.message;
        }
        // A block left open would have REAPER gather later edits into the same undo step, and a
        // refresh count not brought back to 0 would leave its display frozen. The failing cases
        // must therefore close both just like the successful one.
        EXPECT_EQ (reaper.countCalls ("Undo_BeginBlock2"), 1u) << c.name;
        EXPECT_EQ (reaper.countCalls ("Undo_EndBlock2"), 1u) << c.name;
        EXPECT_TRUE (reaper.called ("PreventUIRefresh(1)")) << c.name;
        EXPECT_TRUE (reaper.called ("PreventUIRefresh(-1)")) << c.name;
        EXPECT_EQ (reaper.current().undoDepth, 0) << c.name;
        EXPECT_EQ (reaper.countCalls ("UpdateTimeline"), 1u) << c.name;
    }
}

TEST (ApplyMap, PlacesTheMapAsAnItemAtRateTwoPlaysIt)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    const auto map = song_map();
    const auto result = apply_map (project, map, at (4.0, 2.0), {});
    ASSERT_TRUE (result.applied) << result.message;
    // The chorus at song time 10 sounds at 10 / 2 + 4 = 9 s; the verse at 2 / 2 + 4 = 5 s.
    EXPECT_DOUBLE_EQ (named (reaper, "Verse").start, 5.0);
    EXPECT_DOUBLE_EQ (named (reaper, "Verse").end, 9.0);
    EXPECT_DOUBLE_EQ (named (reaper, "Chorus").start, 9.0);
    EXPECT_DOUBLE_EQ (named (reaper, "Drop").start, 6.625);
    EXPECT_EQ (project.ext_state ("rate"), "2");

    const auto check = check_grid (project, map, at (4.0, 2.0), 0.001);
    EXPECT_TRUE (check.mismatches.empty()) << check.text;
    EXPECT_EQ (check.bars, 10u);
    // Each 4/4 bar of 2 s in the song lasts 1 s in the project: 240 quarter notes a minute.
    EXPECT_NEAR (project.measure_start (3) - project.measure_start (2), 1.0, 1e-9);
}

TEST (ApplyMap, HoldsTheItemsAndTheProjectTimebaseWhileTheTempoMapChanges)
{
    StandInReaper reaper;
    auto& current = reaper.current();
    auto& track = reaper.addTrack (current);
    auto& source = reaper.addSource (current, "WAVE", "/music/first song.wav", 30.0);
    auto& song = reaper.addItem (current, track, 0.0, 30.0, &source);
    // This item plays the same source, yet it is not request.songItem: the item handed over
    // decides which one ends with a new mode, not the file.
    auto& other = reaper.addItem (current, track, 40.0, 5.0, &source);
    song.beatAttachMode = 1.0;
    other.beatAttachMode = 2.0;
    // These stand for the timebase actions of a REAPER that has them; the next test adds none and
    // expects no command to be run.
    for (const int command : { 43461, 43462, 43463, 43640 })
        reaper.addAction (command, "timebase " + std::to_string (command));
    current.state.timebase = 1.0;
    current.state.timebaseFlags = 2.0;

    auto& project = reaper.project();
    ApplyRequest request;
    request.songItem = &song;
    ASSERT_TRUE (apply_map (project, song_map(), at (0.0), request).applied);

    const auto& calls = reaper.calls;
    // Gives the index of the first call that begins with the prefix, or calls.size() when there is
    // none.
    const auto position = [&] (const std::string& prefix)
    {
        return std::find_if (calls.begin(), calls.end(), [&] (const std::string& c) { return c.rfind (prefix, 0) == 0; })
               - calls.begin();
    };
    // Searches from the back: the distance to rend() - 1 turns the reverse place into a forward
    // index. With 5 calls and a match on the last it is 4; without a match it is -1.
    const auto lastPosition = [&] (const std::string& prefix)
    {
        return calls.rend() - 1
               - std::find_if (calls.rbegin(), calls.rend(), [&] (const std::string& c) { return c.rfind (prefix, 0) == 0; });
    };
    // The timebase has to be switched before the first tempo marker is written and put back after
    // the last, since REAPER moves items that follow the beats when the tempo map changes.
    EXPECT_LT (position ("Main_OnCommandEx(43461"), position ("SetTempoTimeSigMarker"));
    EXPECT_GT (position ("Main_OnCommandEx(43640"), lastPosition ("SetTempoTimeSigMarker"));
    // The count also proves that the second command was run: had it been missing, position() would
    // have given calls.size() and passed the comparison above.
    EXPECT_EQ (reaper.countCalls ("Main_OnCommandEx"), 2u);
    EXPECT_EQ (song.beatAttachMode, 0.0);  // the song's own item keeps its bars on the song
    EXPECT_EQ (other.beatAttachMode, 2.0); // every other item gets its mode back
}

TEST (ApplyMap, WithoutTheTimebaseActionsOnlyTheItemsAreHeld)
{
    StandInReaper older;
    auto& current = older.current();
    auto& source = older.addSource (current, "WAVE", "/music/other.wav", 5.0);
    auto& item = older.addItem (current, older.addTrack (current), 40.0, 5.0, &source);
    item.beatAttachMode = 2.0;
    current.state.timebase = 1.0;
    ASSERT_TRUE (apply_map (older.project(), song_map(), at (0.0), {}).applied);
    EXPECT_EQ (older.countCalls ("Main_OnCommandEx"), 0u);
    EXPECT_EQ (older.countCalls ("GetSetProjectInfo"), 0u);
    // The mode is back at 2.0 in the end, so only the recorded call shows that the item was held
    // at 0.0 meanwhile.
    EXPECT_TRUE (older.called ("SetMediaItemInfo_Value(handle, C_BEATATTACHMODE, 0.0)"));
    EXPECT_EQ (item.beatAttachMode, 2.0);
}

TEST (ApplyMap, LeavesOutWhatLiesBeforeTheStartOfTheProject)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    auto map = song_map();
    // At songZero -1.5 the first beat sounds at 0.5 s; the intro section and the count-in marker
    // lie before 0, and the verse's section starts before 0 but reaches past it.
    map.sections = { test::section (1, 0.2, "Intro"), test::section (2, 1.0, "Verse"), test::section (3, 10.0, "Chorus") };
    // With -1.5 added, Count-in lies at -1.0 s and Drop at 3.75 s, so one marker is left out and
    // one is written.
    map.cues = { test::cue (1, 0.5, "Count-in"), test::cue (2, 5.25, "Drop") };
    const auto result = apply_map (project, map, at (-1.5), {});
    ASSERT_TRUE (result.applied) << result.message;
    EXPECT_NE (result.message.find (" 1 marker lies before the start of the project and was left out."), std::string::npos)
        << result.message;
    const auto written = markers_of (reaper);
    for (const auto& marker : written)
    {
        EXPECT_GE (marker.start, 0.0) << marker.name;
        EXPECT_NE (marker.name, "Intro");
        EXPECT_NE (marker.name, "Count-in");
    }
    ASSERT_FALSE (written.empty());
    EXPECT_EQ (written.front().name, "Verse");
    EXPECT_TRUE (written.front().region);
    // The verse would start at 1.0 - 1.5 = -0.5 s; its region is cut to begin at 0 and is not
    // dropped.
    EXPECT_EQ (written.front().start, 0.0);
    EXPECT_EQ (result.markerCount, 1u);
}

TEST (ApplyMap, RefusesMapsThatCannotBePlacedWithoutTouchingTheProject)
{
    struct Case
    {
        const char* name;
        bool noBars;
        Placement placement;
        const char* message;
    };
    // Each of these is settled before an undo block opens, so nothing has to be taken back. In the
    // second, the first beat at 2.0 s lands at 2.0 - 2.5 = -0.5 s. A rate of 0 gives no place at
    // all, as song times are divided by it.
    const Case cases[] = {
        { "no bars", true, at (0.0), "The map was not applied. The beat map has no bars, so there is no bar grid to apply." },
        { "before the project", false, at (-2.5),
          "The map was not applied. The song's first bar would start at -0.500 s, before the start of the project. "
          "Move the song's item later." },
        { "rate 0", false, at (0.0, 0.0), "The map was not applied. The item's play rate must be above 0." },
    };
    for (const auto& c : cases)
    {
        StandInReaper reaper;
        const auto map = c.noBars ? BeatMap {} : song_map();
        const auto result = apply_map (reaper.project(), map, c.placement, {});
        EXPECT_TRUE (result.failed) << c.name;
        EXPECT_EQ (result.message, c.message) << c.name;
        EXPECT_EQ (reaper.countCalls ("Undo_BeginBlock2"), 0u) << c.name;
    }
}

TEST (TempoPoints, OneMarkerPerChangeAndOneForEverySignature)
{
    // 4/4 at 120, a second 4/4 bar at a tempo within 1e-9, a 3/4 bar at the same tempo, a 4/4
    // bar at 100 whose tempo changes half way.
    ExportGrid grid;
    // A TempoPiece is a beat within the bar and the seconds each beat lasts from there: 0.5 is 120
    // a minute, 0.6 is 100.
    const auto bar = [] (std::int64_t number, std::int64_t num, std::vector<TempoPiece> tempos)
    {
        ExportBar b;
        b.number = number;
        b.num = num;
        b.tempos = std::move (tempos);
        return b;
    };
    // Bar 2 differs by 5e-12 s, too little for a marker. Bar 3 gets one for its signature though
    // its tempo is unchanged, and bar 4 gets two, the second at beat 2.
    grid.bars = { bar (1, 4, { { 0, 0.5 } }), bar (2, 4, { { 0, 0.5 * (1 + 1e-11) } }), bar (3, 3, { { 0, 0.5 } }),
                  bar (4, 4, { { 0, 0.6 }, { 2, 0.5 } }) };
    grid.finalMeter = ExportMeter { 6, 8 };
    const auto points = tempo_points (grid);
    ASSERT_EQ (points.size(), 5u);
    EXPECT_EQ (points[0].bpm, 120.0);
    EXPECT_EQ (points[0].numerator, 4);
    // Measures count from 0, so bar 3 is measure 2.
    EXPECT_EQ (points[1].measure, 2);
    EXPECT_EQ (points[1].numerator, 3);
    EXPECT_EQ (points[2].measure, 3);
    EXPECT_EQ (points[2].bpm, 100.0);
    EXPECT_EQ (points[3].position, 2);
    // Numerator 0 means the marker changes the tempo alone and carries no signature, as it stands
    // inside a bar.
    EXPECT_EQ (points[3].numerator, 0);
    // Measure 4 lies just past the last bar. The final meter starts there, at the tempo the last
    // bar ended with.
    EXPECT_EQ (points[4].measure, 4);
    EXPECT_EQ (points[4].numerator, 6);
    EXPECT_EQ (points[4].bpm, 120.0);
}

TEST (MarkerColour, TakesSixHexadecimalDigitsWithOrWithoutTheHash)
{
    StandInReaper reaper;
    auto& project = reaper.project();
    // The order of the bytes in a native colour depends on the system, so the expected number
    // comes from the project and is not written out.
    const int orange = project.native_colour (0xE6, 0x9F, 0x00);
    EXPECT_EQ (marker_colour (project, "#E69F00"), orange);
    EXPECT_EQ (marker_colour (project, "e69f00"), orange);
    // Text that is not six hexadecimal digits gives 0, the same as no colour; no part of it is
    // used.
    EXPECT_EQ (marker_colour (project, "#E69F"), 0);
    EXPECT_EQ (marker_colour (project, "#E69G00"), 0);
    EXPECT_EQ (marker_colour (project, std::nullopt), 0);
}

} // namespace
} // namespace velmora::reaper
