/*
 * Drives the list model on small and large maps and compares the ids shown, the ticks, the texts
 * and the commands it returns. A rebuild takes in a snapshot of the map; sort and filters then
 * decide which row indexes stand in visible, and clicks and arrow keys act on positions there.
 * Ticks, anchor and current row are held by marker id, so they can follow a marker through a
 * rebuild or a new order. Some tests also bound the work done, by how far a counter moves or by
 * which text buffers survive.
 */
#include "core/markerlist/marker_list_model.h"
#include "core/markerlist/name_groups.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace
{

using velmora::MarkerListColumn;
using Ids = std::vector<std::int64_t>;

// Twelve markers of several families, one second apart or so, with two sections.
std::shared_ptr<const velmora::BeatMap> list_map (const std::vector<std::string>& extra_names = {})
{
    auto map = velmora::test::build_map ({ {} }, 0.0, 0.5, 200.0);
    struct M { double t; const char* name; const char* src; const char* lane; const char* note; };
    const M markers[] = {
        { 10, "M10", "user", "", "" },          { 20, "M2", "user", "", "" },
        { 30, "Kick", "hits", "kick", "" },     { 40, "Verse", "user", "", "after the kick" },
        { 50, "Verse", "user", "", "" },        { 60, "Chorus", "user", "", "" },
        { 70, "Kick + Snare", "hits", "", "" }, { 83.5, "Bar 3", "bars", "", "" },
        { 90, "", "user", "", "" },             { 100, "Snare fill 2/4", "hits", "snare", "" },
        { 110, "Verse 1", "user", "", "" },     { 115, "Verse 2", "user", "", "" },
    };
    // Ids count up in the order of the table, which is also time order, so in a newly opened list
    // marker n stands at position n - 1. The tests below lean on this when they click by position
    // and compare by id.
    std::int64_t id = 1;
    for (const M& m : markers)
    {
        velmora::Cue cue;
        cue.id = id++;
        cue.t = m.t;
        cue.name = m.name;
        cue.src = m.src;
        if (*m.lane != '\0')
            cue.lane = m.lane;
        cue.set_note (m.note);
        map.cues.push_back (cue);
    }
    for (const std::string& name : extra_names)
    {
        velmora::Cue cue;
        cue.id = id++;
        cue.t = 150.0;
        cue.name = name;
        map.cues.push_back (cue);
    }
    // Markers 1 and 2 lie before the first section. Marker 6 lies at 60.0, the very start of the
    // second, and counts as inside it.
    velmora::Section verse;
    verse.id = 1;
    verse.t = 25.0;
    verse.name = "Verse part";
    velmora::Section chorus = verse;
    chorus.id = 2;
    chorus.t = 60.0;
    chorus.name = "Chorus part";
    map.sections = { verse, chorus };
    return std::make_shared<const velmora::BeatMap> (std::move (map));
}

velmora::MarkerListModel open_list()
{
    velmora::MarkerListModel model;
    model.rebuild (list_map());
    return model;
}

// Entries of visible are indexes into rows, not ids. Turning them into ids gives the shown order
// in a form that can be compared under any sort or filter.
Ids visible_ids (const velmora::MarkerListModel& model)
{
    Ids ids;
    for (const std::size_t i : model.visible)
        ids.push_back (model.rows[i].id);
    return ids;
}

// Gives the position among the shown rows, which is what click_row takes. For a marker that is
// hidden or gone, value() throws and the test fails.
std::size_t at (const velmora::MarkerListModel& model, std::int64_t id)
{
    return model.row_of (id).value();
}

TEST (MarkerListWithoutSong, NoMarkersNoClicksNoTimes)
{
    velmora::MarkerListModel model;
    model.rebuild (nullptr);
    EXPECT_EQ (model.summary(), "No markers");
    EXPECT_TRUE (model.click_row (0, false, false).empty());
    // 12 could be typed as a time, but no row stands at position 0, so there is neither a command
    // nor a complaint to show.
    const auto typed = model.time_command (0, "12", {});
    EXPECT_FALSE (typed.command.has_value());
    EXPECT_EQ (typed.refusal, "");
}

TEST (MarkerListFilters, ABlankSearchHidesNothingButCountsAsAFilter)
{
    auto model = open_list();
    EXPECT_EQ (model.summary(), "12 markers");
    // The result does not tell whether the filter changed but whether ticks were lost by it;
    // hiding the source of a ticked row, in a later test, gives true.
    EXPECT_FALSE (model.set_search (" ")) << "nothing was ticked";
    EXPECT_EQ (model.visible.size(), 12u);
    EXPECT_EQ (model.summary(), "12 of 12 markers");
    EXPECT_FALSE (model.set_search (" ")) << "unchanged";
}

TEST (MarkerListFilters, EverySearchWordMustOccurInSomeFieldWithoutCase)
{
    auto model = open_list();
    // The words may be found in different fields of a row. Marker 7 has kick in its name but lies
    // in the chorus section, and marker 5 has verse but no kick, so both drop out.
    model.set_search ("kick  verse");
    EXPECT_EQ (visible_ids (model), (Ids { 3, 4 })) << "Kick in the Verse part, and a Verse whose note names the kick";
    model.set_search ("KICK");
    EXPECT_EQ (visible_ids (model), (Ids { 3, 4, 7 }));
    // The eight are the markers whose src is user: 1, 2, 4, 5, 6, 9, 11 and 12. None of their
    // names, notes or sections holds the word.
    model.set_search ("you");
    EXPECT_EQ (model.visible.size(), 8u) << "the source label is searched too";
}

TEST (MarkerListFilters, HidingATickedKickRowUnticksItAndSaysSo)
{
    auto model = open_list();
    model.click_row (at (model, 3), false, false);
    EXPECT_EQ (model.tickedIds, (Ids { 3 }));
    EXPECT_TRUE (model.set_hidden_sources ({ velmora::lane_marker_name ("kick") }));
    EXPECT_FALSE (model.row_of (3).has_value());
    EXPECT_TRUE (model.row_of (7).has_value()) << "Kick + Snare stays while Snare is shown";
    EXPECT_TRUE (model.tickedIds.empty());
    EXPECT_EQ (model.hiddenCount, 1u);
    EXPECT_EQ (model.summary(), "11 of 12 markers");
}

TEST (MarkerListFilters, SectionModes)
{
    auto model = open_list();
    // The first number is the mode and the second a section id. Mode 1 shows the markers of that
    // section; mode 2, below, shows those before the first section, at 10 and 20 seconds.
    model.set_section_filter ({ 1, 2 });
    EXPECT_EQ (visible_ids (model), (Ids { 6, 7, 8, 9, 10, 11, 12 }));
    model.set_section_filter ({ 2, 0 });
    EXPECT_EQ (visible_ids (model), (Ids { 1, 2 }));
}

TEST (MarkerListNameFilter, ANewFamilyAfterAnEditIsShownAndEveryGroupMeansNoFilter)
{
    auto model = open_list();
    // Names that differ only in the number at their end share one key, so the key of Verse 1 also
    // shows Verse 2. The plain Verse of markers 4 and 5 is a group of its own.
    const std::string verses = velmora::name_group_key ("Verse 1");
    model.set_name_filter (std::vector<std::string> { verses });
    EXPECT_EQ (visible_ids (model), (Ids { 11, 12 }));
    EXPECT_EQ (velmora::name_filter_label (model.nameFilter), "Verse 1, 2, 3 ...");

    // A rebuild adds the key of a name family that was not there before to the filter, so that a
    // marker just made does not vanish from the list.
    model.rebuild (list_map ({ "Outro" }));
    EXPECT_EQ (model.nameFilter, (std::vector<std::string> { verses, "Outro" })) << "byte order: the family mark sorts first";
    EXPECT_EQ (visible_ids (model), (Ids { 11, 12, 13 }));

    // Choosing every group drops the filter altogether, unlike the empty list further down, which
    // is a filter that lets nothing through.
    model.set_name_filter (model.name_groups());
    EXPECT_FALSE (model.nameFilter.has_value());
    EXPECT_EQ (velmora::name_filter_label (model.nameFilter), "All names");

    model.set_name_filter (std::vector<std::string> {});
    EXPECT_TRUE (model.visible.empty()) << "an empty list shows no row";
    EXPECT_EQ (velmora::name_filter_label (model.nameFilter), "No names");
}

TEST (MarkerListNameFilter, UntickingOneOfThousandsOfNamesLooksEachUpInTheLogOfTheKeys)
{
    // Plain names (no digits at their end), each its own group.
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i)
        names.push_back ("Take " + std::string (1, static_cast<char> ('a' + i % 26)) + std::to_string (i) + "x");
    velmora::MarkerListModel model;
    model.rebuild (list_map (names));
    auto keys = model.name_groups();
    const std::size_t groups = keys.size();
    ASSERT_GT (groups, names.size());
    const std::string gone = velmora::name_group_key (names[100]);
    keys.erase (std::find (keys.begin(), keys.end(), gone));

    const auto before = velmora::name_filter_key_comparisons();
    model.set_name_filter (keys);
    // Over 4108 rows the bound below comes to 57512 comparisons; looking through all of the 4096
    // or more keys for each row would take near 17 million.
    const auto comparisons = velmora::name_filter_key_comparisons() - before;
    EXPECT_EQ (model.visible.size(), model.rows.size() - 1);
    // A search of 13 steps a name; every key looked at a name costs the rows times the keys.
    EXPECT_LE (comparisons, model.rows.size() * 14) << comparisons;
}

TEST (MarkerListTicks, ASelectionFromOutsideFindsItsRowsBySearchInEveryOrder)
{
    // Thousands of markers, some sharing a time and some a name; the list's selection follows
    // the editor's at each change of it, as the panel asks.
    std::vector<std::string> names;
    for (int i = 0; i < 4096; ++i)
        names.push_back ("Take " + std::to_string (i % 700));
    auto map = std::const_pointer_cast<velmora::BeatMap> (list_map (names));
    // k / 3 is a whole-number division, so markers share a time in threes: k of 12, 13 and 14, the
    // ids 13 to 15, all land on 124.0. Times still never fall from one marker to the next.
    for (std::size_t k = 12; k < map->cues.size(); ++k)
        map->cues[k].t = 120.0 + static_cast<double> (k / 3);
    velmora::MarkerListModel model;
    model.rebuild (map);
    struct Order
    {
        MarkerListColumn column;
        bool ascending;
        const char* search;
    };
    const Order orders[] = { { MarkerListColumn::byTime, true, "" }, { MarkerListColumn::byTime, false, "" },
                             { MarkerListColumn::byName, true, "" }, { MarkerListColumn::byName, false, "" },
                             { MarkerListColumn::byName, true, "take 1" } };
    for (const auto& order : orders)
    {
        model.set_sort (order.column, order.ascending);
        (void) model.set_search (order.search);
        const std::string name = std::string (order.ascending ? "up " : "down ") + order.search;
        for (const std::int64_t id : { 1, 7, 13, 14, 15, 2000, 4108, 4200 })
        {
            std::optional<std::size_t> shown;
            // A plain walk through the shown rows gives the expected position without the searches
            // under test. It stays empty when the row is hidden or the id belongs to no marker, as
            // 4200 does.
            for (std::size_t p = 0; p < model.visible.size(); ++p)
                if (model.rows[model.visible[p]].id == id)
                    shown = p;
            const auto reads = model.rowReads;
            model.tick_ids ({ id });
            EXPECT_EQ (model.row_of (id), shown) << name << " " << id;
            // A marker hidden by the search is ticked all the same: under "take 1" marker 1 has no
            // shown row, yet its id is in tickedIds.
            EXPECT_EQ (model.tickedIds, id <= 4108 ? Ids { id } : Ids {}) << name << " " << id;
            // Searches of 13 steps among the rows for the ids ticked before (up to three) and
            // the one ticked now, and among those shown for its place: every row read once
            // would be 4108.
            EXPECT_LE (model.rowReads - reads, 6u * 16u) << name << " " << id;
        }
        // Doubled ids collapse and the rest come out sorted. The three ticks left here are what
        // the first selection of the next order has to take away.
        model.tick_ids ({ 14, 3, 14, 99 });
        EXPECT_EQ (model.tickedIds, (Ids { 3, 14, 99 })) << name;
    }
}

TEST (MarkerListSorting, NamesSortNaturallyAndEqualNamesKeepTimeOrderBothWays)
{
    auto model = open_list();
    model.sort_by (MarkerListColumn::byName);
    EXPECT_LT (at (model, 2), at (model, 1)) << "M2 before M10";
    EXPECT_LT (at (model, 4), at (model, 5));
    EXPECT_EQ (model.rows[model.visible.front()].name, "");

    // Asking again for the column in use turns the order round, while a change of column starts
    // ascending, as the step back to byTime shows. A mere reversal would put marker 5 before 4,
    // which the check below rules out.
    model.sort_by (MarkerListColumn::byName);
    EXPECT_FALSE (model.ascending);
    EXPECT_LT (at (model, 1), at (model, 2)) << "M10 first when descending";
    EXPECT_LT (at (model, 4), at (model, 5)) << "the two Verse rows keep their time order";

    model.sort_by (MarkerListColumn::byTime);
    EXPECT_EQ (model.sortColumn, MarkerListColumn::byTime);
    EXPECT_TRUE (model.ascending);
    EXPECT_EQ (visible_ids (model), (Ids { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }));
    model.set_sort (MarkerListColumn::byTime, false);
    // visible holds row indexes, so 11 is the row of marker 12: rows keep their own order and only
    // visible is sorted.
    EXPECT_EQ (model.visible.front(), 11u);
}

TEST (MarkerListTicks, ShiftAndCtrlClicks)
{
    auto model = open_list();
    EXPECT_EQ (model.click_row (2, true, false), (Ids { 3 })) << "shift without an anchor is a plain click";
    EXPECT_EQ (model.anchor, 3);
    EXPECT_EQ (model.click_row (5, true, false), (Ids { 3, 4, 5, 6 }));
    EXPECT_EQ (model.anchor, 3) << "a range keeps its anchor";
    EXPECT_EQ (model.currentRow, 6);
    EXPECT_EQ (model.click_row (8, false, true), (Ids { 3, 4, 5, 6, 9 }));
    EXPECT_EQ (model.click_row (4, false, true), (Ids { 3, 4, 6, 9 })) << "ctrl unticks a ticked row";
    // Unticking sets the anchor too, so the next range starts from a row that has no tick at that
    // moment.
    EXPECT_EQ (model.anchor, 5);
    // The range runs from the anchor 5 to marker 7 and is joined to the ticks 3, 4, 6 and 9, which
    // ctrl keeps.
    EXPECT_EQ (model.click_row (6, true, true), (Ids { 3, 4, 5, 6, 7, 9 })) << "ctrl keeps the other ticks";
    EXPECT_EQ (model.click_row (0, false, false), (Ids { 1 }));
    EXPECT_EQ (model.click_row (40, false, false), (Ids { 1 })) << "past the end changes nothing";
    EXPECT_EQ (model.ticked_count(), 1u);
}

TEST (MarkerListTicks, ArrowKeysAndTicksFromTheEditor)
{
    auto model = open_list();
    EXPECT_EQ (model.move_current (1, false), 0u);
    // The second argument extends the range as shift does: the anchor stays at marker 1 while the
    // current row moves on to 3.
    EXPECT_EQ (model.move_current (1, true), 1u);
    EXPECT_EQ (model.move_current (1, true), 2u);
    EXPECT_EQ (model.tickedIds, (Ids { 1, 2, 3 }));
    EXPECT_EQ (model.move_current (-1, false), 1u);
    EXPECT_EQ (model.tickedIds, (Ids { 2 }));
    EXPECT_EQ (model.move_current (-1, false), 0u);
    EXPECT_FALSE (model.move_current (-1, false).has_value()) << "nothing above the first row";

    // One id from outside also becomes the anchor and the current row. With two, as below, both
    // stay where they were, and the id 404, which no marker has, is dropped.
    model.tick_ids ({ 7 });
    EXPECT_EQ (model.anchor, 7);
    EXPECT_EQ (model.currentRow, 7);
    model.tick_ids ({ 8, 9, 404 });
    EXPECT_EQ (model.tickedIds, (Ids { 8, 9 }));
    EXPECT_EQ (model.anchor, 7) << "two ticks leave anchor and current row";
    EXPECT_EQ (model.tick_all().size(), 12u);
}

TEST (MarkerListTicks, RebuildKeepsTicksByIdAndDropsGoneMarkers)
{
    auto model = open_list();
    model.tick_ids ({ 12 });
    model.click_row (at (model, 2), false, true);
    // A second map built from the same table holds equal ids in other objects, so the ticks can
    // only be matched by id. Its last marker, the ticked 12, is then taken away.
    auto map = std::make_shared<velmora::BeatMap> (*list_map());
    map->cues.pop_back();
    model.rebuild (map);
    EXPECT_EQ (model.tickedIds, (Ids { 2 }));
    EXPECT_EQ (model.anchor, 2);
    EXPECT_EQ (model.rows.size(), 11u);
}

TEST (MarkerListCommands, TypedTimes)
{
    auto model = open_list();
    const std::size_t bar3 = at (model, 8);
    ASSERT_EQ (model.rows[7].timecodeText, "00:01:23:15");
    const std::function<double (double)> none;
    struct Case { const char* typed; std::optional<double> to; const char* refusal; };
    // The first three spell 83.5, the time marker 8 already has, so they give neither a command
    // nor a refusal; blanks and tabs around the text do not matter. In the timecode 15 frames are
    // half a second, which makes 30 frames a second here.
    const Case cases[] = {
        { "00:01:23:15", std::nullopt, "" },
        { " 1:23.500\t", std::nullopt, "" },
        { "1:23.5", std::nullopt, "" },
        { "83.6", 83.6, "" },
        { "0:01:24:00", 84.0, "" },
        { "abc", std::nullopt,
          "'abc' is not a time. Type seconds (83.5), minutes and seconds (1:23.5) or timecode (00:01:23:15)." },
    };
    for (const auto& c : cases)
    {
        const auto result = model.time_command (bar3, c.typed, none);
        EXPECT_EQ (result.refusal, c.refusal) << c.typed;
        ASSERT_EQ (result.command.has_value(), c.to.has_value()) << c.typed;
        if (c.to)
        {
            EXPECT_EQ (std::get<velmora::MoveMarker> (*result.command), (velmora::MoveMarker { 8, *c.to })) << c.typed;
        }
    }
    // The snap function is given the typed time before the command is made: 83.6 is rounded to
    // 84.0. An empty function, as above, leaves the time alone.
    const auto snapped = model.time_command (bar3, "83.6", [] (double t) { return std::round (t); });
    EXPECT_EQ (std::get<velmora::MoveMarker> (*snapped.command).t, 84.0);
}

TEST (MarkerListCommands, EditsBecomeCommandsOnlyWhenSomethingChanges)
{
    auto model = open_list();
    EXPECT_FALSE (model.rename_command (0, "M10").has_value());
    EXPECT_EQ (std::get<velmora::RenameMarker> (*model.rename_command (0, "M11")), (velmora::RenameMarker { 1, "M11" }));
    EXPECT_FALSE (model.note_command (3, "after the kick").has_value());
    EXPECT_EQ (std::get<velmora::SetMarkerNote> (*model.note_command (3, "")), (velmora::SetMarkerNote { 4, "" }));
    EXPECT_FALSE (model.rename_command (12, "x").has_value());

    EXPECT_FALSE (model.move_ticked_command (1.0).has_value()) << "nothing ticked";
    model.tick_ids ({ 2, 5 });
    EXPECT_FALSE (model.move_ticked_command (0.0).has_value());
    EXPECT_EQ (std::get<velmora::MoveMarkers> (*model.move_ticked_command (-0.5)), (velmora::MoveMarkers { { 2, 5 }, -0.5 }));
    // The command carries the pattern and the first number as given; {n} is not yet filled in.
    EXPECT_EQ (std::get<velmora::RenameMarkers> (*model.rename_ticked_command ("Hit {n}", 3)),
               (velmora::RenameMarkers { { 2, 5 }, "Hit {n}", 3 }));
}

TEST (MarkerListTimecode, NewSettingsRemakeTheTimecodeTexts)
{
    auto model = open_list();
    const auto before = model.changeCount;
    velmora::TimecodeSettings settings = model.timecode;
    model.set_timecode (settings);
    EXPECT_EQ (model.changeCount, before);
    settings.rate = 1; // 25 frames a second
    model.set_timecode (settings);
    // Half a second at 25 frames a second is 12.5 frames, which is rounded up to 13.
    EXPECT_EQ (model.rows[7].timecodeText, "00:01:23:13");
    EXPECT_GT (model.changeCount, before);
}

//==============================================================================
// The rows after an edit

// Markers by the thousand on a grid of many bars, each placed in its bar, with sections.
velmora::BeatMap many_markers (std::size_t n)
{
    auto map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (400), 0.0, 0.5, 800.0);
    for (std::size_t i = 0; i < n; ++i)
    {
        velmora::Cue cue;
        cue.id = static_cast<std::int64_t> (i + 1);
        // Times rise from 1.0 and stay below 791, so the markers are in time order and the bar
        // index, at two seconds a bar, is at most 395, within the 400 bars.
        cue.t = 1.0 + 790.0 * static_cast<double> (i) / static_cast<double> (n);
        cue.name = "Cue " + std::to_string (i + 1);
        const auto bar = static_cast<std::size_t> (cue.t / 2.0);
        cue.pos = velmora::GridPosition { (*map.bars)[bar].id, 1, 0.0, {} };
        map.cues.push_back (std::move (cue));
    }
    map.sections = { velmora::Section {}, velmora::Section {} };
    map.sections[0].id = 1;
    map.sections[0].t = 100.0;
    map.sections[0].name = "Verse";
    map.sections[1].id = 2;
    map.sections[1].t = 400.0;
    map.sections[1].name = "Chorus";
    return map;
}

TEST (MarkerListEdit, TheRowsAfterAnEditAreThoseOfAFreshList)
{
    auto base = std::make_shared<velmora::BeatMap> (many_markers (300));
    velmora::MarkerListModel model;
    model.rebuild (base);
    model.tick_ids ({ 5, 299 });
    model.click_row (10, false, true);

    auto edited = std::make_shared<velmora::BeatMap> (*base);
    edited->cues.erase (edited->cues.begin() + 298);                      // the ticked 299 goes
    edited->cues[40].name = "Drop";                                        // a rename
    edited->cues.push_back (edited->cues[7]);                              // an added marker at the time of another
    // The copy keeps the time of marker 8, about 19.4 seconds, though it stands last, so the cues
    // are out of time order when the list is rebuilt.
    edited->cues.back().id = 400;
    model.rebuild (edited);

    velmora::MarkerListModel fresh;
    fresh.rebuild (edited);
    ASSERT_EQ (model.rows.size(), fresh.rows.size());
    for (std::size_t i = 0; i < fresh.rows.size(); ++i)
    {
        const auto& a = model.rows[i];
        const auto& b = fresh.rows[i];
        EXPECT_EQ (std::tie (a.id, a.number, a.name, a.timeText, a.timecodeText, a.barBeatText, a.sectionName),
                   std::tie (b.id, b.number, b.name, b.timeText, b.timecodeText, b.barBeatText, b.sectionName)) << "row " << i + 1;
    }
    EXPECT_EQ (model.tickedIds, (Ids { 5, 11 })) << "the ticks follow the markers by id";
    EXPECT_EQ (model.currentRow, std::optional<std::int64_t> (11));
}

TEST (MarkerListEdit, AMarkerAddedAmongThousandsFormatsOnlyItsOwnRow)
{
    // An edit of one marker makes only that row anew: the rows of the others are taken over with
    // their texts where they are. Remaking every row cost about as much as a fresh list, which
    // made a script of N marker lines cost N * N. The names are long enough to live on the heap,
    // so a row taken over keeps its name's very buffer and a row made anew cannot.
    constexpr std::size_t n = 20000;
    auto first = many_markers (n);
    for (velmora::Cue& cue : first.cues)
        cue.name += " of the long show, cued by hand";
    auto base = std::make_shared<const velmora::BeatMap> (std::move (first));
    auto added = std::make_shared<velmora::BeatMap> (*base);
    velmora::Cue last;
    last.id = static_cast<std::int64_t> (n + 1);
    // Later than every other marker, whose times end below 791, so the new row comes last and no
    // earlier row changes its number.
    last.t = 795.0;
    last.name = "Last";
    added->cues.push_back (last);

    velmora::MarkerListModel model;
    model.rebuild (base);
    // The addresses are only compared and never read through, so it does not matter if the rebuild
    // has freed a buffer. A row moved to another place in memory keeps the heap buffer of its
    // name.
    std::unordered_map<std::int64_t, const char*> buffers;
    for (const velmora::MarkerRow& row : model.rows)
        buffers.emplace (row.id, row.name.data());
    model.rebuild (added);

    ASSERT_EQ (model.rows.size(), n + 1);
    EXPECT_EQ (model.rows.back().name, "Last");
    std::size_t taken_over = 0;
    for (const velmora::MarkerRow& row : model.rows)
        if (const auto found = buffers.find (row.id); found != buffers.end() && found->second == row.name.data())
            ++taken_over;
    EXPECT_EQ (taken_over, n) << "rows of unchanged markers were made anew";
}

} // namespace
