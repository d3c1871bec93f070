// The marker rules checked after an edit from a map that passed them: check_markers_after gives
// what check_markers gives, problems and their order, whatever the edit did to the list.

#include "core/beatmap/beat_map.h"
#include "core/checks/map_checks.h"
#include "core/grid/grid.h"
#include "tests/core/checks/markers_in_order.h"
#include "tests/support/map_builder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;

namespace
{

constexpr double duration = 23.0;

// A two-beat pickup, eight bars of 4/4 and four of 3/4, 0.5 s a beat; two sections and 300
// markers of every source at random times, a few on the same time, in time order.
BeatMap passing_map (std::mt19937& random)
{
    std::vector<test::BarSpec> bars { { .beats = 2, .partial = "pickup" } };
    for (int i = 0; i < 8; ++i)
        bars.push_back ({});
    for (int i = 0; i < 4; ++i)
        bars.push_back ({ .beats = 3, .num = 3 });
    BeatMap map = test::build_map (bars, 0.0, 0.5, duration);
    map.sections = { test::section (1, 1.0, "Verse"), test::section (2, 9.0, "Chorus") };
    std::uniform_real_distribution<double> time (0.0, duration);
    std::vector<Cue> cues;
    for (int i = 1; i <= 300; ++i)
    {
        Cue cue = test::cue (i, i % 25 == 0 ? 4.0 : time (random), "Cue " + std::to_string (i));
        if (i % 7 == 0)
        {
            cue.src = "hits";
            cue.lane = "kick";
            cue.salience = 0.5;
        }
        else if (i % 11 == 0)
        {
            cue.src = "similar";
            cue.score = 0.7;
        }
        else if (i % 13 == 0)
        {
            cue.src = "suggested";
            cue.suggestion = "fill";
        }
        cues.push_back (std::move (cue));
    }
    checks_test::set_markers_in_order (map, std::move (cues));
    return map;
}

// One change an edit, or a fault, may make to the markers, sections or counters.
void change (BeatMap& map, std::mt19937& random)
{
    const auto below = [&random] (std::size_t n) { return std::uniform_int_distribution<std::size_t> (0, n - 1) (random); };
    const MapCues& seen = map.cues;
    const auto any = [&] { return below (seen.size()); };
    const auto id_of = [&] { return seen[any()].id; };
    const auto placed = [&map] (Cue cue) {
        cue.pos = Grid (map).position_at (cue.t);
        return cue;
    };
    const double t = std::uniform_real_distribution<double> (0.0, duration) (random);
    switch (below (seen.empty() ? 2 : 18))
    {
        case 0: // a fresh marker
            map.cues.push_back (placed (test::cue (map.nextIds.cues++, t, "Fresh")));
            break;
        case 1: // one with an id above the counter, which is left behind
            map.cues.push_back (placed (test::cue (map.nextIds.cues + 5, t, "Ahead")));
            break;
        case 2: // renamed
            map.cues[any()].name += " again";
            break;
        case 3: // moved, its position with it
        {
            const auto i = any();
            map.cues[i].t = t;
            map.cues[i].pos = Grid (map).position_at (t);
            break;
        }
        case 4: // moved, its position left behind
            map.cues[any()].t = t;
            break;
        case 5: // an id another marker has
            map.cues[any()].id = id_of();
            break;
        case 6: // an id no id rule allows
            map.cues[any()].id = -static_cast<std::int64_t> (below (3));
            break;
        case 7: // erased
            map.cues.erase (seen.begin() + static_cast<std::ptrdiff_t> (any()));
            break;
        case 8: // erased, and its id given to a new one elsewhere
        {
            const auto i = any();
            const auto id = seen[i].id;
            map.cues.erase (seen.begin() + static_cast<std::ptrdiff_t> (i));
            map.cues.insert (seen.begin() + static_cast<std::ptrdiff_t> (below (seen.size() + 1)), placed (test::cue (id, t, "Again")));
            break;
        }
        case 9: // an id below the counter that no marker has now, never freed by this edit
            map.cues.insert (seen.begin() + static_cast<std::ptrdiff_t> (any()), placed (test::cue (map.nextIds.cues - 1 - static_cast<std::int64_t> (below (400)), t, "Old")));
            break;
        case 10: // the counter lowered
            map.nextIds.cues -= static_cast<std::int64_t> (below (5));
            break;
        case 11: // a source rule broken
            map.cues[any()].score = 0.3;
            break;
        case 12: // off the track
            map.cues[any()].t = duration + 1.0;
            break;
        case 13: // a section off its bar
            map.sections[below (map.sections.size())].barId = 999;
            break;
        case 14: // two sections of one id
            map.sections[1].id = map.sections[0].id;
            break;
        case 15: // a longer song, or a shorter one
            map.source.durationSec += below (2) == 0 ? 1.0 : -5.0;
            break;
        case 16: // many erased
        {
            const auto cut = static_cast<std::int64_t> (below (8)) + 2;
            erase_if (map.cues, [cut] (const Cue& cue) { return cue.id % cut == 0; });
            break;
        }
        case 17: // the order of two markers swapped, positions kept
        {
            const auto i = any();
            const auto j = any();
            std::swap (map.cues[i], map.cues[j]);
            break;
        }
        default:
            break;
    }
}

TEST (MarkersAfterAnEdit, FindWhatTheWholeCheckFinds)
{
    int passed = 0;
    int refused = 0;
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        std::mt19937 random (seed);
        // A copy, as a history's snapshot is: a chunk written to build the map is copied by
        // every copy of it, so the built map itself would share nothing.
        const BeatMap made = passing_map (random);
        auto before = std::make_shared<const BeatMap> (made);
        ASSERT_TRUE (check_markers (*before).empty()) << "seed " << seed;
        for (int edit = 0; edit < 25; ++edit)
        {
            BeatMap map = *before;
            const int changes = std::uniform_int_distribution<int> (1, 3) (random);
            for (int c = 0; c < changes; ++c)
                change (map, random);
            const Grid grid (map);
            const auto whole = check_markers (grid);
            ASSERT_EQ (check_markers_after (grid, *before), whole) << "seed " << seed << ", edit " << edit;
            // A map that passed is the next edit's start, so the lists share ever fewer chunks.
            if (whole.empty())
            {
                ++passed;
                before = std::make_shared<const BeatMap> (std::move (map));
            }
            else
                ++refused;
        }
    }
    EXPECT_GT (passed, 200) << "edits that keep the rules";
    EXPECT_GT (refused, 200) << "edits that break one";
}

TEST (MarkersAfterAnEdit, AMapOfOtherBeatsOrLengthIsCheckedWhole)
{
    // Markers in chunks the edit left alone passed against the old beats and length only.
    std::mt19937 random (3);
    const BeatMap made = passing_map (random);
    const BeatMap before = made;
    struct Case
    {
        const char* name;
        void (*change) (BeatMap&);
    } const cases[] = {
        { "beats a little later", [] (BeatMap& map) {
             auto beats = *map.beats;
             for (auto& beat : beats)
                 beat.t += 0.05;
             map.beats = std::make_shared<const std::vector<Beat>> (std::move (beats));
         } },
        { "a shorter song", [] (BeatMap& map) { map.source.durationSec = duration / 2; } },
    };
    for (const auto& c : cases)
    {
        BeatMap map = before;
        c.change (map);
        const Grid grid (map);
        const auto whole = check_markers (grid);
        ASSERT_FALSE (whole.empty()) << c.name;
        EXPECT_EQ (check_markers_after (grid, before), whole) << c.name;
    }
}

} // namespace
