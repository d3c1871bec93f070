// The editor's hit lanes: which hits each view lane shows at a sensitivity, against a pick made
// by brute force, and what taking a song of many lanes and changing its sensitivity allocate.

#include "core/editor/editor_model.h"
#include "core/hits/run_members.h"
#include "tests/core/editor/editor_fixture.h"
#include "tests/support/failing_allocations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace
{

using velmora::EditorModel;
using velmora::LaneHits;
using velmora::Lanes;

velmora::BeatMap hundred_seconds()
{
    return velmora::test::build_map (std::vector<velmora::test::BarSpec> (25), 0.0, 1.0, 100.0);
}

LaneHits lane (std::string name, std::vector<double> t, std::vector<double> salience)
{
    const std::vector<double> strength (t.size(), 0.5);
    return { std::move (name), std::move (t), strength, std::move (salience), {} };
}

/** Per lane of the lanes, the hits a level keeps, found the slow way: a lane's run places are
    those of the first lane of its name. */
std::vector<std::vector<std::uint64_t>> picked_slowly (const Lanes& lanes, double level)
{
    const auto first_of = [&] (const std::string& name) -> const LaneHits* {
        for (const auto& l : lanes.hits)
            if (l.name == name)
                return &l;
        return nullptr;
    };
    std::vector<std::vector<std::uint64_t>> picked;
    for (const auto& l : lanes.hits)
    {
        std::vector<std::uint64_t> indices;
        const LaneHits* owner = first_of (l.name);
        for (std::size_t i = 0; i < l.t.size(); ++i)
        {
            bool held = false;
            for (const velmora::Run& run : lanes.runs)
                if (run.lane == l.name && run.salience >= level)
                {
                    const auto [first, end] = velmora::run_hit_range (*owner, run);
                    held = held || (first <= i && i < end);
                }
            if ((i < l.salience.size() && l.salience[i] >= level) || held)
                indices.push_back (i);
        }
        picked.push_back (indices);
    }
    return picked;
}

/** Per view lane, the hits it shows: a picked lane goes to the first view lane of its name, a
    later lane of that name taking the place of an earlier one. */
std::vector<std::vector<std::uint64_t>> brute_force (const Lanes& lanes, const std::vector<std::string>& view_names, double level)
{
    const auto picked = picked_slowly (lanes, level);
    std::vector<std::vector<std::uint64_t>> shown (view_names.size());
    for (std::size_t j = 0; j < lanes.hits.size(); ++j)
        for (std::size_t v = 0; v < view_names.size(); ++v)
            if (view_names[v] == lanes.hits[j].name)
            {
                shown[v] = picked[j];
                break;
            }
    return shown;
}

/** The hit snap points: those picked in every lane whose name a shown view lane has. */
std::size_t snap_hits_slowly (const Lanes& lanes, const std::vector<std::string>& shown_names, double level)
{
    const auto picked = picked_slowly (lanes, level);
    std::size_t count = 0;
    for (std::size_t j = 0; j < lanes.hits.size(); ++j)
        if (std::find (shown_names.begin(), shown_names.end(), lanes.hits[j].name) != shown_names.end())
            count += picked[j].size();
    return count;
}

TEST (EditorLanes, EachViewLaneShowsTheHitsABruteForcePickGives)
{
    struct Case
    {
        const char* name;
        std::vector<LaneHits> hits;
        std::vector<velmora::Run> runs;
        double level;
    };
    const Case cases[] = {
        { "salience alone", { lane ("kick", { 1, 2, 3 }, { 0.9, 0.1, 0.6 }), lane ("snare", { 1.5 }, { 0.2 }) }, {}, 0.5 },
        { "a run keeps its weak hits", { lane ("kick", { 1, 2, 3, 4 }, { 0.9, 0.1, 0.1, 0.1 }) }, { { "kick", 2, 3, 2, 0.7, {} } }, 0.5 },
        { "a run below the level keeps nothing", { lane ("kick", { 1, 2, 3 }, { 0.1, 0.1, 0.1 }) }, { { "kick", 1, 3, 3, 0.3, {} } }, 0.5 },
        { "overlapping runs of one lane",
          { lane ("tom", { 1, 2, 3, 4, 5, 6 }, { 0, 0, 0, 0, 0, 0 }) },
          { { "tom", 1, 4, 4, 0.8, {} }, { "tom", 2, 3, 2, 0.8, {} }, { "tom", 5, 6, 2, 0.8, {} } },
          0.5 },
        { "a run of a lane that is not there", { lane ("kick", { 1 }, { 0.1 }) }, { { "ride", 1, 2, 2, 0.9, {} } }, 0.5 },
        { "a run longer than its lane", { lane ("kick", { 1, 2 }, { 0.1, 0.1 }) }, { { "kick", 1.5, 9, 9, 0.9, {} } }, 0.5 },
        { "two lanes of one name: the second shows in the first's place, with the first's run places",
          { lane ("kick", { 1, 2, 3 }, { 0.1, 0.1, 0.9 }), lane ("snare", { 1 }, { 0.9 }), lane ("kick", { 1, 2, 3 }, { 0.9, 0.1, 0.1 }) },
          { { "kick", 2, 3, 2, 0.9, {} } },
          0.5 },
        { "more salience than hits, and a level that is not a number",
          { lane ("kick", { 1, 2 }, { 0.9, 0.9, 0.9 }) }, { { "kick", 1, 2, 2, 0.9, {} } }, std::nan ("") },
        { "level 0 keeps every hit", { lane ("kick", { 1, 2 }, { 0.0, 0.3 }), lane ("all", { 1 }, { 0.0 }) }, {}, 0.0 },
    };
    for (const Case& c : cases)
    {
        auto map = hundred_seconds();
        Lanes lanes;
        lanes.paramsId = "hits-1";
        lanes.hits = c.hits;
        lanes.runs = c.runs;
        map.lanes = std::make_shared<const Lanes> (lanes);
        EditorModel model = velmora::test::model_of (map);
        model.set_hit_sensitivity (0.123);
        model.set_hit_sensitivity (c.level);
        std::vector<std::string> names;
        for (const auto& l : lanes.hits)
            names.push_back (l.name);
        const double level = std::isnan (c.level) ? 0.123 : c.level;
        ASSERT_EQ (model.laneHitIndices, brute_force (lanes, names, level)) << c.name;
        // The snap points, with every lane shown and then with each one hidden.
        EXPECT_EQ (model.ticks().hits.size(), snap_hits_slowly (lanes, names, level)) << c.name;
        for (std::size_t hidden = 0; hidden < names.size(); ++hidden)
        {
            model.show_lane (hidden, false);
            std::vector<std::string> shown = names;
            shown.erase (shown.begin() + static_cast<std::ptrdiff_t> (hidden));
            EXPECT_EQ (model.ticks().hits.size(), snap_hits_slowly (lanes, shown, level)) << c.name << ", lane " << hidden << " hidden";
            model.show_lane (hidden, true);
        }
    }
}

TEST (EditorLanes, AViewOfOtherLanesShowsItsLanesByName)
{
    // After an edit the map's lanes may differ from the lanes the view was made from.
    auto map = hundred_seconds();
    Lanes lanes;
    lanes.paramsId = "hits-1";
    lanes.hits = { lane ("kick", { 1, 2 }, { 0.9, 0.9 }), lane ("snare", { 1 }, { 0.9 }) };
    map.lanes = std::make_shared<const Lanes> (lanes);
    EditorModel model = velmora::test::model_of (map);
    Lanes swapped = lanes;
    std::swap (swapped.hits[0].name, swapped.hits[1].name);
    auto edited = map;
    edited.lanes = std::make_shared<const Lanes> (swapped);
    model.set_map (std::make_shared<const velmora::BeatMap> (edited));
    model.set_hit_sensitivity (0.4);
    EXPECT_EQ (model.laneHitIndices, brute_force (swapped, { "kick", "snare" }, 0.4));
    EXPECT_EQ (model.shown_hit_count (0), 1u) << "kick is the map's second lane now";
    EXPECT_EQ (model.shown_hit_count (1), 2u);
}

TEST (EditorLanes, TakingASongAndChangingTheSensitivityAllocateNothingPerLaneThatKeepsNoHit)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator owns operator new";
    // Lanes whose hits all stand below the level: an index of nodes, a set of run places or a
    // name copied for each lane would cost allocations by the thousand.
    constexpr std::size_t n = 20000;
    auto map = hundred_seconds();
    Lanes lanes;
    lanes.paramsId = "hits-1";
    for (std::size_t k = 0; k < n; ++k)
        lanes.hits.push_back (lane ("a lane with a long name, number " + std::to_string (k), { 1.0 + static_cast<double> (k % 90) }, { 0.3 }));
    map.lanes = std::make_shared<const Lanes> (lanes);
    const auto view = velmora::test::view_of (map);

    EditorModel model;
    model.hitSensitivity = 0.9;
    struct Step
    {
        const char* name;
        std::function<void()> run;
    };
    const Step steps[] = {
        { "taking the song", [&] { model.set_song (view); } },
        { "a sensitivity change", [&] { model.set_hit_sensitivity (0.95); } },
        { "another", [&] { model.set_hit_sensitivity (0.6); } },
        { "the snap points", [&] { (void) model.ticks(); } },
    };
    for (const Step& step : steps)
    {
        bool refused = false;
        {
            const velmora::test::OwnAllocationsFailAfter allowed (n / 10);
            try
            {
                step.run();
            }
            catch (const std::bad_alloc&)
            {
                refused = true;
            }
        }
        EXPECT_FALSE (refused) << step.name << " allocated more than once per ten lanes";
    }
    for (std::size_t k = 0; k < n; ++k)
        ASSERT_EQ (model.shown_hit_count (k), 0u) << "lane " << k;
}

} // namespace
