// Gesture scripts against the windows and playheads they must leave.

#include "core/editor/editor_model.h"

#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using velmora::EditorModel;
using velmora::test::BarSpec;

// Both stand in for bad pointer positions, times and settings. A plain range check does not catch
// NaN, because every ordered comparison with it is false.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// 25 bars of 4/4, beats 1 s apart from 0 s: a song of 100 s.
velmora::BeatMap hundred_seconds()
{
    // Bar i, counted from 0, starts at 4 * i seconds, and beat i falls at i seconds. Later
    // expectations lean on this: the beat at 23 s has index 23, and 25.03 s lies in bar index 6.
    return velmora::test::build_map (std::vector<BarSpec> (25), 0.0, 1.0, 100.0);
}

// The tolerance absorbs rounding from zoom and scroll arithmetic. The step text is printed on
// failure, since one test calls this helper several times.
void expect_window (const EditorModel& model, double start, double length, const char* step)
{
    EXPECT_NEAR (model.viewStart, start, 1e-9) << step;
    EXPECT_NEAR (model.visibleSeconds, length, 1e-9) << step;
}

// With no song, setters must leave the window and the playhead alone instead of storing values
// that a later song would inherit.
TEST (EditorWindow, WithoutASongTheWindowIsHalfASecondFromZero)
{
    EditorModel model;
    expect_window (model, 0.0, 0.5, "constructed");
    EXPECT_EQ (model.zoom_position(), 0.0);
    model.set_view_start (3.0);
    model.wheel (500.0, 1.0, 0.0, false);
    model.set_playhead (5.0);
    expect_window (model, 0.0, 0.5, "after zoom, scroll, wheel and playhead");
    EXPECT_EQ (model.playhead, 0.0);
    model.begin_pan();
    // 100 pixels is far beyond the distance that turns a press into a pan, so the refusal comes
    // from the missing song and not from the threshold.
    EXPECT_FALSE (model.drag_pan (100.0));
    EXPECT_FALSE (model.step_bar (1));
    EXPECT_EQ (model.playhead_status().line, "0:00.00");
}

TEST (EditorWindow, AShortSongKeepsAHalfSecondWindowAtZero)
{
    // The song lasts 0.3 s, less than the 0.5 s window, so 0 is the one start the window can have
    // and each scroll below has to end there.
    auto model = velmora::test::model_of (velmora::test::build_map ({ { 1, 1, 4 } }, 0.1, 0.1, 0.3));
    expect_window (model, 0.0, 0.5, "new song");
    model.wheel (500.0, 0.0, 0.0, true);
    model.wheel (500.0, 3.0, 0.0, true);
    model.scroll_to_overview (900.0);
    model.begin_pan();
    // The result says that the gesture counts as a pan, not that the window moved: the start stays
    // clamped at 0.
    EXPECT_TRUE (model.drag_pan (-300.0));
    expect_window (model, 0.0, 0.5, "scrolled and panned");
}

TEST (EditorWindow, ZoomStopsAtItsBounds)
{
    auto model = velmora::test::model_of (hundred_seconds());
    expect_window (model, 0.0, 100.0, "the whole song");
    model.set_zoom_limit (0.00001); // 0.01 s over 1000 pixels: below the 0.05 s floor
    // The arguments are the wanted length and the time to hold in place. The request for 0.001 s
    // is below the limit's 0.01 s too, yet the 0.05 s floor decides, and the slider reads 1 at
    // that bound.
    model.zoom_around (0.001, 50.0);
    EXPECT_DOUBLE_EQ (model.visibleSeconds, 0.05);
    EXPECT_DOUBLE_EQ (model.zoom_position(), 1.0);
    model.set_zoom_limit (0.001); // 1 s over 1000 pixels
    // Raising the limit applies at once: the 0.05 s window is widened to 1 s without another zoom
    // call.
    EXPECT_DOUBLE_EQ (model.visibleSeconds, 1.0);
    // The length is capped at the song's 100 s. A window as long as the song can start only at 0,
    // whatever anchor was passed.
    model.zoom_around (1000.0, 50.0);
    expect_window (model, 0.0, 100.0, "zoomed out past the song");
    EXPECT_EQ (model.zoom_position(), 0.0);

    model.set_playhead (50.0);
    // The length is 100 * (1 / 100)^0.5 = 10 s. The playhead at 50 s was in the middle of the
    // window and stays there, so the start becomes 50 - 5 = 45 s.
    model.set_zoom_position (0.5); // halfway on the log scale between 100 s and 1 s
    expect_window (model, 45.0, 10.0, "slider at one half, around the playhead");
    EXPECT_NEAR (model.zoom_position(), 0.5, 1e-12);
    // Comparing the change count shows more than comparing the window would: a rejected request
    // must not even announce a change. The four calls cover a negative length, a NaN length, an
    // infinite anchor and a NaN slider position.
    const auto changes = model.changeCount;
    model.zoom_around (-1.0, 50.0);
    model.zoom_around (nan, 50.0);
    model.zoom_around (5.0, inf);
    model.set_zoom_position (nan);
    EXPECT_EQ (model.changeCount, changes);
}

TEST (EditorWindow, AWheelStepZoomsAroundThePointerOrScrolls)
{
    auto model = velmora::test::model_of (hundred_seconds());
    model.zoom_around (40.0, 0.0);
    model.set_view_start (30.0);
    // Pixel 250 of 1000 is a quarter of the way in, so the time is 30 + 0.25 * 40 = 40 s. It is
    // read before the wheel step because the step changes both start and length.
    const double under_pointer = model.time_at_x (250.0);
    model.wheel (250.0, 1.0, 0.0, false);
    // One step divides the length by 2^1.3, giving about 16.25 s. To keep 40 s under pixel 250,
    // the start has to move to about 35.94 s.
    EXPECT_NEAR (model.visibleSeconds, 40.0 / std::pow (2.0, 1.3), 1e-12);
    EXPECT_NEAR (model.time_at_x (250.0), under_pointer, 1e-9);

    const double length = model.visibleSeconds;
    const double start = model.viewStart;
    model.wheel (250.0, 1.0, 0.0, true);
    expect_window (model, start - 0.6 * length, length, "Shift scrolls back by 0.6 of the window");
    // The horizontal part is larger than the vertical 0.2, so the whole step is a scroll and the
    // vertical part does not zoom. Minus one moves forward by 0.6 of the window, which undoes the
    // Shift scroll exactly.
    model.wheel (250.0, 0.2, -1.0, false);
    expect_window (model, start, length, "a horizontal step scrolls forward");
    const auto changes = model.changeCount;
    model.wheel (nan, 1.0, 0.0, false);
    model.wheel (250.0, inf, 0.0, false);
    EXPECT_EQ (model.changeCount, changes);
}

// A gesture runs begin_pan, drag_pan, click_waveform. The drag distance decides whether the
// release still counts as a click, and the release ends the press either way.
TEST (EditorWindow, ThreePixelsAreAClickFourAPan)
{
    auto model = velmora::test::model_of (hundred_seconds());
    model.zoom_around (10.0, 0.0);
    model.set_view_start (20.0);

    model.begin_pan();
    EXPECT_FALSE (model.drag_pan (3.0));
    // At 100 pixels a second, pixel 503 is 20 + 5.03 = 25.03 s. The window did not shift during
    // the 3 pixel drag, so the release position maps straight to that time.
    EXPECT_TRUE (model.click_waveform (503.0, false));
    EXPECT_DOUBLE_EQ (model.playhead, 25.03);
    // Kind 1 is a bar, kind 2 a beat and kind 0 no selection. The index counts from 0, so bar 7
    // has index 6.
    EXPECT_EQ (model.gridSelectionKind, 1);
    EXPECT_EQ (model.gridSelectionIndex, 6u) << "bar 7 runs from 24 s to 28 s";
    EXPECT_EQ (model.panState, 0);

    model.begin_pan();
    // Dragging right by 4 pixels moves the start back by 0.04 s, from 20 s to 19.96 s. The release
    // that follows is refused and must leave the playhead where the earlier click put it.
    EXPECT_TRUE (model.drag_pan (4.0));
    expect_window (model, 19.96, 10.0, "the waveform follows the pointer");
    EXPECT_FALSE (model.click_waveform (504.0, false));
    EXPECT_DOUBLE_EQ (model.playhead, 25.03);

    EXPECT_FALSE (model.drag_pan (10.0)) << "no press";
    EXPECT_FALSE (model.click_waveform (500.0, false)) << "no press";
}

TEST (EditorWindow, AClickOnTheBeatBandSelectsABeatWithinTenPixels)
{
    auto model = velmora::test::model_of (hundred_seconds());
    model.zoom_around (10.0, 0.0);
    model.set_view_start (20.0); // 100 pixels a second
    struct Case
    {
        const char* name;
        double x;
        int kind;
        std::uint64_t index;
    };
    // Pixel 300 is 23 s, and 310 is exactly 10 pixels past that beat, so the bound is inclusive.
    // Pixel 392 is 8 pixels before beat 24 but 92 after beat 23. Pixel 350 is 50 pixels from both
    // and selects nothing.
    const Case cases[] = {
        { "on a beat", 300.0, 2, 23 },
        { "10 pixels after one", 310.0, 2, 23 },
        { "nearer the later beat", 392.0, 2, 24 },
        { "between beats", 350.0, 0, 0 },
    };
    for (const Case& c : cases)
    {
        // Every case needs its own press, because the click before it used up the last one.
        model.begin_pan();
        // A click between beats still returns true. That case follows one that selected beat 24,
        // so it also shows that a miss clears the old selection.
        EXPECT_TRUE (model.click_waveform (c.x, true)) << c.name;
        EXPECT_EQ (model.gridSelectionKind, c.kind) << c.name;
        EXPECT_EQ (model.gridSelectionIndex, c.index) << c.name;
    }
}

TEST (EditorWindow, FollowingPagesAfterThreeQuarters)
{
    auto model = velmora::test::model_of (hundred_seconds());
    model.zoom_around (10.0, 0.0);
    model.set_view_start (10.0);
    // Three quarters of the window from 10 s to 20 s is 17.5 s. Past it, the window is placed so
    // that the playhead sits a quarter in: 17.6 - 2.5 = 15.1 s. A playhead before the window gets
    // the same placement, 9.9 - 2.5 = 7.4 s.
    model.follow_playback (17.6);
    expect_window (model, 15.1, 10.0, "past three quarters");
    model.set_view_start (10.0);
    model.follow_playback (9.9);
    expect_window (model, 7.4, 10.0, "before the window");
    model.set_view_start (10.0);
    model.follow_playback (17.4);
    expect_window (model, 10.0, 10.0, "inside three quarters");

    // Turning following off holds the window still, while the playhead goes on tracking the
    // reported time.
    model.following = false;
    model.follow_playback (30.0);
    expect_window (model, 10.0, 10.0, "not following");
    EXPECT_EQ (model.playhead, 30.0);

    const auto changes = model.changeCount;
    model.follow_playback (30.0);
    EXPECT_EQ (model.changeCount, changes) << "the host at the playhead changes nothing";

    // The flag tells a host's position from a standalone one. A standalone step has to exceed 0.02
    // s to count, while a host's step of that same size is taken.
    model.follow_playhead (0.0, true);
    model.follow_playhead (0.02, false);
    EXPECT_EQ (model.playhead, 0.0) << "a standalone step of exactly 0.02 s is ignored";
    model.follow_playhead (0.02, true);
    EXPECT_EQ (model.playhead, 0.02);
    // Times past the end are clamped to the song's 100 s, and the NaN that follows is dropped. At
    // the end itself, playhead_before_end is already false.
    model.follow_playhead (500.0, false);
    EXPECT_EQ (model.playhead, 100.0);
    model.follow_playback (nan);
    EXPECT_EQ (model.playhead, 100.0);
    EXPECT_FALSE (model.playhead_before_end());
}

TEST (EditorWindow, APlayheadOutsideTheWindowReappearsAtAFifth)
{
    auto model = velmora::test::model_of (hundred_seconds());
    model.zoom_around (10.0, 0.0);
    // The window is 0 s to 10 s, so 50 s is outside it. The new start is 50 - 10 / 5 = 48 s, which
    // leaves more room after the playhead than before it.
    model.set_playhead (50.0);
    expect_window (model, 48.0, 10.0, "brought into view");
    model.set_playhead (55.0);
    expect_window (model, 48.0, 10.0, "already in view");
    // The playhead is clamped to 0 first. A fifth of the window before that would be -2 s, so the
    // start is clamped to 0 as well.
    model.set_playhead (-4.0);
    EXPECT_EQ (model.playhead, 0.0);
    expect_window (model, 0.0, 10.0, "clamped to the song");
    // The overview maps its width to the whole song: pixel 500 of 1000 is 50 s, and half a window
    // before that is 45 s. The playhead stays at 0.
    model.scroll_to_overview (500.0);
    expect_window (model, 45.0, 10.0, "centred on the overview's time");
}

TEST (EditorWindow, StepBarEdges)
{
    // A lead-in: the first bar starts at 2 s; bars of 4 s.
    auto model = velmora::test::model_of (velmora::test::build_map ({ {}, {}, {} }, 2.0, 1.0, 20.0));
    struct Case
    {
        const char* name;
        double from;
        int direction;
        bool moved;
        double to;
        int kind;
    };
    // Bars start at 2, 6 and 10 s. Just after a start counts as being on it, so stepping back from
    // 10.0000005 s reaches 6 s and not 10 s. From the lead-in a step back goes to 0, where no bar
    // is selected.
    const Case cases[] = {
        { "back from just after a bar start", 10.0 + 5e-7, -1, true, 6.0, 1 },
        { "back from inside the first bar", 3.0, -1, true, 2.0, 1 },
        { "back from the lead-in", 1.0, -1, true, 0.0, 0 },
        { "back from 0", 0.0, -1, false, 0.0, 0 },
        { "forward from the lead-in", 1.0, 1, true, 2.0, 1 },
        { "forward from a bar start", 6.0, 1, true, 10.0, 1 },
        { "forward from the last bar's start", 10.0, 1, false, 10.0, 0 },
        { "no direction", 3.0, 0, false, 3.0, 0 },
    };
    for (const Case& c : cases)
    {
        model.set_playhead (c.from);
        // Clearing the kind by hand keeps a bar selected by the previous case from hiding a step
        // that selects nothing.
        model.gridSelectionKind = 0;
        EXPECT_EQ (model.step_bar (c.direction), c.moved) << c.name;
        EXPECT_DOUBLE_EQ (model.playhead, c.to) << c.name;
        EXPECT_EQ (model.gridSelectionKind, c.kind) << c.name;
    }
}

TEST (EditorWindow, NonFiniteSettingsAreIgnored)
{
    auto model = velmora::test::model_of (hundred_seconds());
    model.set_width (800.0);
    model.set_width (nan);
    model.set_width (inf);
    EXPECT_EQ (model.widthPixels, 800.0);
    // A finite width below one pixel is raised to 1 instead of being ignored, which keeps
    // divisions by the width defined.
    model.set_width (0.2);
    EXPECT_EQ (model.widthPixels, 1.0);
    model.set_zoom_limit (nan);
    model.set_zoom_limit (inf);
    EXPECT_EQ (model.zoomLimit, 0.0);
    model.set_zoom_limit (-3.0);
    EXPECT_EQ (model.zoomLimit, 0.0);
    // After all the rejected values the mapping still works: 5 s in a 10 s window over 1000 pixels
    // is pixel 500.
    model.set_width (1000.0);
    model.zoom_around (10.0, 0.0);
    EXPECT_DOUBLE_EQ (model.x_of_time (5.0), 500.0);
}

TEST (EditorWindow, SensitivityIsClampedAndTheSameValueChangesNothing)
{
    auto map = hundred_seconds();
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::lanes_of_hits ({ { "kick", { 1.0, 2.0 } } }));
    auto model = velmora::test::model_of (map);
    EXPECT_EQ (model.hitSensitivity, 0.5);
    // The setting is clamped to the range 0 to 1. Setting 1.0 again afterwards, or NaN, must not
    // raise the change count.
    model.set_hit_sensitivity (1.7);
    EXPECT_EQ (model.hitSensitivity, 1.0);
    const auto changes = model.changeCount;
    model.set_hit_sensitivity (1.0);
    model.set_hit_sensitivity (nan);
    EXPECT_EQ (model.changeCount, changes);
    EXPECT_EQ (model.shown_hit_count (0), 2u) << "salience 1 reaches every level";
}

TEST (EditorModel, ANewViewKeepsTheWindowUnlessTheLanesDiffer)
{
    auto map = hundred_seconds();
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::lanes_of_hits ({ { "kick", { 1.0 } }, { "snare", { 2.0 } } }));
    auto model = velmora::test::model_of (map);
    // The zoom, playhead, hidden lane and time selection are all moved off their defaults, so that
    // keeping them and resetting them give different results below.
    model.zoom_around (10.0, 0.0);
    model.set_playhead (42.0);
    model.show_lane (1, false);
    model.timeSelection = velmora::TimeSelection { 3.0, 4.0 };

    model.set_song_view (velmora::test::view_of (map));
    EXPECT_EQ (model.playhead, 42.0);
    EXPECT_EQ (model.visibleSeconds, 10.0);
    EXPECT_FALSE (model.lane_shown (1));
    EXPECT_TRUE (model.timeSelection);

    auto one_lane = map;
    one_lane.lanes = std::make_shared<const velmora::Lanes> (velmora::test::lanes_of_hits ({ { "kick", { 1.0 } } }));
    // One lane instead of two marks this as another song, so everything kept by the previous call
    // goes back to its starting state.
    model.set_song_view (velmora::test::view_of (one_lane));
    EXPECT_EQ (model.playhead, 0.0);
    expect_window (model, 0.0, 100.0, "a new song");
    EXPECT_EQ (model.shown_lane_count(), 1u);
    EXPECT_FALSE (model.timeSelection);
}

TEST (EditorModel, ListsAreSortedAndFilteredAndTheSelectionSurvivesByIdentity)
{
    auto map = hundred_seconds();
    map.lanes = std::make_shared<const velmora::Lanes> (velmora::test::lanes_of_hits ({ { "kick", { 1.0 } }, { "snare", { 2.0 } } }));
    const auto cue = [] (std::int64_t id, double t, const char* name) {
        velmora::Cue c;
        c.id = id;
        c.t = t;
        c.name = name;
        return c;
    };
    // The cues are out of order on purpose. Ids 4 and 2 share 30 s and arrive with 4 first, so the
    // expected 2, 4 shows that ties are ordered by id and not by arrival.
    map.cues = { cue (4, 30.0, "Kick"), cue (2, 30.0, "M2"), cue (1, 5.0, "M1"), cue (3, 60.0, "Snare") };
    velmora::Section verse;
    verse.id = 7;
    verse.t = 20.0;
    verse.name = "Verse";
    verse.src = "user";
    velmora::Section intro = verse;
    intro.id = 8;
    intro.t = 10.0;
    intro.src = "engine";
    map.sections = { verse, intro };
    auto model = velmora::test::model_of (map);

    std::vector<std::int64_t> ids;
    for (const auto& m : model.markers)
        ids.push_back (m.id);
    EXPECT_EQ (ids, (std::vector<std::int64_t> { 1, 2, 4, 3 }));
    ASSERT_EQ (model.sections.size(), 2u);
    EXPECT_EQ (model.sections[0].id, 8);
    // A section ends where the next one starts, and the last ends with the song. The marker at 5 s
    // precedes the first section and has none. The others refer to a section by its position in
    // the sorted list, not by its id.
    EXPECT_EQ (model.sections[0].end, 20.0);
    EXPECT_EQ (model.sections[1].end, 100.0);
    EXPECT_TRUE (model.sections[1].userMade);
    EXPECT_FALSE (model.markers[0].section);
    EXPECT_EQ (model.markers[1].section, 1u);

    model.selectedIds = { 4, 3 };
    model.selectedSection = 7;
    // Setting the map again rebuilds the bits from the selected ids. The markers are in the order
    // 1, 2, 4, 3, so ids 4 and 3 set the last two bits.
    model.set_map (model.map);
    EXPECT_EQ (model.selectedBits, (std::vector<std::uint8_t> { 0, 0, 1, 1 }));

    model.show_lane (0, false); // the kick lane's markers go
    EXPECT_EQ (model.hidden_lane_sources(), (std::vector<std::string> { "Kick" }));
    EXPECT_EQ (model.shownMarkers.size(), 3u);
    // Hiding a lane also drops its markers from the selection, so id 4 goes and id 3 stays.
    EXPECT_EQ (model.selectedIds, (std::vector<std::int64_t> { 3 }));
    // The repeated name is reduced to one, which is why the later filter with a single "Snare"
    // counts as equal and changes nothing.
    model.set_name_filter (std::vector<std::string> { "Snare", "Snare" });
    EXPECT_EQ (model.shownMarkers.size(), 1u);
    const auto changes = model.markerChangeCount;
    model.set_name_filter (std::vector<std::string> { "Snare" });
    EXPECT_EQ (model.markerChangeCount, changes);

    // The model shares its map as const, so the test edits a copy and hands that over. Section id
    // 7 is then gone, and its selection is cleared.
    auto no_sections = *model.map;
    no_sections.sections.clear();
    model.set_map (std::make_shared<const velmora::BeatMap> (no_sections));
    EXPECT_FALSE (model.selectedSection);
}

TEST (EditorModel, ShownHitsAndKeptFillsFollowTheSensitivity)
{
    auto map = hundred_seconds();
    velmora::Lanes lanes = velmora::test::lanes_of_hits ({ { "kick", { 1.0, 2.0, 3.0 } }, { "snare", { 1.5 } } });
    lanes.hits[0].salience = { 0.9, 0.2, 0.9 };
    // The run covers all three kick hits with a value of 0.8. At the default sensitivity of 0.5 it
    // is kept and carries the 0.2 hit along. At 0.85 it falls away, and hits 0 and 2 remain on
    // their own 0.9.
    lanes.runs.push_back ({ "kick", 1.0, 3.0, 3, 0.8, {} });
    map.lanes = std::make_shared<const velmora::Lanes> (lanes);
    auto model = velmora::test::model_of (map);
    EXPECT_EQ (model.keptFills, (std::vector<std::uint64_t> { 0 }));
    EXPECT_EQ (model.shown_hit_count (0), 3u) << "the run keeps its weak hit";
    model.set_hit_sensitivity (0.85);
    EXPECT_TRUE (model.keptFills.empty());
    EXPECT_EQ (model.laneHitIndices[0], (std::vector<std::uint64_t> { 0, 2 }));
    // The ticks span all shown lanes: two kick hits and one snare hit. Hiding the snare lane
    // leaves two.
    EXPECT_EQ (model.ticks().hits.size(), 3u);
    model.show_lane (1, false);
    EXPECT_EQ (model.shown_hits(), (std::vector<double> { 1.0, 3.0 }));
    EXPECT_EQ (model.ticks().hits.size(), 2u);
}

TEST (EditorModel, AdvanceTime)
{
    struct Case
    {
        const char* name;
        double base, subtract, add, rate, expected;
    };
    // The result is the base, less the subtraction, plus the addition times the rate. At half
    // speed that is 10 + 2 * 0.5 = 11. In the last case 0.1 - 1 is negative and becomes 0.
    const Case cases[] = {
        { "plain", 10.0, 0.5, 2.0, 1.0, 11.5 },
        { "at half speed", 10.0, 0.0, 2.0, 0.5, 11.0 },
        { "a rate of 0 counts as 1", 10.0, 0.0, 2.0, 0.0, 12.0 },
        { "a negative subtraction counts as 0", 10.0, -3.0, 1.0, 1.0, 11.0 },
        { "never below 0", 0.1, 1.0, 0.0, 1.0, 0.0 },
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ (velmora::advance_time (c.base, c.subtract, c.add, c.rate), c.expected) << c.name;
}

} // namespace
