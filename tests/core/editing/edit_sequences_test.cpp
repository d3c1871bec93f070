// Long random sequences of edits, undos, redos and pushed maps: a history that sorts and
// checks only what each edit changed ends every step exactly where one that sorts and checks
// every marker ends, on sound maps and on maps loaded out of order or broken.

#include "core/checks/map_checks.h"
#include "core/decoder/map_renumbering.h"
#include "core/editing/apply_command.h"
#include "core/editing/edit_history.h"
#include "tests/core/checks/markers_in_order.h"
#include "tests/core/editing/edit_test_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace velmora;

namespace
{

constexpr auto largest = std::numeric_limits<std::int64_t>::max();

// The test song with n markers at random times from `first_id` on, some on one time, in time
// order with their grid positions.
BeatMap song_of (std::mt19937& random, int n, std::int64_t first_id)
{
    BeatMap map = edit_test::song();
    std::uniform_real_distribution<double> time (0.0, map.source.durationSec);
    std::vector<Cue> cues;
    for (int i = 0; i < n; ++i)
    {
        Cue cue = marker_test::cue (first_id + i, i % 20 == 0 ? 6.0 : time (random), "Cue " + std::to_string (i));
        cue.src = "user";
        cues.push_back (std::move (cue));
    }
    checks_test::set_markers_in_order (map, std::move (cues));
    return map;
}

// A start the history is reset to, and the edit that mends its fault, if any: until then
// every edit but one that mends it is refused.
struct Song
{
    const char* name;
    BeatMap (*make) (std::mt19937&);
    Command (*mend) (const BeatMap&) = nullptr;
};

// The id of the marker at place i of a start's list.
std::int64_t id_at (const BeatMap& map, std::size_t i)
{
    return map.cues[i].id;
}

const Song songs[] = {
    { "sound", [] (std::mt19937& r) { return song_of (r, 300, 1); } },
    { "out of time order", [] (std::mt19937& r) {
         BeatMap map = song_of (r, 300, 1);
         std::vector<Cue> cues (map.cues.begin(), map.cues.end());
         std::shuffle (cues.begin(), cues.begin() + 40, r);
         std::swap (cues[10], cues[250]);
         map.cues = cues;
         return map;
     } },
    { "two markers of one id", [] (std::mt19937& r) {
         BeatMap map = song_of (r, 300, 1);
         map.cues[200].id = map.cues[20].id;
         return map;
     }, [] (const BeatMap& map) -> Command { return DeleteMarkers { { id_at (map, 20) } }; } },
    { "a marker off its position", [] (std::mt19937& r) {
         BeatMap map = song_of (r, 300, 1);
         map.cues[150].pos.reset();
         return map;
     }, [] (const BeatMap& map) -> Command { return MoveMarker { id_at (map, 150), 4.0 }; } },
    { "a counter below an id", [] (std::mt19937& r) {
         BeatMap map = song_of (r, 300, 1);
         map.nextIds.cues = 100;
         return map;
     } },
    { "ids near the largest", [] (std::mt19937& r) { return song_of (r, 300, largest - 310); } },
    { "a marker of the largest id", [] (std::mt19937& r) {
         BeatMap map = song_of (r, 300, largest - 299);
         map.nextIds.cues = largest;
         return map;
     }, [] (const BeatMap& map) -> Command {
         const auto top = std::max_element (map.cues.begin(), map.cues.end(), [] (const Cue& a, const Cue& b) { return a.id < b.id; });
         return DeleteMarkers { { top->id } };
     } },
};

// A history whose revision ids count, so that two run alike give alike maps.
EditHistory history_of (const BeatMap& map)
{
    EditHistory history (40);
    auto counter = std::make_shared<int> (0);
    history.makeRevisionId = [counter] { return "rev-" + std::to_string (++*counter); };
    history.makeModifiedTime = [] { return std::string ("2026-01-02T03:04:05Z"); };
    history.reset (std::make_shared<const BeatMap> (map));
    return history;
}

// One random command on the markers and sections of the current map, naming at times a
// marker that is not there or an id given before.
Command random_command (const BeatMap& map, std::mt19937& random)
{
    const auto below = [&random] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
    const auto t = [&] { return std::uniform_real_distribution<double> (-0.5, map.source.durationSec) (random); };
    const auto some_id = [&] {
        if (map.cues.empty() || below (20) == 0)
            return static_cast<std::int64_t> (below (1000)) + 1;
        return map.cues[below (map.cues.size())].id;
    };
    const auto some_ids = [&] {
        std::vector<std::int64_t> ids;
        const auto n = below (4) + 1;
        for (std::size_t i = 0; i < n; ++i)
            if (const auto id = some_id(); std::find (ids.begin(), ids.end(), id) == ids.end())
                ids.push_back (id);
        return ids;
    };
    switch (below (12))
    {
        case 0:
        case 1:
        {
            AddMarker c;
            c.t = t();
            c.name = "Added";
            // Mostly given an id by the history; else one of a marker, or one from far above.
            const auto how = below (6);
            const auto above = static_cast<std::int64_t> (below (50));
            const auto far = map.nextIds.cues > largest - above ? largest : map.nextIds.cues + above;
            c.id = how == 0 ? some_id() : how == 1 ? far : 0;
            if (how == 2 && map.nextIds.cues > largest - 100)
                c.id = largest - static_cast<std::int64_t> (below (3));
            return c;
        }
        case 2:
        case 3:
            return MoveMarker { some_id(), t() };
        case 4:
            return RenameMarker { some_id(), below (2) == 0 ? "Renamed" : "" };
        case 5:
            return DeleteMarkers { some_ids() };
        case 6:
            return MoveMarkers { some_ids(), std::uniform_real_distribution<double> (-1.0, 1.0) (random) };
        case 7:
            return RecolourMarkers { some_ids(), below (2) == 0 ? std::optional<std::string> ("#E69F00") : std::nullopt };
        case 8:
            return SetMarkerNote { some_id(), "A note" };
        case 9:
        {
            AddMarkersFromBars c;
            c.every = static_cast<std::int64_t> (below (4)) + 1;
            return c;
        }
        case 10:
        {
            AddSection c;
            c.t = t();
            c.name = "Bridge";
            return c;
        }
        default:
            return MoveSection { map.sections.empty() ? 1 : map.sections[below (map.sections.size())].id, t() };
    }
}

void expect_alike (const EditHistory& quick, const EditHistory& whole, const std::string& where)
{
    ASSERT_EQ (quick.steps.size(), whole.steps.size()) << where;
    ASSERT_EQ (quick.currentIndex, whole.currentIndex) << where;
    EXPECT_EQ (quick.highestMarkerId, whole.highestMarkerId) << where;
    EXPECT_EQ (quick.highestSectionId, whole.highestSectionId) << where;
    ASSERT_EQ (quick.current()->to_json(), whole.current()->to_json()) << where;
    EXPECT_GE (quick.highestMarkerId, max_cue_id (*quick.current())) << where << ": an id given may be given again";
}

TEST (EditSequences, CheckingWhatChangedEndsWhereCheckingEverythingEnds)
{
    for (const auto& song : songs)
    {
        int applied = 0;
        for (unsigned seed = 1; seed <= 4; ++seed)
        {
            std::mt19937 random (seed);
            const BeatMap start = song.make (random);
            auto quick = history_of (start);
            auto whole = history_of (start);
            for (int step = 0; step < 150; ++step)
            {
                const std::string where = std::string (song.name) + ", seed " + std::to_string (seed) + ", step " + std::to_string (step);
                const auto what = std::uniform_int_distribution<int> (0, 9) (random);
                if (what == 0)
                    ASSERT_EQ (quick.undo(), whole.undo()) << where;
                else if (what == 1)
                    ASSERT_EQ (quick.redo(), whole.redo()) << where;
                else if (what == 2)
                {
                    // A whole map pushed in: a copy of the current one with a marker moved, or
                    // given an id above every id so far.
                    BeatMap map = *whole.current();
                    if (! map.cues.empty() && step % 2 == 0)
                        map.cues[map.cues.size() / 2].t = 3.0;
                    else if (! map.cues.empty() && whole.highestMarkerId < largest - 10)
                        map.cues[map.cues.size() / 3].id = whole.highestMarkerId + 1 + step % 3;
                    refresh_positions (map);
                    ASSERT_EQ (quick.push (map, "Pushed").applied, whole.push (map, "Pushed").applied) << where;
                }
                else
                {
                    const Command command = step == 30 && song.mend != nullptr ? song.mend (start) : random_command (*whole.current(), random);
                    const bool merge = what == 3;
                    // The whole path: no step is taken as checked before.
                    for (auto& s : whole.steps)
                        s.checked = false;
                    const auto a = quick.apply (command, merge);
                    const auto b = whole.apply (command, merge);
                    ASSERT_EQ (a.applied, b.applied) << where;
                    EXPECT_EQ (a.refusal, b.refusal) << where;
                    EXPECT_EQ (a.changedMarkers, b.changedMarkers) << where;
                    EXPECT_EQ (a.changedSections, b.changedSections) << where;
                    EXPECT_EQ (a.skippedNear, b.skippedNear) << where;
                    applied += a.applied ? 1 : 0;
                }
                expect_alike (quick, whole, where);
                if (HasFailure())
                    return;
            }
        }
        EXPECT_GT (applied, 100) << song.name;
    }
}

TEST (EditSequences, AnOutcomeOfApplyCommandIsInOrderAndPassesTheMarkerRules)
{
    // What a history marks as checked: every applied outcome, on any start.
    for (const auto& song : songs)
    {
        std::mt19937 random (11);
        // A copy, as a history's snapshot is, so that the edits share its chunks.
        const BeatMap made = song.make (random);
        BeatMap map = made;
        for (int step = 0; step < 80; ++step)
        {
            const auto outcome = apply_command (map, random_command (map, random));
            if (! outcome.applied)
                continue;
            const MapCues& cues = outcome.map.cues;
            EXPECT_TRUE (std::is_sorted (cues.begin(), cues.end(), [] (const Cue& a, const Cue& b) {
                return a.t < b.t || (a.t == b.t && a.id < b.id);
            })) << song.name << ", step " << step;
            EXPECT_TRUE (check_markers (outcome.map).empty()) << song.name << ", step " << step;
            map = outcome.map;
        }
    }
}

} // namespace
