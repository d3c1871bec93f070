// The automatic-markers panel's form as a command over the editor's selection, its refusals,
// and the preview rows of a generator's result.

#include "core/editor/auto_marker_command.h"

#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <variant>

namespace velmora
{
namespace
{

// Eight bars of 4/4, beats 0.5 s apart, five hit lanes, markers 1 at 2 s, 2 at 5 s and 3 at
// 9 s, one section at 4 s.
EditorModel five_lane_model()
{
    // Eight bars of four beats at 0.5 s fill exactly the 16 s given as the length.
    BeatMap map = test::build_map (std::vector<test::BarSpec> (8), 0.0, 0.5, 16.0);
    // The order matters: show_lane takes the lane's index in this list, from 0 for kick to 4 for
    // full, and the lane names in a command come out in the same order.
    map.lanes = std::make_shared<const Lanes> (test::lanes_of_hits (
        { { "kick", { 1.0 } }, { "snare", { 2.0 } }, { "hihat", { 3.0 } }, { "bass", { 4.0 } }, { "full", { 5.0 } } }));
    for (std::int64_t id = 1; id <= 3; ++id)
    {
        Cue cue;
        cue.id = id;
        cue.t = id == 1 ? 2.0 : (id == 2 ? 5.0 : 9.0);
        map.cues.push_back (cue);
    }
    Section section;
    section.id = 7;
    section.t = 4.0;
    section.src = "user";
    map.sections.push_back (section);
    return test::model_of (map);
}

TEST (AutoMarkerCommand, EachMissingPreconditionIsItsSentence)
{
    // Each case starts from the same model and takes away one precondition. A form names only the
    // fields that matter; the others keep their defaults, so a change of those defaults can change
    // which refusal is met first.
    struct Case
    {
        const char* name;
        AutoMarkerForm form;
        std::vector<std::int64_t> selected;
        bool noSong;
        bool noLanes;
        const char* text;
    };
    const Case cases[] = {
        { "no song", {}, {}, true, false, "No song is open." },
        { "no section", { .range = 1 }, {}, false, false,
          "No section is selected. Click one in the section band, or choose the whole song." },
        { "one marker", { .range = 2 }, { 2 }, false, false,
          "The range runs from the first to the last selected marker: select two or more, or choose the whole song." },
        { "no lane shown", { .kind = 0 }, {}, false, true, "No lane is switched on, so no hit is shown. Switch a lane on at the right." },
        { "kind 7", { .kind = 7 }, {}, false, false, "Choose which markers to add." },
        { "kind -1", { .kind = -1 }, {}, false, false, "Choose which markers to add." },
    };
    for (const Case& c : cases)
    {
        // A fresh model for each case keeps a cleared song, a selection or hidden lanes from
        // leaking into the next.
        EditorModel model = five_lane_model();
        if (c.noSong)
            model.clear_song();
        model.set_selection (c.selected);
        // All five lanes have to be hidden, since one visible lane would be enough for a command
        // from hits.
        if (c.noLanes)
            for (std::uint64_t lane = 0; lane < 5; ++lane)
                model.show_lane (lane, false);
        const MarkerCommand made = auto_marker_command (c.form, model);
        // A refusal leaves the command empty and puts the reason into the text, so callers have to
        // test the command before reading it.
        EXPECT_FALSE (made.command) << c.name;
        EXPECT_EQ (made.text, c.text) << c.name;
    }
}

TEST (AutoMarkerCommand, AMarkerThatLeftTheSongIsRefused)
{
    EditorModel model = five_lane_model();
    model.set_selection ({ 1, 3 });
    // Id 99 belongs to no marker of the song and is written straight into the list, past
    // set_selection. Markers 1 and 3 would still give a range, but one lost marker refuses the
    // whole command.
    model.selectedIds.push_back (99);
    EXPECT_EQ (auto_marker_command ({ .range = 2 }, model).text, "The selected markers are not in this song any more.");
}

TEST (AutoMarkerCommand, HitLanesAreNamedOnlyWhenSomeAreHidden)
{
    EditorModel model = five_lane_model();
    model.set_hit_sensitivity (0.25);
    const MarkerCommand all = auto_marker_command ({ .kind = 0, .runs = 1 }, model);
    ASSERT_TRUE (all.command);
    const auto& every = std::get<AddMarkersFromHits> (*all.command);
    // An empty list means that all lanes are shown, not that none is. With every lane hidden no
    // command is made at all, so the two can't be confused.
    EXPECT_TRUE (every.lanes.empty());
    EXPECT_EQ (every.level, 0.25);
    EXPECT_EQ (every.runs, HitRuns::hits);

    // Hiding lanes 0, 2 and 4 leaves 1 and 3, snare and bass. Once a lane is hidden, the visible
    // ones are listed by name.
    for (const std::uint64_t lane : { 0u, 2u, 4u })
        model.show_lane (lane, false);
    const MarkerCommand two = auto_marker_command ({ .kind = 0 }, model);
    ASSERT_TRUE (two.command);
    EXPECT_EQ (std::get<AddMarkersFromHits> (*two.command).lanes, (std::vector<std::string> { "snare", "bass" }));
}

TEST (AutoMarkerCommand, TheFormCarriesTheRangeAndTheStoredSettings)
{
    EditorModel model = five_lane_model();
    model.set_selection ({ 1, 3 });
    model.select_section (7);
    // Density 9 and colouring 5 are outside the known choices, as a stored setting might be, and
    // fall back to normal and source instead of refusing the command.
    const AutoMarkerForm markers { .kind = 3, .range = 2, .density = 9, .pattern = "Cue {n}", .colouring = 5, .skipNear = false,
                                   .nearSeconds = 0.2 };
    const MarkerCommand cues = auto_marker_command (markers, model);
    ASSERT_TRUE (cues.command) << cues.text;
    const auto& suggest = std::get<SuggestCues> (*cues.command);
    EXPECT_EQ (suggest.density, CueDensity::normal);
    EXPECT_EQ (suggest.form.colouring, Colouring::source);
    EXPECT_EQ (suggest.form.near, NearMarkers::add);
    EXPECT_EQ (suggest.form.nearSeconds, 0.2);
    EXPECT_EQ (suggest.form.pattern, "Cue {n}");
    // The range runs from the first selected marker to the last: marker 1 is at 2 s and marker 3
    // at 9 s. Marker 2 at 5 s lies between them without being selected.
    EXPECT_EQ (suggest.form.t0, 2.0);
    EXPECT_EQ (suggest.form.t1, 9.0);
    // Section 7 is selected too, but range 2 follows the markers. The form carries either the two
    // times or a section, as the next command shows the other way round.
    EXPECT_FALSE (suggest.form.section);

    const MarkerCommand section = auto_marker_command ({ .kind = 1, .range = 1, .every = 2 }, model);
    ASSERT_TRUE (section.command);
    const auto& bars = std::get<AddMarkersFromBars> (*section.command);
    EXPECT_EQ (bars.every, 2);
    EXPECT_EQ (bars.form.section, 7);
    EXPECT_FALSE (bars.form.t0);

    // An unknown range number stands for the whole song, so the selected section must not slip
    // into the command.
    const MarkerCommand whole = auto_marker_command ({ .kind = 2, .range = 42 }, model);
    ASSERT_TRUE (whole.command);
    EXPECT_FALSE (std::get<AddMarkersFromSections> (*whole.command).form.section);
}

TEST (CandidateRows, NearMarkersAreLeftOutAndTakenAwayRowsComeFirstAtOneTime)
{
    const auto proposed = [] (double t, const char* name, std::optional<std::string> colour, bool near) {
        ProposedMarker marker;
        marker.t = t;
        marker.name = name;
        marker.colour = std::move (colour);
        marker.near = near;
        return marker;
    };
    AutoMarkerResult result;
    // The markers are deliberately out of time order, and one is marked near, so the rows have to
    // be both filtered and sorted. Of the three only Chorus and Outro remain.
    result.markers = { proposed (4.0, "Chorus", "#FF0000", false), proposed (2.0, "Near", std::nullopt, true),
                       proposed (8.0, "Outro", std::nullopt, false) };
    // These two are out of order as well. Old outro shares 8.0 s with the proposed Outro, which
    // makes it the case for a tie: the row taken away goes first. The expected times are 1.0, 4.0,
    // 8.0 and 8.0.
    result.taken_away = { { 9, 8.0, "Old outro", std::nullopt }, { 8, 1.0, "Old intro", "#00FF00" } };
    const std::vector<MarkerPreviewRow> rows = candidate_rows (result);
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0].name, "Old intro");
    EXPECT_EQ (rows[0].colour, "#00FF00");
    EXPECT_TRUE (rows[0].taken_away);
    EXPECT_EQ (rows[1].name, "Chorus");
    EXPECT_EQ (rows[2].name, "Old outro");
    EXPECT_TRUE (rows[2].taken_away);
    EXPECT_EQ (rows[3].name, "Outro");
    // A marker without a colour gives an empty string in its row, not a missing value.
    EXPECT_EQ (rows[3].colour, "");

    // The markers and the taken-away list are still filled, so it is the message alone that
    // empties the preview.
    result.message = "The range is empty.";
    EXPECT_TRUE (candidate_rows (result).empty());
}

} // namespace
} // namespace velmora
