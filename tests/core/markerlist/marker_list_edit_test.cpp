// The marker list after random edits, undos and redos, under every sort order and filter, against
// a list built afresh from the same map with the same filters and ticks.

#include "core/markerlist/marker_list_model.h"
#include "core/markerlist/name_groups.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace
{

using Snapshot = std::shared_ptr<const velmora::BeatMap>;

const char* const names[] = { "M1", "M2", "M10", "m01", "Verse 1", "Verse 2", "Verse", "Kick", "Snare fill 2/4", "Kick + Snare",
                              "", "Bar 3", "Chorus", "Outro", "Hit", "Snare",
                              "M1, M2, M3 ..." };

struct Random
{
    std::mt19937 engine;

    std::size_t below (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (engine); }
    bool one_in (std::size_t n) { return below (n) == 0; }
    // Times on a coarse grid, so that markers often share one.
    double time() { return 0.25 * static_cast<double> (below (400)); }
    std::string name() { return names[below (std::size (names))]; }
};

velmora::Cue random_cue (Random& random, const velmora::BeatMap& map, std::int64_t id)
{
    velmora::Cue cue = velmora::test::cue (id, random.time(), random.name());
    if (random.one_in (3))
    {
        cue.src = "hits";
        cue.lane = random.one_in (2) ? "kick" : "snare";
    }
    if (random.one_in (4))
        cue.set_note (random.one_in (2) ? "after the kick" : "lights");
    if (random.one_in (2))
    {
        const auto bar = std::min (static_cast<std::size_t> (cue.t / 2.0), map.bars->size() - 1);
        cue.pos = velmora::GridPosition { (*map.bars)[bar].id, 1 + static_cast<std::int64_t> (random.below (4)), 0.25, {} };
    }
    return cue;
}

bool in_time_order (const velmora::Cue& a, const velmora::Cue& b)
{
    return a.t != b.t ? a.t < b.t : a.id < b.id;
}

// Where an edit puts a marker before the markers are put in time order: after those of its time.
std::size_t place_for (const velmora::MapCues& cues, double t)
{
    const auto at = std::upper_bound (cues.begin(), cues.end(), t, [] (double x, const velmora::Cue& c) { return x < c.t; });
    return at.position();
}

void insert_in_place (velmora::MapCues& cues, velmora::Cue cue)
{
    const std::size_t at = place_for (std::as_const (cues), cue.t);
    cues.insert (cues.cbegin() + static_cast<std::ptrdiff_t> (at), std::move (cue));
}

struct FirstMap
{
    std::size_t markers = 0;
    bool outOfOrder = false;
    bool repeatedIds = false;
};

// The grid of 100 bars the maps start on, or one whose first bar is a pickup of two beats, which
// numbers every bar after it one higher.
velmora::BeatMap grid_map (bool pickup)
{
    std::vector<velmora::test::BarSpec> bars (100);
    if (pickup)
        bars[0] = { 2, 4, 4, "pickup" };
    return velmora::test::build_map (bars, 0.0, 0.5, 200.0);
}

// A map of a few hundred markers on a grid of 100 bars with three sections; out of time order
// or with markers of one id when asked, as a loaded map may be.
velmora::BeatMap first_map (Random& random, const FirstMap& first)
{
    auto map = grid_map (false);
    map.sections = { velmora::test::section (1, 20.0, "Verse part"), velmora::test::section (2, 50.0, "Chorus part"),
                     velmora::test::section (3, 50.0, "Bridge") };
    std::vector<velmora::Cue> cues;
    for (std::size_t i = 0; i < first.markers; ++i)
        cues.push_back (random_cue (random, map, static_cast<std::int64_t> (i + 1)));
    if (first.repeatedIds)
        for (std::size_t i = 10; i < cues.size(); i += 10)
            cues[i].id = cues[random.below (i)].id;
    if (! first.outOfOrder)
        std::sort (cues.begin(), cues.end(), in_time_order);
    map.cues = std::move (cues);
    return map;
}

// One edit of the map as the editor makes them: a copy sharing the chunks it leaves alone, its
// markers then put in time order, which moves only those out of place. One kind of edit leaves
// them out of order, as a loaded map may hold them.
Snapshot edited (Random& random, const velmora::BeatMap& map, std::int64_t& next_id)
{
    auto next = std::make_shared<velmora::BeatMap> (map);
    auto& cues = next->cues;
    const std::size_t n = cues.size();
    const std::size_t at = n == 0 ? 0 : random.below (n);
    switch (n == 0 ? 0 : random.below (9))
    {
        case 0:
        case 1: insert_in_place (cues, random_cue (random, map, next_id++)); break;
        case 2:
        {
            // A marker at the very time of another.
            velmora::Cue cue = random_cue (random, map, next_id++);
            cue.t = std::as_const (cues)[at].t;
            insert_in_place (cues, std::move (cue));
            break;
        }
        case 3:
        {
            velmora::Cue moved = std::as_const (cues)[at];
            moved.t = random.time();
            cues.erase (cues.cbegin() + static_cast<std::ptrdiff_t> (at));
            insert_in_place (cues, std::move (moved));
            break;
        }
        case 4: cues[at].name = random.name(); break;
        case 5: cues[at].set_note (random.one_in (2) ? "" : "a kick here"); break;
        case 6:
        {
            const std::size_t last = std::min (n, at + 1 + random.below (3));
            cues.erase (cues.cbegin() + static_cast<std::ptrdiff_t> (at), cues.cbegin() + static_cast<std::ptrdiff_t> (last));
            break;
        }
        case 7:
            cues[at].t = random.time();
            return next;
        default:
            if (random.one_in (3))
                next->sections[random.below (next->sections.size())].name = random.name();
            else if (random.one_in (2))
            {
                // The other grid, as a change of the bars leaves the markers where they were.
                static const velmora::BeatMap grids[] = { grid_map (false), grid_map (true) };
                const velmora::BeatMap& other = grids[next->bars == grids[0].bars ? 1 : 0];
                next->beats = other.beats;
                next->bars = other.bars;
                next->tempo = other.tempo;
            }
            else
                cues[at].colour = "#E69F00";
            break;
    }
    velmora::stable_sort_mostly_sorted (cues, in_time_order);
    return next;
}

// A list action between edits: sort, filters, clicks and ticks from the editor.
void act (Random& random, velmora::MarkerListModel& list)
{
    const std::string searches[] = { "", "verse", "KICK", "m1 you", "  ", "part" };
    switch (random.below (8))
    {
        case 0: list.set_sort (random.one_in (2) ? velmora::MarkerListColumn::byTime : velmora::MarkerListColumn::byName, random.one_in (2)); break;
        case 1: list.set_search (searches[random.below (std::size (searches))]); break;
        case 2: list.set_section_filter ({ static_cast<std::int32_t> (random.below (3)), 1 + static_cast<std::int64_t> (random.below (3)) }); break;
        case 3: list.set_hidden_sources (random.one_in (2) ? std::vector<std::string> { "Kick" } : std::vector<std::string> {}); break;
        case 4:
        {
            if (random.one_in (3))
            {
                list.set_name_filter (std::nullopt);
                break;
            }
            std::vector<std::string> keys;
            for (const std::string& key : list.name_groups())
                if (random.one_in (2))
                    keys.push_back (key);
            list.set_name_filter (keys);
            break;
        }
        case 5:
        case 6:
            if (! list.visible.empty())
                list.click_row (random.below (list.visible.size()), random.one_in (3), random.one_in (3));
            break;
        default:
        {
            std::vector<std::int64_t> ids;
            for (std::size_t k = random.below (4); k > 0 && ! list.rows.empty(); --k)
                ids.push_back (list.rows[random.below (list.rows.size())].id);
            list.tick_ids (ids);
            break;
        }
    }
}

auto row_fields (const velmora::MarkerRow& r)
{
    return std::tie (r.id, r.number, r.name, r.t, r.timeText, r.timecodeText, r.bar, r.beat, r.frac, r.barBeatText, r.sectionId,
                     r.sectionName, r.colour, r.note, r.src, r.lane, r.salience, r.sourceLabel);
}

// The list a fresh build gives for the snapshot under the filters the edited list had, with the
// ticks and the anchor and current row it had kept by marker id, and the name families new to
// the snapshot shown.
velmora::MarkerListModel fresh_list (const velmora::MarkerListModel& was, const Snapshot& snapshot)
{
    velmora::MarkerListModel fresh;
    fresh.rebuild (snapshot);
    fresh.set_sort (was.sortColumn, was.ascending);
    fresh.set_search (was.search);
    fresh.set_section_filter (was.sectionFilter);
    fresh.set_hidden_sources (was.hiddenNames);
    auto filter = was.nameFilter;
    if (filter && ! filter->empty())
    {
        const std::vector<std::string> earlier = was.name_groups();
        for (const std::string& key : fresh.name_groups())
            if (std::find (earlier.begin(), earlier.end(), key) == earlier.end())
                filter->push_back (key);
    }
    fresh.set_name_filter (filter);
    fresh.tick_ids (was.tickedIds);
    const auto kept = [&fresh] (const std::optional<std::int64_t>& id) {
        const bool there = id && std::any_of (fresh.rows.begin(), fresh.rows.end(), [&id] (const velmora::MarkerRow& r) { return r.id == *id; });
        return there ? id : std::nullopt;
    };
    fresh.anchor = kept (was.anchor);
    fresh.currentRow = kept (was.currentRow);
    return fresh;
}

void expect_same_list (const velmora::MarkerListModel& list, const velmora::MarkerListModel& fresh, const std::string& where)
{
    ASSERT_EQ (list.rows.size(), fresh.rows.size()) << where;
    for (std::size_t i = 0; i < fresh.rows.size(); ++i)
        ASSERT_EQ (row_fields (list.rows[i]), row_fields (fresh.rows[i])) << where << ", row " << i + 1;
    EXPECT_EQ (list.visible, fresh.visible) << where;
    EXPECT_EQ (list.hiddenCount, fresh.hiddenCount) << where;
    EXPECT_EQ (list.ticks, fresh.ticks) << where;
    EXPECT_EQ (list.tickedIds, fresh.tickedIds) << where;
    EXPECT_EQ (list.anchor, fresh.anchor) << where;
    EXPECT_EQ (list.currentRow, fresh.currentRow) << where;
    EXPECT_EQ (list.nameFilter, fresh.nameFilter) << where;
    EXPECT_EQ (list.summary(), fresh.summary()) << where;
    std::vector<std::string> row_names;
    for (const velmora::MarkerRow& row : list.rows)
        row_names.push_back (row.name);
    EXPECT_EQ (list.name_groups(), velmora::name_groups_of (row_names)) << where;
}

TEST (MarkerListEdits, RandomEditsUndosAndRedosGiveTheListAFreshBuildGives)
{
    struct Case { const char* name; unsigned seed; FirstMap first; };
    const Case cases[] = {
        { "in time order", 1, { 300, false, false } },
        { "in time order, another seed", 2, { 200, false, false } },
        { "loaded out of time order", 3, { 300, true, false } },
        { "loaded with markers of one id", 4, { 300, false, true } },
        { "few markers", 5, { 3, false, false } },
    };
    for (const auto& c : cases)
    {
        Random random { std::mt19937 (c.seed) };
        std::vector<Snapshot> history { std::make_shared<const velmora::BeatMap> (first_map (random, c.first)) };
        std::size_t current = 0;
        auto next_id = static_cast<std::int64_t> (c.first.markers + 1);
        velmora::MarkerListModel list;
        list.rebuild (history[0]);
        for (int step = 0; step < 400 && ! HasFatalFailure(); ++step)
        {
            act (random, list);
            const std::size_t what = random.below (10);
            if (what == 0 && current > 0)
                --current;
            else if (what == 1 && current + 1 < history.size())
                ++current;
            else
            {
                history.resize (current + 1);
                history.push_back (edited (random, *history[current], next_id));
                ++current;
            }
            const velmora::MarkerListModel fresh = fresh_list (list, history[current]);
            list.rebuild (history[current]);
            expect_same_list (list, fresh, std::string (c.name) + ", step " + std::to_string (step));
        }
    }
}

} // namespace
