// The editing half of the editor model, end to end: gestures on the flag row and the section
// band give commands, the edit history applies them, and the model takes the new map.

#include "core/editing/edit_history.h"
#include "core/editor/editor_model.h"
#include "core/songview/song_view.h"
#include "tests/core/editing/edit_test_maps.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include <variant>

namespace velmora
{
namespace
{

// The editing tests' song (23 s, beats 0.5 s apart from 0, sections Verse at 1 s and Chorus
// at 9 s, markers 1 Intro at 2 s, 2 at 5 s and 3 Drop at 12 s) over 1000 pixels.
class Gestures : public ::testing::Test
{
protected:
    // Puts the history and the model on the same map. SetUp has already called it with the stock
    // song, so a test that needs other markers or sections changes a copy and calls it again,
    // replacing both.
    void start (BeatMap map)
    {
        // The counter gives successive revisions different ids, and the fixed time below keeps the
        // clock out of the results.
        history.makeRevisionId = [this] { return "rev-" + std::to_string (++revisions); };
        history.makeModifiedTime = [] { return std::string ("2026-01-02T03:04:05Z"); };
        history.reset (std::make_shared<const BeatMap> (std::move (map)));
        // 1000 pixels over 23 s make a pixel 0.023 s; the pixel distances in the tests rest on
        // this.
        model.set_width (1000.0);
        model.set_song (make_song_view (history.current(), "song.wav", ""));
    }

    void SetUp() override { start (edit_test::song()); }

    /** Runs the command as the processor does and hands the model the new map. */
    EditOutcome run (const Command& command, AddedAt addedAt = AddedAt::editor)
    {
        const EditOutcome outcome = history.apply (command, false);
        // The model takes the new map before it hears of the command, because after_command may
        // select a marker that exists in that map alone. A refused command leaves the map as it
        // was but is still reported.
        if (outcome.applied)
            model.set_map (history.current());
        model.after_command (command, outcome, addedAt);
        return outcome;
    }

    double x_of (double t) const { return model.x_of_time (t); }

    // Reads the history's map rather than the model's lists, so it shows what the edit really
    // stored. An unknown id records a failure and returns -1 without ending the test.
    double cue_time (std::int64_t id) const
    {
        for (const Cue& cue : history.current()->cues)
            if (cue.id == id)
                return cue.t;
        ADD_FAILURE() << "no marker " << id;
        return -1.0;
    }

    EditHistory history { 200 };
    EditorModel model;
    int revisions = 0;
};

TEST_F (Gestures, ThreePixelsIsAClickAndFourStartAMove)
{
    const double x = x_of (2.0);
    model.select_at (x, false, false);
    // Three pixels right of the marker is 2.069 s. Below the drag threshold the release is a
    // click, and the playhead goes to the marker's own 2.0 s rather than to the pointer.
    EXPECT_FALSE (model.drag_flags (x + 3.0, false));
    const EditorModel::Release click = model.release (x + 3.0, false, false);
    EXPECT_FALSE (click.command);
    EXPECT_TRUE (click.playheadMoved);
    EXPECT_EQ (model.playhead, 2.0);
    EXPECT_EQ (model.selectedIds, (std::vector<std::int64_t> { 1 }));

    model.select_at (x, false, false);
    EXPECT_TRUE (model.drag_flags (x + 4.0, false));
    // In these tests dragState is 2 while markers move, 5 once a section start is pressed and 0
    // when no drag is under way.
    EXPECT_EQ (model.dragState, 2);
    const EditorModel::Release move = model.release (x + 4.0, false, false);
    ASSERT_TRUE (move.command);
    ASSERT_TRUE (std::holds_alternative<MoveMarker> (*move.command));
    ASSERT_TRUE (run (*move.command).applied);
    // The whole distance from the press counts, with the threshold's pixels included: 4 pixels are
    // 0.092 s, so the marker lands at 2.092 s.
    EXPECT_DOUBLE_EQ (cue_time (1), 2.0 + 4.0 * 23.0 / 1000.0);
    EXPECT_EQ (model.selectedIds, (std::vector<std::int64_t> { 1 })) << "the selection survives the move by id";
}

TEST_F (Gestures, AMoveFiveSecondsLeftStopsWithTheEarliestMarkerAtZero)
{
    BeatMap map = edit_test::song();
    // The time is written straight into the map, past the edit commands, so refresh_positions has
    // to run before the map is used.
    map.cues[0].t = 1.0;
    refresh_positions (map);
    start (map);
    model.set_selection ({ 1, 2, 3 });
    const double x = x_of (5.0);
    model.select_at (x, false, false);
    // Pressing a marker that is already selected with others keeps the group together, so the drag
    // moves all three.
    EXPECT_TRUE (model.pressedInGroup);
    // 5 s are about 217 pixels. The pressed marker at 5 s could go that far, but the one at 1 s
    // has just 1 s of room, and the group shares a single shift to keep its spacing: 1, 5 and 12 s
    // become 0, 4 and 11 s.
    EXPECT_TRUE (model.drag_flags (x - 5.0 * 1000.0 / 23.0, false));
    const EditorModel::Release move = model.release (x - 5.0 * 1000.0 / 23.0, false, false);
    ASSERT_TRUE (move.command);
    const auto* moved = std::get_if<MoveMarkers> (&*move.command);
    ASSERT_NE (moved, nullptr);
    EXPECT_EQ (moved->dt, -1.0);
    ASSERT_TRUE (run (*move.command).applied);
    EXPECT_EQ (cue_time (1), 0.0);
    EXPECT_EQ (cue_time (2), 4.0);
    EXPECT_EQ (cue_time (3), 11.0);
}

TEST_F (Gestures, ASnapThatWouldPassTheSongsStartIsDropped)
{
    // Pressed at 5.05 s with the earliest at 1 s, the pointer is held at 4.05 s; the beat at
    // 4.0 s lies within the snap radius but would take the earliest marker below 0.
    BeatMap map = edit_test::song();
    map.cues[0].t = 1.0;
    map.cues[1].t = 5.05;
    refresh_positions (map);
    start (map);
    model.set_snap_mode (1);
    model.set_selection ({ 1, 2 });
    const double x = x_of (5.05);
    model.select_at (x, false, false);
    // 300 pixels are 6.9 s, which would take the pressed marker to -1.85 s. The shift is first
    // held at -1 s, giving 4.05 s, and the snap is looked for from there; 4.0 s would need a shift
    // of -1.05 s.
    ASSERT_TRUE (model.drag_flags (x - 300.0, false));
    EXPECT_FALSE (model.markerDrag.target.found);
    EXPECT_DOUBLE_EQ (model.markerDrag.target.time, 4.05);
    EXPECT_EQ (model.markerDrag.text.find ("   on "), std::string::npos) << model.markerDrag.text;

    // Inside the range the same drag snaps to a beat and says so.
    ASSERT_TRUE (model.drag_flags (x - 20.0, false));
    // Nothing was released in between, so the 20 pixels count from the same press: 5.05 - 0.46 =
    // 4.59 s, near the beat at 4.5 s. That shift of -0.55 s leaves the earliest marker at 0.45 s,
    // so the snap stands.
    EXPECT_TRUE (model.markerDrag.target.found);
    EXPECT_NE (model.markerDrag.text.find ("   on bar "), std::string::npos) << model.markerDrag.text;
}

TEST_F (Gestures, ClicksOnASelectedStackWalkThroughItAndADoubleClickNamesTheFirst)
{
    BeatMap map = edit_test::song();
    // Ids 4, 5 and 6 become the names A, B and C, all at 6 s and therefore under the same pixel.
    for (std::int64_t id = 4; id <= 6; ++id)
        map.cues.push_back (marker_test::cue (id, 6.0, std::string (1, static_cast<char> ('A' + id - 4))));
    // The next id must lie above those given by hand, or a later added marker could repeat one.
    map.nextIds.cues = 7;
    refresh_positions (map);
    start (map);
    const double x = x_of (6.0);
    // The selection is read after the release, so the check doesn't depend on whether the press or
    // the release walks the stack.
    const auto click = [&] {
        model.select_at (x, false, false);
        (void) model.release (x, false, false);
        return model.selectedIds;
    };
    EXPECT_EQ (click(), (std::vector<std::int64_t> { 4 }));
    EXPECT_EQ (click(), (std::vector<std::int64_t> { 5 }));
    EXPECT_EQ (click(), (std::vector<std::int64_t> { 6 }));
    EXPECT_EQ (click(), (std::vector<std::int64_t> { 4 }));

    // A double click: the first click cycles on to B, the double click names A.
    EXPECT_EQ (click(), (std::vector<std::int64_t> { 5 }));
    model.select_at (x, false, false);
    (void) model.release (x, false, true);
    std::int64_t named = -1;
    // The marker to name comes back through the last argument; the false result doesn't mean that
    // none was found. Another step of the walk would have reached C, yet A is named and selected.
    EXPECT_FALSE (model.double_click_flags (x, false, named));
    EXPECT_EQ (named, 4);
    EXPECT_EQ (model.selectedIds, (std::vector<std::int64_t> { 4 }));
}

TEST_F (Gestures, CtrlClickingASelectedMarkerDeselectsItWithoutAMove)
{
    const double x = x_of (5.0);
    model.set_selection ({ 1, 2 });
    // The press itself takes marker 2 out of the selection and starts no drag, so the 40 pixels
    // that follow move neither it nor marker 1.
    model.select_at (x, false, true);
    EXPECT_EQ (model.selectedIds, (std::vector<std::int64_t> { 1 }));
    EXPECT_EQ (model.dragState, 0);
    EXPECT_FALSE (model.drag_flags (x + 40.0, false));
    EXPECT_FALSE (model.release (x + 40.0, false, false).command);
}

TEST_F (Gestures, ASectionStartStaysAHundredthFromItsNeighbours)
{
    BeatMap map = edit_test::song();
    map.sections.push_back (marker_test::section (3, 15.0, "Bridge"));
    refresh_positions (map);
    start (map);
    // A first step of 10 pixels gets the drag past its threshold; the time in the command comes
    // from where the pointer is released. The command is returned without being run, so both drags
    // from 9 s find Chorus still there.
    const auto drag_to = [&] (double from, double to) {
        model.press_section (x_of (from));
        EXPECT_EQ (model.dragState, 5);
        EXPECT_TRUE (model.drag_section (x_of (from) + (to > from ? 10.0 : -10.0), false));
        return model.release_section (x_of (to), false);
    };
    const auto left = drag_to (9.0, 0.0);
    ASSERT_TRUE (left);
    // The pointer asks for 0 s, but Verse starts at 1 s, so Chorus stops at 1.01 s. Towards the
    // right it stops at 14.99 s, before Bridge at 15 s.
    EXPECT_EQ (std::get<MoveSection> (*left).t, 1.0 + 0.01);
    const auto right = drag_to (9.0, 23.0);
    ASSERT_TRUE (right);
    EXPECT_EQ (std::get<MoveSection> (*right).t, 15.0 - 0.01);
    ASSERT_TRUE (run (*right).applied);
    const auto first = drag_to (1.0, 0.0);
    ASSERT_TRUE (first);
    // The first section has no neighbour on its left, so it may go all the way to 0 without the
    // hundredth's gap.
    EXPECT_EQ (std::get<MoveSection> (*first).t, 0.0);
}

TEST_F (Gestures, TimeSelectionsAreOrderedAndAtLeastTwoHundredthsLong)
{
    struct Case
    {
        const char* name;
        double a, b;
        std::optional<std::pair<double, double>> expected;
    };
    // As doubles, 5.02 - 5.0 comes out just under 0.02, hence the second case clears.
    const Case cases[] = {
        { "5 to 5.01 clears", 5.0, 5.01, std::nullopt },
        { "5 to 5.02 is a hair short and clears", 5.0, 5.02, std::nullopt },
        { "5 to 5.03 sets", 5.0, 5.03, std::pair { 5.0, 5.03 } },
        { "8 to 3 is 3 to 8", 8.0, 3.0, std::pair { 3.0, 8.0 } },
        { "past both ends is the song", -4.0, 99.0, std::pair { 0.0, 23.0 } },
    };
    for (const Case& c : cases)
    {
        // A selection is set beforehand so that a case without a result shows the old one being
        // cleared, not merely none being made.
        model.set_time_selection (1.0, 2.0);
        model.set_time_selection (c.a, c.b);
        ASSERT_EQ (model.timeSelection.has_value(), c.expected.has_value()) << c.name;
        if (c.expected)
        {
            EXPECT_EQ (model.timeSelection->start, c.expected->first) << c.name;
            EXPECT_EQ (model.timeSelection->end, c.expected->second) << c.name;
        }
    }
}

TEST_F (Gestures, IAndOSelectABeatOrKeepTheOtherEnd)
{
    model.clear_time_selection();
    // With no selection there is no other end to keep, so one beat is taken: 0.5 s after a start,
    // or 0.5 s before an end.
    model.set_time_selection_start (10.0);
    ASSERT_TRUE (model.timeSelection);
    EXPECT_EQ (model.timeSelection->start, 10.0);
    EXPECT_EQ (model.timeSelection->end, 10.5);

    model.set_time_selection (11.0, 12.0);
    model.set_time_selection_start (10.0);
    EXPECT_EQ (model.timeSelection->start, 10.0);
    EXPECT_EQ (model.timeSelection->end, 12.0);

    model.clear_time_selection();
    model.set_time_selection_end (10.0);
    EXPECT_EQ (model.timeSelection->start, 9.5);
    EXPECT_EQ (model.timeSelection->end, 10.0);
    // The selection from the last call is still there, so its start at 9.5 s is kept and the end
    // alone moves.
    model.set_time_selection_end (14.0);
    EXPECT_EQ (model.timeSelection->start, 9.5);
    EXPECT_EQ (model.timeSelection->end, 14.0);
}

TEST_F (Gestures, AnAddedMarkerIsSelectedOrSteppedToWhenAddedLive)
{
    model.set_selection ({ 3 });
    const auto add = model.add_marker_command (7.0, false);
    ASSERT_TRUE (add);
    EXPECT_EQ (std::get<AddMarker> (*add).name, "M1");
    const EditOutcome made = run (*add);
    ASSERT_TRUE (made.applied);
    EXPECT_EQ (model.selectedIds, made.changedMarkers);
    EXPECT_EQ (model.anchorId, made.changedMarkers.front());

    model.set_selection ({ 1 });
    const auto live = model.add_marker_command (15.0, false);
    // Added at the playhead, the marker leaves the selection on marker 1.
    const EditOutcome added = run (*live, AddedAt::playhead);
    ASSERT_TRUE (added.applied);
    EXPECT_EQ (model.selectedIds, (std::vector<std::int64_t> { 1 }));
    // The step goes straight to the new marker at 15 s, although those at 5, 7 and 12 s lie
    // between it and the selected one at 2 s.
    EXPECT_TRUE (model.step_marker (1));
    EXPECT_EQ (model.selectedIds, added.changedMarkers);
    EXPECT_EQ (model.playhead, 15.0);
}

TEST_F (Gestures, NudgesAndSectionCommands)
{
    model.set_selection ({ 1 });
    const auto fine = model.nudge_command (1, 2);
    ASSERT_TRUE (fine);
    EXPECT_EQ (std::get<MoveMarkers> (*fine).dt, 0.001);

    BeatMap map = edit_test::song();
    map.cues[0].t = 0.0;
    refresh_positions (map);
    start (map);
    model.set_selection ({ 1, 2 });
    // A shift that would be held at zero gives no command at all, so no empty edit reaches the
    // history.
    EXPECT_FALSE (model.nudge_command (-1, 0)) << "the selection touches the song's start";
    EXPECT_FALSE (model.merge_with_next_command (2)) << "the last section";
    // Merging a section with the next one is done by deleting the next one, so the command carries
    // id 2, not 1.
    EXPECT_EQ (std::get<DeleteSection> (*model.merge_with_next_command (1)).id, 2);

    // With Verse and Chorus these make nine sections, the last at 19 s, so the one asked for at
    // 20.5 s would be the tenth.
    for (std::int64_t id = 3; id <= 9; ++id)
        map.sections.push_back (marker_test::section (id, 10.0 + static_cast<double> (id), "S"));
    start (map);
    EXPECT_EQ (std::get<AddSection> (*model.add_section_command (20.5, false)).colour, "#56B4E9");
}

TEST (ClampShift, EveryMovedMarkerStaysInsideTheSong)
{
    // The arguments are the shift, the earliest and latest marker times and the song's length. A
    // shift of -5 is held at 0 - 1 = -1, and one of 50 at 23 - 12 = 11.
    EXPECT_EQ (clamp_shift (-5.0, 1.0, 12.0, 23.0), -1.0);
    EXPECT_EQ (clamp_shift (50.0, 1.0, 12.0, 23.0), 11.0);
    EXPECT_EQ (clamp_shift (0.5, 1.0, 12.0, 23.0), 0.5);
    // 0.1 + 0.2 rounds above 0.3: the shift is stepped until the sum stays inside.
    const double r = clamp_shift (1.0, 0.0, 0.1, 0.3);
    // The sum is checked rather than the shift, because the sum is the time a marker would get.
    EXPECT_LE (0.1 + r, 0.3);
    EXPECT_GE (0.0 + clamp_shift (-1.0, 0.1, 0.2, 1.0) + 0.1, 0.0);
    // Markers from 0 to 30 s in a 23 s song: an answer, not an endless walk of doubles.
    EXPECT_NEAR (clamp_shift (1.0, 0.0, 30.0, 23.0), -7.0, 1e-12);
}

TEST_F (Gestures, AfterEveryEditTheListsAreThoseOfAFreshModel)
{
    // Each edit keeps the markers before its first change and makes the rest: whatever it
    // changes, the model's lists must be those a model given the new map afresh would have.
    const auto fields = [] (const EditorMarker& m) { return std::tie (m.id, m.t, m.name, m.colour, m.note, m.section); };
    // The edits build on one another, so their order matters: marker 2 is renamed before it is
    // deleted, and marker 1 passes Drop at 12 s. The section added at 4 s changes no marker, yet
    // those at 5 s now belong to it, which is why the section is among the compared fields.
    const std::vector<std::pair<const char*, Command>> edits {
        { "a marker added last", AddMarker { 20.0, "Outro", std::nullopt, "", 0 } },
        { "a marker added first", AddMarker { 0.5, "Count", std::nullopt, "", 0 } },
        { "a marker added at another's time", AddMarker { 5.0, "Also", std::nullopt, "", 0 } },
        { "renamed", RenameMarker { 2, "Build" } },
        { "recoloured", RecolourMarkers { { 1 }, "#E69F00" } },
        { "a note written", SetMarkerNote { 3, "lights out" } },
        { "moved past another", MoveMarker { 1, 13.0 } },
        { "a section added between markers", AddSection { 4.0, "Bridge", std::nullopt, 0 } },
        { "deleted", DeleteMarkers { { 2 } } },
    };
    model.set_selection ({ 3 });
    for (const auto& [name, command] : edits)
    {
        ASSERT_TRUE (run (command).applied) << name;
        // This model is given the whole song at once, while the one under test has been carried
        // along through set_map.
        EditorModel fresh;
        fresh.set_width (1000.0);
        fresh.set_song (make_song_view (history.current(), "song.wav", ""));
        // The sizes must agree before the loop indexes both lists with the fresh model's count.
        ASSERT_EQ (model.markers.size(), fresh.markers.size()) << name;
        for (std::size_t i = 0; i < fresh.markers.size(); ++i)
            EXPECT_EQ (fields (model.markers[i]), fields (fresh.markers[i])) << name << ", marker " << i;
        ASSERT_EQ (model.shownMarkers.size(), fresh.shownMarkers.size()) << name;
        for (std::size_t i = 0; i < fresh.shownMarkers.size(); ++i)
            EXPECT_EQ (fields (model.shownMarkers[i]), fields (fresh.shownMarkers[i])) << name << ", shown marker " << i;
        // selectedBits runs parallel to the shown markers, so it has to grow and shrink with them.
        EXPECT_EQ (model.selectedBits.size(), model.shownMarkers.size()) << name;
    }
}

} // namespace
} // namespace velmora
