// The edit history: its step limit, merging, undo and redo, ids never given twice, unsaved
// changes, the snapshot a save writes, whole maps pushed in, and the memory its snapshots
// share.

#include "core/editing/apply_command.h"
#include "core/editing/cue_index.h"
#include "core/editing/edit_history.h"
#include "tests/core/editing/edit_test_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

using namespace velmora;

namespace
{

// Drives an EditHistory through edits, undo, redo and pushed maps, and reads back its snapshots,
// labels and ids. A reset puts in the first snapshot, and without one every edit is refused. Each
// applied edit then adds a snapshot after the current one or, when merged, replaces it, while a
// refused edit changes nothing. The highest ids given are kept outside the snapshots, so undo
// takes back the edit but not its id, and a save writes them into a copy. The last two tests run
// long random edit sequences to bound the markers held and read.
constexpr auto largest = std::numeric_limits<std::int64_t>::max();

// A history over the test song with counted revision ids, so that each edit is told apart.
EditHistory history_of (BeatMap map, std::uint64_t limit = 200)
{
    EditHistory history (limit);
    // The counter is shared, so copies of the function, such as those made when the history is
    // returned, go on counting from one place.
    auto counter = std::make_shared<int> (0);
    history.makeRevisionId = [counter] { return "rev-" + std::to_string (++*counter); };
    history.makeModifiedTime = [] { return std::string ("2026-01-02T03:04:05Z"); };
    // The reset draws no revision id: the first edit after it gets rev-1.
    history.reset (std::make_shared<const BeatMap> (std::move (map)));
    return history;
}

// No id is given, which leaves it to the history to fill one in.
AddMarker marker_at (double t)
{
    AddMarker c;
    c.t = t;
    return c;
}

// The test song with that many markers from 1 s to 21 s, ids 1 up in time order.
BeatMap song_with_markers (int markers)
{
    BeatMap map = edit_test::song();
    map.cues.clear();
    // 20.0 makes this a floating-point division, so 4000 markers lie 0.005 s apart and the last is
    // at 20.995 s, just under 21.
    for (int i = 0; i < markers; ++i)
        map.cues.push_back (marker_test::cue (i + 1, 1.0 + 20.0 * i / markers, "Cue " + std::to_string (i + 1)));
    // Must lie above the highest id, here equal to the number of markers, or the map would break
    // the next-id rule.
    map.nextIds.cues = markers + 1;
    // Comes last, once the markers are in place.
    refresh_positions (map);
    return map;
}

// The limit counts undo steps, so the history holds one snapshot more than that: the current one
// and those it can go back to.
TEST (EditHistory, StepLimitsKeepTheNewestSnapshots)
{
    auto one = history_of (edit_test::song(), 0);
    EXPECT_EQ (one.stepLimit, 1u) << "a limit of 0 is taken as 1";
    ASSERT_TRUE (one.apply (MoveMarker { 1, 3.0 }, false).applied);
    ASSERT_TRUE (one.apply (MoveMarker { 1, 4.0 }, false).applied);
    // The reset and two edits make three snapshots, and a limit of 1 keeps two. The song as
    // opened, with the marker at 2.0 s, is dropped, so undo ends at 3.0 s.
    EXPECT_EQ (one.steps.size(), 2u);
    EXPECT_TRUE (one.undo());
    EXPECT_FALSE (one.undo());
    EXPECT_EQ (one.current()->cues[0].t, 3.0);

    auto full = history_of (edit_test::song());
    // With the reset this makes 202 snapshots for 201 places, so only the reset's is pushed out.
    for (int i = 0; i < 201; ++i)
        ASSERT_TRUE (full.apply (MoveMarker { 1, 2.0 + 0.01 * (i + 1) }, false).applied) << i;
    EXPECT_EQ (full.steps.size(), 201u);
    int undos = 0;
    while (full.undo())
        ++undos;
    EXPECT_EQ (undos, 200);
    EXPECT_DOUBLE_EQ (full.current()->cues[0].t, 2.01) << "the first edit's snapshot is the oldest kept";
    // Nothing older is left to undo, while the edit just taken back can still be redone.
    EXPECT_EQ (full.undo_label(), "");
    EXPECT_EQ (full.redo_label(), "Move marker");
}

// A merge needs three things: the caller asks for it, the labels match, and the last edit is still
// the newest step. Reset and first edit make two snapshots, so 2 means merged and 3 means a step
// of its own.
TEST (EditHistory, OnlyALikeEditRightAfterTheLastMergesIntoIt)
{
    struct Case
    {
        const char* name;
        bool undo_between;
        Command second;
        bool merge;
        std::size_t steps;
    } const cases[] = {
        { "same label, merge asked", false, MoveMarker { 1, 4.0 }, true, 2 },
        { "merge not asked", false, MoveMarker { 1, 4.0 }, false, 3 },
        { "another label", false, RenameMarker { 1, "x" }, true, 3 },
        { "after an undo", true, MoveMarker { 1, 4.0 }, true, 3 },
    };
    for (const auto& c : cases)
    {
        auto history = history_of (edit_test::song());
        ASSERT_TRUE (history.apply (MoveMarker { 1, 3.0 }, false).applied);
        if (c.undo_between)
        {
            // Leaves the move to 3.5 s waiting for redo. The next edit discards it and adds its
            // own step: reset, 3.0 and 4.0 make three, where merging into the move to 3.0 would
            // leave two.
            ASSERT_TRUE (history.apply (MoveMarker { 1, 3.5 }, false).applied);
            history.undo();
        }
        ASSERT_TRUE (history.apply (c.second, c.merge).applied) << c.name;
        EXPECT_EQ (history.steps.size(), c.steps) << c.name;
        EXPECT_FALSE (history.redo()) << c.name << ": nothing to redo after an edit";
    }

    auto fresh = history_of (edit_test::song());
    ASSERT_TRUE (fresh.apply (MoveMarker { 1, 3.0 }, true).applied);
    EXPECT_EQ (fresh.steps.size(), 2u) << "right after reset there is nothing to merge into";

    auto merged = history_of (edit_test::song());
    ASSERT_TRUE (merged.apply (MoveMarker { 1, 3.0 }, false).applied);
    ASSERT_TRUE (merged.apply (MoveMarker { 1, 4.0 }, true).applied);
    EXPECT_TRUE (merged.undo());
    // Back to 2.0 s, the marker's time in the test song, and not to 3.0, since the merged step
    // replaced that snapshot.
    EXPECT_EQ (merged.current()->cues[0].t, 2.0) << "one undo takes both back";
}

// The test song uses marker ids 1 to 3, so the first new one is 4. Undo brings back a snapshot
// whose next id is 4 again, and only the history's own record keeps it from being given twice.
TEST (EditHistory, AnIdOfAnUndoneEditIsNeverGivenAgain)
{
    auto history = history_of (edit_test::song());
    const auto first = history.apply (marker_at (3.0), false);
    ASSERT_TRUE (first.applied);
    EXPECT_EQ (first.changedMarkers, (std::vector<std::int64_t> { 4 }));
    history.undo();
    const auto second = history.apply (marker_at (3.0), false);
    EXPECT_EQ (second.changedMarkers, (std::vector<std::int64_t> { 5 }));
    EXPECT_EQ (history.current()->nextIds.cues, 6);

    history.undo();
    AddMarkersFromBars bars;
    bars.every = 4;
    // Ids 4 and 5 are used up by the two undone edits, so the three markers made from bars take 6,
    // 7 and 8.
    EXPECT_EQ (history.apply (bars, false).changedMarkers, (std::vector<std::int64_t> { 6, 7, 8 }))
        << "a form's first id is filled in as well";
    history.undo();
    // The document written after the undos still reserves the ids they gave.
    const auto saved = history.snapshot_for_save();
    EXPECT_NE (saved, history.current()) << "a copy with raised next ids";
    // One above 8, the last id given, although none of those markers is in the snapshot any more.
    EXPECT_EQ (saved->nextIds.cues, 9);
    EXPECT_EQ (saved->doc.revisionId, history.current()->doc.revisionId);
    EXPECT_EQ (history.current()->nextIds.cues, 4) << "the copy does not enter the history";
}

// Whether there is something to save depends on the current snapshot's revision id, not on how
// many edits were made, so undoing back to the opened revision clears it and redo sets it again.
TEST (EditHistory, UnsavedChangesFollowTheRevisionOnDisk)
{
    auto history = history_of (edit_test::song());
    EXPECT_FALSE (history.is_modified());
    EXPECT_EQ (history.snapshot_for_save(), history.current()) << "next ids above every id: the snapshot itself";
    ASSERT_TRUE (history.apply (RenameMarker { 1, "x" }, false).applied);
    EXPECT_TRUE (history.is_modified());
    EXPECT_EQ (history.current()->doc.revisionId, "rev-1");
    EXPECT_EQ (history.current()->doc.modified, "2026-01-02T03:04:05Z");
    history.undo();
    EXPECT_FALSE (history.is_modified());
    history.redo();
    EXPECT_TRUE (history.is_modified());

    // No marker has id 9. The refusal must leave label, revision id and highest marker id as they
    // were, so the 9 asked for does not count as given.
    const auto refused = history.apply (RenameMarker { 9, "x" }, false);
    EXPECT_FALSE (refused.applied);
    EXPECT_EQ (refused.label, "Rename marker");
    EXPECT_EQ (history.undo_label(), "Rename marker");
    EXPECT_EQ (history.current()->doc.revisionId, "rev-1") << "a refusal draws no revision id";
    EXPECT_EQ (history.highestMarkerId, 3);

    BeatMap stale = edit_test::song();
    // The markers go up to id 3, so a next id of 2 is too low; the save writes 4 in a copy.
    stale.nextIds.cues = 2;
    auto reopened = history_of (stale);
    const auto saved = reopened.snapshot_for_save();
    EXPECT_NE (saved, reopened.current());
    EXPECT_EQ (saved->nextIds.cues, 4);
}

// Without a reset there is no snapshot, and queries answer with null, false or empty text. A
// refused edit still returns its label, which comes from the command alone.
TEST (EditHistory, WithoutASongNothingIsDone)
{
    EditHistory history (200);
    EXPECT_EQ (history.current(), nullptr);
    EXPECT_FALSE (history.is_modified());
    EXPECT_EQ (history.undo_label(), "");
    EXPECT_EQ (history.redo_label(), "");
    EXPECT_EQ (history.snapshot_for_save(), nullptr);
    const auto outcome = history.apply (marker_at (1.0), false);
    EXPECT_EQ (outcome.refusal, "No song is open.");
    EXPECT_EQ (outcome.label, "Add marker");
    EXPECT_EQ (history.push (edit_test::song(), "Re-analyse").refusal, "No song is open.");
}

// Ids in a pushed map may clash with ids of deleted sections. One that the current snapshot holds
// is kept, one above the highest given is kept, and one given before but no longer held is
// replaced.
TEST (EditHistory, APushedMapsSectionsTakeNewIdsWhereTheirsWereGivenBefore)
{
    auto history = history_of (edit_test::song());
    ASSERT_TRUE (history.apply (DeleteSection { 2 }, false).applied); // id 2 was given
    BeatMap fresh = edit_test::song();
    // Listed out of time order on purpose to show that the result is sorted: 1.0, 12.0 and 15.0 s
    // come back with ids 1, 3 and 7.
    fresh.sections = { marker_test::section (2, 12.0, "Late"), marker_test::section (1, 1.0, "Verse"),
                       marker_test::section (7, 15.0, "Far") };
    const auto outcome = history.push (fresh, "Re-analyse");
    ASSERT_TRUE (outcome.applied);
    const auto& sections = history.current()->sections;
    ASSERT_EQ (sections.size(), 3u);
    EXPECT_EQ (sections[0].id, 1) << "held by the current snapshot: kept";
    EXPECT_EQ (sections[1].id, 3) << "given before and not held: the next id";
    EXPECT_EQ (sections[2].id, 7) << "above the highest: kept";
    EXPECT_EQ (history.current()->nextIds.sections, 8);
    EXPECT_EQ (history.undo_label(), "Re-analyse");
}

// Next ids are the highest plus one, and for the largest 64-bit value that sum would overflow,
// which is undefined for signed integers. The tests check that the history refuses or stops at the
// limit instead.
TEST (EditHistory, AtTheLargestIdNoneIsFilledInAndNothingOverflows)
{
    BeatMap holding = edit_test::song();
    holding.cues[0].id = largest;
    auto history = history_of (holding);
    EXPECT_EQ (history.highestMarkerId, largest);
    const auto outcome = history.apply (marker_at (1.0), false);
    EXPECT_EQ (outcome.refusal,
               "No new marker id is free: a marker of this song has the largest id there is (9223372036854775807).");
    // No next id lies above the largest, so such a map breaks the next-id rule whatever changes.
    const auto renamed = history.apply (RenameMarker { 2, "x" }, false);
    // rfind with position 0 matches only at the start of the text, so this checks the opening
    // words and leaves the rest of the message open.
    EXPECT_EQ (renamed.refusal.rfind ("The change would break a rule of the beat map and was not made. V1: ", 0), 0u)
        << renamed.refusal;
    AddMarkersFromBars bars;
    bars.every = 4;
    EXPECT_EQ (history.apply (bars, false).refusal, outcome.refusal);
    // Only the reset's snapshot is there: all three edits were refused.
    EXPECT_EQ (history.steps.size(), 1u);
    EXPECT_EQ (history.snapshot_for_save()->nextIds.cues, largest) << "raised as far as there are ids";

    // Every id below the largest given out: the next marker or section finds none, and the
    // refusal says so before any rule of the map is broken.
    BeatMap used_up = edit_test::song();
    // No marker holds the largest id here, but giving it out would leave no next id above it, so
    // the last usable id is one less.
    used_up.nextIds.cues = largest;
    used_up.nextIds.sections = largest;
    auto full = history_of (used_up);
    EXPECT_EQ (full.apply (marker_at (1.0), false).refusal,
               "No new marker id is free: this song has given out every marker id below the largest there is "
               "(9223372036854775807).");
    AddSection section;
    section.t = 5.0;
    EXPECT_EQ (full.apply (section, false).refusal,
               "No new section id is free: this song has given out every section id below the largest there is "
               "(9223372036854775807).");
    EXPECT_EQ (full.steps.size(), 1u);

    BeatMap lowest = edit_test::song();
    // Going by the next id alone would mean taking one from the smallest value, which overflows as
    // well. The highest id comes from the markers themselves, 3, and the next add gets 4.
    lowest.nextIds.cues = std::numeric_limits<std::int64_t>::min();
    auto odd = history_of (lowest);
    EXPECT_EQ (odd.highestMarkerId, 3);
    EXPECT_EQ (odd.apply (marker_at (1.0), false).changedMarkers, (std::vector<std::int64_t> { 4 }));
}

} // namespace

TEST (EditHistory, SnapshotsShareTheMarkersTheirEditsLeaveAlone)
{
    // A map of thousands of markers and a full history of edits of every kind: the snapshots
    // hold about one copy of the markers between them, not one each.
    constexpr int markers = 4000;
    // Equal to the history's default limit in these tests, so no snapshot is pushed out, and at
    // most 201 are compared.
    constexpr int edits = 200;
    auto history = history_of (song_with_markers (markers));

    // A fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 random (11);
    const auto some_id = [&random] { return std::uniform_int_distribution<std::int64_t> (1, markers) (random); };
    const auto some_time = [&random] { return std::uniform_real_distribution<double> (1.0, 21.0) (random); };
    for (int i = 0; i < edits; ++i)
    {
        Command command;
        switch (i % 6)
        {
            // Later than every other marker, as the rest stay at or below 21 s, so this adds at
            // the end of the list; the next case inserts in the middle.
            case 0: command = AddMarker { 21.0 + 0.001 * i, "Added", std::nullopt, "", 0 }; break;
            case 1: command = AddMarker { some_time(), "Between", std::nullopt, "", 0 }; break;
            case 2: command = MoveMarker { some_id(), some_time() }; break;
            case 3: command = RenameMarker { some_id(), "Renamed" }; break;
            case 4: command = SetMarkerNote { some_id(), "a note" }; break;
            default: command = DeleteMarkers { { some_id() } }; break;
        }
        // An id deleted before is refused; the history stays as it was.
        (void) history.apply (command, false);
    }
    // Guards the measurement: too many refused edits would leave few snapshots, and the bound
    // below would then prove little. At least 180 are required.
    ASSERT_GE (history.steps.size(), static_cast<std::size_t> (edits * 9 / 10));

    // Counts addresses, not ids, so a marker shared by several snapshots counts once and each copy
    // counts again.
    std::set<const Cue*> held;
    for (const auto& step : history.steps)
        for (const Cue& cue : std::as_const (step.snapshot->cues))
            held.insert (&cue);
    // An edit copies the chunk of 64 markers it changes, and one more when a marker leaves one
    // for another; a copy of the whole list per step would be 200 times the markers.
    const std::size_t most = markers + history.steps.size() * 3 * 64;
    EXPECT_LE (held.size(), most) << "the snapshots hold " << held.size() << " markers between them";
}

TEST (EditHistory, AnEditNamingOneMarkerFindsItWithoutReadingEveryMarker)
{
    // Random edits of markers that name them by id, undo and redo among them: each outcome is
    // the one applying the command without the history's index gives, and a marker named by
    // id costs a search of the markers, not a read of all of them.
    constexpr int markers = 4096;
    auto history = history_of (song_with_markers (markers));
    // One marker past 4096, which is 2 to the power of 12, so halving the list takes 13 steps.
    ASSERT_TRUE (history.apply (marker_at (21.5), false).applied);

    std::mt19937 random (5);
    // Some ids lie above the highest marker, so refusals are compared too.
    const auto some_id = [&random] { return std::uniform_int_distribution<std::int64_t> (1, markers + 40) (random); };
    const auto some_time = [&random] { return std::uniform_real_distribution<double> (1.0, 21.0) (random); };
    for (int i = 0; i < 400; ++i)
    {
        Command command;
        switch (i % 7)
        {
            case 0: command = MoveMarker { some_id(), some_time() }; break;
            case 1: command = RenameMarker { some_id(), "Renamed" }; break;
            case 2: command = SetMarkerNote { some_id(), "a note" }; break;
            case 3: command = DeleteMarkers { { some_id(), some_id() } }; break;
            case 4: command = MoveMarkers { { some_id(), some_id(), some_id() }, 0.01 }; break;
            case 5: command = AddMarker { some_time(), "Added", std::nullopt, "", 0 }; break;
            default:
                if (i % 2 == 0)
                    (void) history.undo();
                else
                    (void) history.redo();
                // An undo or redo has no command to compare, so the round ends here; the next one
                // starts from whichever snapshot is then current.
                continue;
        }
        const auto& snapshot = *history.current();
        // Has to run before the history applies the command, since both must start from the same
        // snapshot.
        const auto without_index = apply_command (snapshot, command, history.steps[history.currentIndex].checked);
        // Every id the command names is a marker's: then it is found by a search of the markers.
        std::set<std::int64_t> held;
        // Collected before the edit as well, because a deletion removes the very ids asked about.
        for (const Cue& cue : std::as_const (snapshot.cues))
            held.insert (cue.id);
        const std::vector<std::int64_t> named = std::visit (
            [] (const auto& c) -> std::vector<std::int64_t> {
                // The commands are different types, so the member test is made at compile time: a
                // list of ids is returned whole, a single id as a list of one, and a command with
                // neither names none.
                if constexpr (requires { c.ids; })
                    return c.ids;
                else if constexpr (requires { c.id; })
                    return { c.id };
                else
                    return {};
            },
            command);
        const bool all_held = std::all_of (named.begin(), named.end(), [&held] (std::int64_t id) { return held.contains (id); });
        // The count is a running total, so only the difference across this one call is used;
        // another lookup in between would be charged to it.
        const auto before = cue_lookup_reads();
        const auto outcome = history.apply (command, false);
        // The budget holds only if every named id is found, so commands with an absent id are left
        // out, and so is AddMarker, which makes a marker instead of looking one up.
        if (all_held && ! std::holds_alternative<AddMarker> (command))
        {
            // Sixteen reads an id leave three above the 13 steps of the search, so moving three
            // markers may cost 48. Reading the whole list would cost about 4100.
            EXPECT_LE (cue_lookup_reads() - before, 16 * named.size()) << i << ": a search of 13 steps an id";
        }
        ASSERT_EQ (outcome.applied, without_index.applied) << i;
        EXPECT_EQ (outcome.refusal, without_index.refusal) << i;
        // A refused edit makes no new snapshot, so its refusal text is all there is to compare.
        if (! outcome.applied)
            continue;
        const auto& cues = history.current()->cues;
        // Checked before the loop, which uses one index for both lists.
        ASSERT_EQ (cues.size(), without_index.map.cues.size()) << i;
        for (std::size_t k = 0; k < cues.size(); ++k)
        {
            const Cue& got = std::as_const (cues)[k];
            const Cue& want = std::as_const (without_index.map.cues)[k];
            ASSERT_TRUE (got.id == want.id && got.t == want.t && got.name == want.name && got.data == want.data) << i << " at " << k;
        }
    }
}
