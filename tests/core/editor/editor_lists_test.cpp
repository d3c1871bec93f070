// The editor model's lists after each snapshot of a map, against a model made afresh for it:
// seeded random edits of a few hundred markers (adds, moves, renames, recolours, deletes,
// sections, undo and redo), with lanes hidden, name filters and selections between them, on
// maps loaded out of time order, with repeated times and with repeated ids.

#include "core/beatmap/chunked_list.h"
#include "core/editing/edit_history.h"
#include "core/editor/editor_model.h"
#include "core/markers/marker_names.h"
#include "tests/core/editing/edit_test_maps.h"
#include "tests/core/editor/editor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

using velmora::BeatMap;
using velmora::Cue;
using velmora::EditorMarker;
using velmora::EditorModel;

constexpr auto in_time_order = [] (const Cue& a, const Cue& b) { return a.t < b.t || (a.t == b.t && a.id < b.id); };

// Names the filters and the hidden lanes take apart: numbered ones, a lane's, a fill of a lane's.
const std::vector<std::string> names { "M1", "M7", "M12", "Kick", "Snare", "Snare fill 2/4", "Verse 2", "", "Drop" };
const std::vector<std::optional<std::vector<std::string>>> filters {
    std::nullopt, std::vector<std::string> { "\x01M" }, std::vector<std::string> { "Kick", "Snare" }, std::vector<std::string> { "Drop", "\x01M" },
};

// Patterns whose numbers some of the names carry, one that none carries and one without a number.
const std::vector<std::string> patterns { "M{n}", "Verse {n}", "Snare fill {n}/4", "Bridge {n}", "Drop" };

struct Maker
{
    std::mt19937 random;
    std::int64_t nextId = 1;

    std::size_t below (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); }
    bool chance (double p) { return std::bernoulli_distribution (p) (random); }
    // Whole tenths mostly, so that times repeat.
    double time() { return chance (0.7) ? static_cast<double> (below (1000)) / 10.0 : std::uniform_real_distribution<double> (0.0, 100.0) (random); }

    Cue cue()
    {
        Cue c;
        c.id = nextId++;
        c.t = time();
        c.name = names[below (names.size())];
        if (chance (0.3))
            c.colour = "#E69F00";
        if (chance (0.2))
            c.set_note ("lights");
        return c;
    }
};

BeatMap first_map (Maker& maker, std::size_t count, bool outOfOrder, bool repeatedIds)
{
    BeatMap map = velmora::test::build_map (std::vector<velmora::test::BarSpec> (25), 0.0, 1.0, 100.0);
    map.lanes = std::make_shared<const velmora::Lanes> (
        velmora::test::lanes_of_hits ({ { "kick", { 1.0 } }, { "snare", { 2.0 } }, { "hihat", { 3.0 } } }));
    for (const double t : { 10.0, 30.0, 30.0, 70.0 })
        map.sections.push_back (velmora::test::section (static_cast<std::int64_t> (map.sections.size() + 1), t, "Part"));
    std::vector<Cue> cues;
    for (std::size_t i = 0; i < count; ++i)
        cues.push_back (maker.cue());
    if (repeatedIds)
        for (std::size_t i = 0; i < 12; ++i)
        {
            // A copy of a cue under its id, at its time or elsewhere, named alike or not.
            Cue copy = cues[maker.below (cues.size())];
            if (maker.chance (0.5))
                copy.t = maker.time();
            if (maker.chance (0.5))
                copy.name = names[maker.below (names.size())];
            cues.push_back (copy);
        }
    if (! outOfOrder)
        std::stable_sort (cues.begin(), cues.end(), in_time_order);
    map.cues = cues;
    return map;
}

/** One edit of the cues as the editing commands make it: the change, then the cues in time
    order again, unless out of order asks for a cue put anywhere. */
void edit_cues (Maker& maker, BeatMap& map, bool outOfOrder)
{
    velmora::MapCues& cues = map.cues;
    const auto replace = [&cues] (std::size_t i, Cue changed) {
        cues.erase (cues.cbegin() + static_cast<std::ptrdiff_t> (i));
        cues.insert (cues.cbegin() + static_cast<std::ptrdiff_t> (i), std::move (changed));
    };
    const std::size_t kind = cues.empty() ? 0 : maker.below (6);
    const std::size_t i = cues.empty() ? 0 : maker.below (cues.size());
    Cue changed = cues.empty() ? Cue() : std::as_const (cues)[i];
    switch (kind)
    {
        case 0:
            if (outOfOrder)
                cues.insert (cues.cbegin() + static_cast<std::ptrdiff_t> (maker.below (cues.size() + 1)), maker.cue());
            else
                cues.push_back (maker.cue());
            break;
        case 1:
            changed.t = maker.time();
            replace (i, changed);
            break;
        case 2:
            changed.name = names[maker.below (names.size())];
            replace (i, changed);
            break;
        case 3:
            // Written through the list, as a command's applier does.
            cues[i].colour = maker.chance (0.5) ? std::optional<std::string> ("#56B4E9") : std::nullopt;
            break;
        case 4:
            changed.set_note (maker.chance (0.5) ? "" : "cut");
            replace (i, changed);
            break;
        default:
        {
            const std::size_t n = 1 + maker.below (3);
            cues.erase (cues.cbegin() + static_cast<std::ptrdiff_t> (i),
                        cues.cbegin() + static_cast<std::ptrdiff_t> (std::min (cues.size(), i + n)));
            break;
        }
    }
    if (! outOfOrder)
        velmora::stable_sort_mostly_sorted (cues, in_time_order);
}

using Fields = std::tuple<std::int64_t, double, std::string, std::string, std::string, std::optional<std::uint64_t>>;

std::vector<Fields> fields_of (const std::vector<EditorMarker>& markers)
{
    std::vector<Fields> fields;
    for (const EditorMarker& m : markers)
        fields.emplace_back (m.id, m.t, m.name, m.colour, m.note, m.section);
    return fields;
}

/** The ids of wanted among shown, in shown's order, as set_selection takes them: a repeated id
    apart from its first marker is taken again. */
std::vector<std::int64_t> chosen_among (const std::vector<EditorMarker>& shown, const std::vector<std::int64_t>& wanted)
{
    const std::unordered_set<std::int64_t> set (wanted.begin(), wanted.end());
    std::vector<std::int64_t> chosen;
    for (const EditorMarker& m : shown)
        if (set.contains (m.id) && (chosen.empty() || chosen.back() != m.id))
            chosen.push_back (m.id);
    return chosen;
}

bool holds (const std::vector<EditorMarker>& shown, std::int64_t id)
{
    return std::any_of (shown.begin(), shown.end(), [id] (const EditorMarker& m) { return m.id == id; });
}

/** Compares the model with one made afresh for its map, lanes and filter, and its selection
    with the one it had before the step, less what is no longer shown. */
void expect_fresh (const EditorModel& model, const std::vector<std::int64_t>& selection, std::optional<std::int64_t> anchor,
                   const std::string& step)
{
    EditorModel fresh = velmora::test::model_of (*model.map);
    for (std::uint64_t lane = 0; lane < model.shownLanes.size(); ++lane)
        fresh.show_lane (lane, model.lane_shown (lane));
    fresh.set_name_filter (model.markerFilter.shown);

    ASSERT_EQ (fields_of (model.markers), fields_of (fresh.markers)) << step;
    ASSERT_EQ (fields_of (model.shownMarkers), fields_of (fresh.shownMarkers)) << step;
    ASSERT_EQ (model.sections.size(), fresh.sections.size()) << step;
    for (std::size_t i = 0; i < fresh.sections.size(); ++i)
        EXPECT_EQ (std::tie (model.sections[i].id, model.sections[i].start, model.sections[i].end),
                   std::tie (fresh.sections[i].id, fresh.sections[i].start, fresh.sections[i].end))
            << step << ", section " << i;

    std::vector<std::int64_t> kept;
    for (const std::int64_t id : selection)
        if (holds (fresh.shownMarkers, id))
            kept.push_back (id);
    EXPECT_EQ (model.selectedIds, kept) << step;
    EXPECT_EQ (model.anchorId, anchor && holds (fresh.shownMarkers, *anchor) ? anchor : std::nullopt) << step;
    const std::unordered_set<std::int64_t> selected (kept.begin(), kept.end());
    std::vector<std::uint8_t> bits;
    for (const EditorMarker& m : fresh.shownMarkers)
        bits.push_back (selected.contains (m.id) ? 1 : 0);
    EXPECT_EQ (model.selectedBits, bits) << step;
}

struct Sequence
{
    const char* name;
    std::uint32_t seed;
    bool loadedOutOfOrder; ///< the first map's cues in no order
    bool repeatedIds;      ///< the first map holds ids twice, as a broken file may
    bool editsOutOfOrder;  ///< edits put cues anywhere, as a script of raw maps might
};

TEST (EditorLists, AfterEverySnapshotTheListsAreThoseOfAFreshModel)
{
    const Sequence runs[] {
        { "in order", 1, false, false, false },
        { "in order, again", 2, false, false, false },
        { "loaded out of order", 3, true, false, false },
        { "repeated ids", 4, false, true, false },
        { "repeated ids out of order", 5, true, true, false },
        { "edits out of order", 6, false, false, true },
    };
    for (const Sequence& run : runs)
    {
        Maker maker { std::mt19937 (run.seed) };
        std::vector<std::shared_ptr<const BeatMap>> snapshots { std::make_shared<const BeatMap> (
            first_map (maker, 300, run.loadedOutOfOrder, run.repeatedIds)) };
        std::size_t current = 0;
        EditorModel model = velmora::test::model_of (*snapshots[0]);
        model.set_map (snapshots[0]);

        for (int step = 0; step < 400; ++step)
        {
            const std::vector<std::int64_t> selection = model.selectedIds;
            const std::optional<std::int64_t> anchor = model.anchorId;
            const std::string label = std::string (run.name) + ", step " + std::to_string (step);
            const std::size_t what = maker.below (20);
            if (what < 11)
            {
                BeatMap next = *snapshots[current];
                if (what == 10)
                    next.sections.push_back (velmora::test::section (100 + step, maker.time(), "Bridge"));
                else
                    edit_cues (maker, next, run.editsOutOfOrder);
                snapshots.resize (current + 1);
                snapshots.push_back (std::make_shared<const BeatMap> (std::move (next)));
                current = snapshots.size() - 1;
                model.set_map (snapshots[current]);
            }
            else if (what < 14)
            {
                // Undo, redo, or a jump through the history.
                current = what == 11 ? (current > 0 ? current - 1 : 0)
                                     : (what == 12 ? std::min (current + 1, snapshots.size() - 1) : maker.below (snapshots.size()));
                model.set_map (snapshots[current]);
            }
            else if (what == 14)
                model.show_lane (maker.below (3), maker.chance (0.5));
            else if (what == 15)
                model.set_name_filter (filters[maker.below (filters.size())]);
            else if (what == 16)
                model.select_section (static_cast<std::int64_t> (maker.below (6)));
            else
            {
                std::vector<std::int64_t> ids;
                for (std::size_t n = maker.below (4); n > 0; --n)
                    ids.push_back (static_cast<std::int64_t> (maker.below (static_cast<std::size_t> (maker.nextId + 2))));
                model.set_selection (ids);
                EXPECT_EQ (model.selectedIds, chosen_among (model.shownMarkers, ids)) << label;
                if (what == 19 && ! model.selectedIds.empty())
                {
                    // What an AddMarker made in the editor leaves: the marker selected alone, the anchor.
                    velmora::EditOutcome outcome;
                    outcome.applied = true;
                    outcome.changedMarkers = { model.selectedIds.back() };
                    model.after_command (velmora::AddMarker {}, outcome, velmora::AddedAt::editor);
                    EXPECT_EQ (model.selectedIds, outcome.changedMarkers) << label;
                }
                expect_fresh (model, model.selectedIds, model.anchorId, label);
                continue;
            }
            expect_fresh (model, selection, anchor, label);
            if (::testing::Test::HasFatalFailure())
                return;
            // A marker found by its id is the first shown one of that id, as a walk finds it.
            for (int probe = 0; probe < 4; ++probe)
            {
                const auto id = static_cast<std::int64_t> (maker.below (static_cast<std::size_t> (maker.nextId + 2)));
                const auto walk = std::find_if (model.shownMarkers.begin(), model.shownMarkers.end(),
                                                [id] (const EditorMarker& m) { return m.id == id; });
                const auto expected = walk == model.shownMarkers.end()
                                          ? std::nullopt
                                          : std::optional<std::uint64_t> (static_cast<std::uint64_t> (walk - model.shownMarkers.begin()));
                EXPECT_EQ (model.marker_index (id), expected) << label << ", id " << id;
            }
            // A new marker's name continues the numbers of every marker's name, kept in step.
            if (step % 50 == 0)
                model.markerNamePattern = patterns[static_cast<std::size_t> (step / 50) % patterns.size()];
            const auto add = model.add_marker_command (50.0, true);
            ASSERT_TRUE (add.has_value()) << label;
            EXPECT_EQ (std::get<velmora::AddMarker> (*add).name, velmora::next_marker_name (*model.map, model.markerNamePattern))
                << label << ", pattern " << model.markerNamePattern;
        }
    }
}

TEST (EditorLists, AMarkerRepeatedUnderItsIdAndTimeIsTakenByItsName)
{
    // A broken file's two markers of one id at one time, the first hidden with the kick lane:
    // an edit of the second must not keep its earlier shown entry beside its new one.
    Maker maker { std::mt19937 (7) };
    BeatMap map = first_map (maker, 0, false, false);
    map.cues = { velmora::test::cue (5, 10.0, "Kick"), velmora::test::cue (5, 10.0, "M1"), velmora::test::cue (6, 20.0, "M2") };
    EditorModel model = velmora::test::model_of (map);
    model.show_lane (0, false);
    ASSERT_EQ (model.shownMarkers.size(), 2u);

    BeatMap renamed = *model.map;
    Cue second = std::as_const (renamed.cues)[1];
    second.name = "M3";
    renamed.cues.erase (renamed.cues.cbegin() + 1);
    renamed.cues.insert (renamed.cues.cbegin() + 1, second);
    model.set_map (std::make_shared<const BeatMap> (std::move (renamed)));
    expect_fresh (model, {}, std::nullopt, "renamed");
}

TEST (EditorLists, AfterEveryCommandUndoAndRedoTheListsAreThoseOfAFreshModel)
{
    // The same through the edit history's own commands, whose snapshots share what they left.
    velmora::EditHistory history { 200 };
    history.makeRevisionId = [] { return std::string ("rev"); };
    history.makeModifiedTime = [] { return std::string ("2026-01-02T03:04:05Z"); };
    history.reset (std::make_shared<const BeatMap> (edit_test::song()));
    EditorModel model = velmora::test::model_of (*history.current());
    model.set_map (history.current());

    Maker maker { std::mt19937 (11) };
    maker.nextId = 4;
    const auto some_id = [&] { return static_cast<std::int64_t> (1 + maker.below (static_cast<std::size_t> (maker.nextId))); };
    // Times within the 23-second song.
    const auto time = [&] { return maker.time() * 0.23; };
    int changes = 0;
    for (int step = 0; step < 600; ++step)
    {
        const std::vector<std::int64_t> selection = model.selectedIds;
        const std::optional<std::int64_t> anchor = model.anchorId;
        const std::size_t what = step < 200 ? 0 : maker.below (12);
        bool changed = true;
        if (what == 8)
            changed = history.undo();
        else if (what == 9)
            changed = history.redo();
        else if (what >= 10)
        {
            model.set_selection ({ some_id(), some_id() });
            continue;
        }
        else
        {
            velmora::Command command = velmora::AddMarker { time(), names[maker.below (names.size())], std::nullopt, "", 0 };
            if (what == 1 || what == 2)
                command = velmora::MoveMarker { some_id(), time() };
            else if (what == 3)
                command = velmora::RenameMarker { some_id(), names[maker.below (names.size())] };
            else if (what == 4)
                command = velmora::RecolourMarkers { { some_id(), some_id() }, "#009E73" };
            else if (what == 5)
                command = velmora::SetMarkerNote { some_id(), "count in" };
            else if (what == 6)
                command = velmora::DeleteMarkers { { some_id() } };
            else if (what == 7)
                command = velmora::AddSection { time(), "Bridge", std::nullopt, 0 };
            if (what == 0)
                ++maker.nextId;
            changed = history.apply (command, false).applied;
        }
        if (! changed)
            continue;
        ++changes;
        model.set_map (history.current());
        expect_fresh (model, selection, anchor, "step " + std::to_string (step));
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // A sequence whose commands were all refused would compare nothing.
    EXPECT_GT (changes, 400);
}

} // namespace

TEST (EditorLists, ANewMarkersNumberFollowsTheNamesOfTheSnapshotShown)
{
    BeatMap first = velmora::test::build_map (std::vector<velmora::test::BarSpec> (25), 0.0, 1.0, 100.0);
    for (std::int64_t i = 1; i <= 5; ++i)
        first.cues.push_back (velmora::test::cue (i, static_cast<double> (i), "M" + std::to_string (i)));
    BeatMap lastGone = first;
    lastGone.cues.pop_back();
    BeatMap renamed = lastGone;
    renamed.cues[3].name = "Drop";
    BeatMap added = renamed;
    added.cues.insert (added.cues.cbegin() + 2, velmora::test::cue (6, 2.5, "M9"));

    const auto one = std::make_shared<const BeatMap> (first);
    EditorModel model = velmora::test::model_of (first);
    const struct
    {
        std::shared_ptr<const BeatMap> map;
        const char* pattern;
        const char* name;
    } steps[] {
        { one, "M{n}", "M6" },
        { std::make_shared<const BeatMap> (lastGone), "M{n}", "M5" },
        { std::make_shared<const BeatMap> (renamed), "M{n}", "M4" },
        { std::make_shared<const BeatMap> (added), "M{n}", "M10" },
        { std::make_shared<const BeatMap> (added), "Verse {n}", "Verse 1" },
        { one, "Verse {n}", "Verse 1" },
        { one, "M{n}", "M6" },
    };
    for (const auto& step : steps)
    {
        model.set_map (step.map);
        model.markerNamePattern = step.pattern;
        const auto add = model.add_marker_command (50.0, true);
        ASSERT_TRUE (add.has_value());
        EXPECT_EQ (std::get<velmora::AddMarker> (*add).name, step.name);
    }
}
