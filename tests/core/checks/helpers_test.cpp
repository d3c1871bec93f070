// The shared helpers of the checks, and the id rules, on their own.

#include "map_builder.h"

#include "core/checks/check_texts.h"
#include "core/checks/constraint_helpers.h"
#include "core/checks/hex_colour.h"
#include "core/checks/id_checks.h"
#include "core/checks/lane_check.h"
#include "core/grid/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

using namespace checks_test;
using velmora::MapProblem;

// A missing position still gives words, because problem messages put this text inside a sentence.
// Doubles keep a decimal point even when whole, so 1.0 prints as "1.0"; the integer list has none.
TEST (CheckTexts, PositionsAndLists)
{
    EXPECT_EQ (velmora::position_text (velmora::GridPosition { 4, 1, 0.0, {} }), "bar 4, beat 1, fraction 0.000000");
    EXPECT_EQ (velmora::position_text (velmora::GridPosition { 12, 3, 0.25, {} }), "bar 12, beat 3, fraction 0.250000");
    EXPECT_EQ (velmora::position_text (std::nullopt), "none (on no beat)");
    EXPECT_EQ (velmora::number_list_text (std::vector<double> { -2.5, 1.0 }), "[-2.5, 1.0]");
    EXPECT_EQ (velmora::number_list_text (std::vector<double> {}), "[]");
    EXPECT_EQ (velmora::whole_list_text (std::vector<std::int64_t> { 3, -3, 2 }), "[3, -3, 2]");
    EXPECT_EQ (velmora::whole_list_text (std::vector<std::int64_t> {}), "[]");
}

TEST (HexColour, SevenCharactersOfHash)
{
    struct Case { const char* text; bool expected; };
    // Upper and lower case both pass. The last text has the right length of seven and fails only
    // for its space.
    const Case cases[] = { { "#12AbEf", true }, { "#000000", true }, { "12abef", false }, { "#12abe", false },
                           { "#12abeff", false }, { "#12abeg", false }, { "", false }, { "#12 abe", false } };
    for (const auto& c : cases)
        EXPECT_EQ (velmora::is_hex_colour (c.text), c.expected) << "'" << c.text << "'";
}

// Matches what make_bar fills in for a 7/8 bar, binary subdivision without grouping, so a refused
// case fails only for what it changes.
velmora::Constraint force (std::vector<std::int64_t> lengths)
{
    auto c = make_constraint (1, "ForceMeter");
    c.num = 7;
    c.den = 8;
    c.beatLengths = std::move (lengths);
    c.subdiv = "binary";
    return c;
}

// A pickup is compared with the end of the forced 3, 2, 2 and a final bar with its start. Lengths
// 2, 2 therefore fit as a pickup, but a final bar of two needs 3, 2.
TEST (BarFitsMeter, PartialBarsTakeTheirEndOfTheForcedLengths)
{
    struct Case { const char* name; const char* partial; std::vector<std::int64_t> lengths; bool no_subdiv; bool grouped; bool expected; };
    const Case cases[] = {
        { "whole bar", "none", { 3, 2, 2 }, false, false, true },
        { "pickup takes the last lengths", "pickup", { 2, 2 }, false, false, true },
        { "final takes the first lengths", "final", { 2, 2 }, false, false, false },
        { "final with the first lengths", "final", { 3, 2 }, false, false, true },
        { "longer than the forced list", "final", { 3, 2, 2, 1 }, false, false, false },
        { "constraint without subdiv", "none", { 3, 2, 2 }, true, false, false },
        { "grouping on one side only", "none", { 3, 2, 2 }, false, true, false },
    };
    for (const auto& c : cases)
    {
        // Partial bars keep 7/8 as well: num is the meter they belong to, not the sum of their
        // lengths, which is 4 for the pickup.
        auto bar = make_bar (1, 1, c.lengths, 7, 8);
        bar.partial = c.partial;
        if (c.grouped)
            bar.grouping = std::vector<std::int64_t> { 3, 4 };
        auto constraint = force ({ 3, 2, 2 });
        // An absent subdiv is no wildcard: the bar still says "binary", so the two do not fit.
        if (c.no_subdiv)
            constraint.subdiv.reset();
        EXPECT_EQ (velmora::bar_fits_meter (bar, constraint), c.expected) << c.name;
    }
}

TEST (MeterSource, UserWinsOverEngineAndLocksEndBeforeT1)
{
    auto range = [] (const char* kind, const char* origin, double t0, double t1) {
        auto c = make_constraint (1, kind, origin);
        c.t0 = t0;
        c.t1 = t1;
        return c;
    };
    // The engine's range stands first, so taking the first match would give "engine" at 5.0, where
    // both apply. At 2.0 only the engine's has begun; at 12.0 both are over.
    const std::vector<velmora::Constraint> both = { range ("ForceMeter", "engine", 0.0, 10.0), range ("ForceMeter", "user", 4.0, 10.0) };
    EXPECT_EQ (velmora::meter_src_from_constraints (5.0, both, 0.035), "user");
    EXPECT_EQ (velmora::meter_src_from_constraints (2.0, both, 0.035), "engine");
    EXPECT_EQ (velmora::meter_src_from_constraints (12.0, both, 0.035), "model");

    // A lock counts as the user's even with origin "engine". Its range holds t0 but not t1: 1.0 is
    // inside, 3.0 already outside.
    const std::vector<velmora::Constraint> lock = { range ("Lock", "engine", 1.0, 3.0) };
    EXPECT_EQ (velmora::meter_src_from_constraints (1.0, lock, 0.035), "user");
    EXPECT_EQ (velmora::meter_src_from_constraints (3.0, lock, 0.035), "model");
}

TEST (NearestBeat, FirstOfEquallyNearBeats)
{
    MapDraft draft = sound_map();
    const auto map = draft.build();
    // The first two beats lie at 1.0 and 1.5, both exactly 0.25 away, and the tie goes to the
    // lower index.
    const auto nearest = velmora::nearest_beat (map, 1.25);
    ASSERT_TRUE (nearest.has_value());
    EXPECT_EQ (nearest->index, 0u);
    EXPECT_DOUBLE_EQ (nearest->distance, 0.25);
    EXPECT_FALSE (velmora::nearest_beat (MapDraft {}.build(), 1.0).has_value());
}

TEST (StartsWholeBar, NotInsideABarNorOnAPickup)
{
    MapDraft draft = sound_map();
    draft.bars[0].partial = "pickup";
    const auto map = draft.build();
    const velmora::Grid grid (map);
    // The arguments are indexes from 0, not ids. Index 0 starts a bar, but a pickup; 5 is the
    // second beat of bar 2; 4, the beat with id 5, starts it.
    EXPECT_FALSE (velmora::starts_whole_bar (grid, 0));
    EXPECT_FALSE (velmora::starts_whole_bar (grid, 5));
    EXPECT_TRUE (velmora::starts_whole_bar (grid, 4));
}

TEST (IdChecks, EveryBadAndRepeatedIdInListOrder)
{
    // All three calls append to one list. An id below 1 is reported for each holder and again when
    // repeated; of three beats with id 2, the second and third give a problem each and the first
    // none.
    std::vector<MapProblem> problems;
    velmora::check_ids ("bar", std::vector<velmora::Bar> { make_bar (0, 1, { 1 }, 1), make_bar (0, 1, { 1 }, 1) }, problems);
    velmora::check_ids ("beat", std::vector<velmora::Beat> { make_beat (1, 0), make_beat (2, 1), make_beat (2, 2), make_beat (2, 3) }, problems);
    velmora::check_ids ("cue", velmora::MapCues { make_cue (-3, 0.0, "") }, problems);
    EXPECT_EQ (problems, (std::vector<MapProblem> {
                             { "V1", "A bar has id 0; ids start at 1." },
                             { "V1", "A bar has id 0; ids start at 1." },
                             { "V1", "Two bars have the same id 0." },
                             { "V1", "Two beats have the same id 2." },
                             { "V1", "Two beats have the same id 2." },
                             { "V1", "A cue has id -3; ids start at 1." },
                         }));
}

TEST (IdChecks, NextIdsAboveEveryIdInUse)
{
    struct Case { const char* name; std::int64_t counter; std::vector<std::int64_t> ids; const char* expected; };
    // Counter 0 is above id -1 but still fails, for being below 1. Counter 1 passes with ids 0 and
    // -4, because bad ids are left to check_ids.
    const Case cases[] = {
        { "above the ids", 6, { 1, 5 }, nullptr },
        { "equal to an id", 5, { 1, 5 }, "nextIds.cues is 5, but a cue has id 5. The next id must be above every id in use." },
        { "zero", 0, { -1 }, "nextIds.cues is 0; it must be at least 1." },
        { "one without cues", 1, {}, nullptr },
        { "one with bad ids only", 1, { 0, -4 }, nullptr },
    };
    for (const auto& c : cases)
    {
        velmora::MapCues cues;
        for (const auto id : c.ids)
            cues.push_back (make_cue (id, 0.0, ""));
        std::vector<MapProblem> problems;
        velmora::check_next_id ("cues", "cue", c.counter, cues, problems);
        if (c.expected == nullptr)
            EXPECT_TRUE (problems.empty()) << c.name;
        else
            EXPECT_EQ (problems, (std::vector<MapProblem> { { "V1", c.expected } })) << c.name;
    }
}

TEST (HitValues, OnlyTheFirstBadValueAndNanFails)
{
    std::vector<MapProblem> problems;
    // Both ends, 0 and 1, are allowed. The nan at index 2 is named hit 3, as hits count from 1,
    // and the 2.0 after it goes unreported. Nan compares false with every number, so asking for
    // below 0 or above 1 would miss it.
    velmora::check_hit_values (problems, "kick", "salience", std::vector<double> { 0.0, 1.0, std::nan (""), 2.0 });
    EXPECT_EQ (problems, (std::vector<MapProblem> { { "L3", "Lane 'kick', hit 3 has salience nan. It must be from 0 to 1." } }));
}

} // namespace
