// Merging a new tempo correction with the map's constraints, and the small constraint
// questions the merge asks.

#include "core/editing/constraint_lists.h"
#include "core/editing/constraint_merge.h"

#include "tempo_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::testing;

namespace
{

// Lays a new tempo range, id 15 from 10 to 14 s, over lists of older constraints on an even map
// with beats 0.5 s apart, and checks which constraints survive, in what order and under which ids.
// The number passed before the map is the first id for anything the merge has to create. Survivors
// come first in the expected lists, then cut-off pieces and their added pins, then the new range
// and its own pins. The last two tests call the pin and coverage helpers directly.
constexpr double gap = 0.000001;

// pMax follows from p_min, so one number sets both bounds: 0.5 gives 0.5 to 0.6.
Constraint user_range (std::int64_t id, double t0, double t1, double p_min)
{
    Constraint c = constraint (id, "TempoRange", "user", t0, t1);
    c.pMin = p_min;
    c.pMax = p_min * 1.2;
    return c;
}

// The new doubling range 10 to 14 s.
Constraint new_range()
{
    // The bounds are 0.23 and 0.276, with 0.25 between them, which is half the 0.5 s beat spacing
    // of the maps below.
    return user_range (15, 10.0, 14.0, 0.23);
}

// Keeps the list's order, so a comparison checks where the merge put each constraint and not only
// which ones are left.
std::vector<std::int64_t> ids_of (const std::vector<Constraint>& constraints)
{
    std::vector<std::int64_t> ids;
    for (const auto& c : constraints)
        ids.push_back (c.id);
    return ids;
}

// The reference points into the vector passed in, which has to outlive it. An unknown id throws,
// so a missing constraint fails the test at once.
const Constraint& with_id (const std::vector<Constraint>& constraints, std::int64_t id)
{
    for (const auto& c : constraints)
        if (c.id == id)
            return c;
    throw std::logic_error ("no constraint with that id");
}

} // namespace

// The left piece keeps the old id and its place in the list, while the right piece is a new
// constraint with the first free id, 20. The old range held no pin, as the one at 1.0 s lies
// before its start at 2.0 s, so neither piece is given one.
TEST (ConstraintMerge, AnEarlierCorrectionAroundTheRangeIsCutInTwo)
{
    const BeatMap map = even_map (60, 0.0, 0.5);
    const std::vector<Constraint> constraints { user_range (3, 2.0, 20.0, 0.5),
                                                constraint (4, "ForceMeter", "engine", 25.0, 27.0),
                                                constraint (5, "PinBeat", "user", 1.0, 0.0) };
    const ConstraintMerge merge = merge_tempo_constraints (constraints, new_range(), {}, 20, map);

    EXPECT_EQ (ids_of (merge.constraints), (std::vector<std::int64_t> { 3, 4, 5, 20, 15 }));
    EXPECT_TRUE (merge.droppedIds.empty());
    const Constraint& left = merge.constraints[0];
    EXPECT_EQ (left.seq, 3);
    EXPECT_EQ (left.t0, 2.0);
    // A piece stops one gap short of the new range. Overlap counts touching ends, so a shared edge
    // would leave the two ranges overlapping.
    EXPECT_EQ (left.t1, 10.0 - gap);
    const Constraint& right = merge.constraints[3];
    EXPECT_EQ (right.seq, 20);
    EXPECT_EQ (right.t0, 14.0 + gap);
    EXPECT_EQ (right.t1, 20.0);
    EXPECT_EQ (right.pMin, 0.5);
}

// The new range leaves about 0.2 s on the left (9.8 to 10) and 0.3 s on the right (14 to 14.3),
// and neither is kept. The pins at 12.0 and 9.9 s lay inside the old range and go with it, though
// 9.9 is outside the new one; the pin at 5.0 s was never part of it.
TEST (ConstraintMerge, ACorrectionLeftTooShortOnBothSidesGoesWithItsPins)
{
    const BeatMap map = even_map (60, 0.0, 0.5);
    const std::vector<Constraint> constraints { user_range (3, 9.8, 14.3, 0.5), constraint (6, "PinBeat", "user", 12.0, 0.0),
                                                constraint (7, "PinBeat", "user", 9.9, 0.0),
                                                constraint (8, "PinBeat", "user", 5.0, 0.0) };
    const ConstraintMerge merge = merge_tempo_constraints (constraints, new_range(), {}, 20, map);
    EXPECT_EQ (merge.droppedIds, (std::vector<std::int64_t> { 3, 6, 7 }));
    EXPECT_EQ (ids_of (merge.constraints), (std::vector<std::int64_t> { 8, 15 }));
}

// The old range held a pin, so each run of beats in its pieces must hold one too. The left piece
// still has the pin at 5.0 s. The right piece takes id 11, and its two runs take pins 12 and 13.
TEST (ConstraintMerge, TheSurvivingPiecesOfAHalvingKeepAPinInEveryRun)
{
    BeatMap map = even_map (60, 0.0, 0.5);
    flag_beat (map, 34, "bridged"); // 17.0 s splits the right piece into two runs
    const std::vector<Constraint> constraints { user_range (3, 2.0, 20.0, 0.5), constraint (4, "PinBeat", "user", 5.0, 0.0) };
    const ConstraintMerge merge = merge_tempo_constraints (constraints, new_range(), {}, 11, map);

    EXPECT_EQ (ids_of (merge.constraints), (std::vector<std::int64_t> { 3, 4, 11, 12, 13, 15 }));
    const Constraint& first = with_id (merge.constraints, 12);
    EXPECT_EQ (first.kind, "PinBeat");
    EXPECT_EQ (first.origin, "user");
    EXPECT_EQ (first.status, "ok");
    EXPECT_EQ (first.seq, 12);
    // The right piece starts just after 14 s, so the beat at 14.0 is outside it and 14.5 is its
    // first.
    EXPECT_EQ (first.t, 14.5);
    EXPECT_FALSE (first.step.has_value());
    // The bridged beat at 17.0 s belongs to neither run, so the second one starts at 17.5 s.
    EXPECT_EQ (with_id (merge.constraints, 13).t, 17.5);
}

// The old pins lie 8 ms and 12 ms from the new one, and only the nearer is replaced. Pin 6 shows
// that a user pin is not dropped merely for lying inside the new range.
TEST (ConstraintMerge, ANewPinReplacesAnOldUserPinCloseToIt)
{
    const BeatMap map = even_map (60, 0.0, 0.5);
    const std::vector<Constraint> constraints { constraint (5, "PinBeat", "user", 12.008, 0.0),
                                                constraint (6, "PinBeat", "user", 12.012, 0.0) };
    const std::vector<Constraint> pins { constraint (16, "PinBeat", "user", 12.0, 0.0) };
    const ConstraintMerge merge = merge_tempo_constraints (constraints, new_range(), pins, 17, map);
    EXPECT_EQ (merge.droppedIds, (std::vector<std::int64_t> { 5 }));
    EXPECT_EQ (ids_of (merge.constraints), (std::vector<std::int64_t> { 6, 15, 16 }));
}

// Of the engine's constraints that meet the new range, only the TempoRange with the relevel step
// is cut into pieces; the others are dropped whole. Its right piece takes id 20 and already holds
// pin 13, so only the left piece needs a new pin, 21.
TEST (ConstraintMerge, EngineConstraintsMadeStaleByTheRangeAreDropped)
{
    const BeatMap map = even_map (60, 0.0, 0.5);
    Constraint relevel = constraint (12, "TempoRange", "engine", 5.0, 30.0);
    relevel.pMin = 0.5;
    relevel.pMax = 0.6;
    relevel.step = "relevel";
    const std::vector<Constraint> constraints {
        constraint (7, "PinBeat", "engine", 11.0, 0.0),     // inside the new range
        constraint (8, "ForceMeter", "engine", 13.0, 16.0), // overlaps it
        constraint (9, "ForceMeter", "engine", 20.0, 22.0), // wholly outside
        constraint (14, "TempoRange", "engine", 12.0, 13.0), // no relevel correction: no pieces
        relevel,
        constraint (13, "PinBeat", "engine", 20.0, 0.0),    // inside a surviving relevel piece
    };
    const ConstraintMerge merge = merge_tempo_constraints (constraints, new_range(), {}, 20, map);

    EXPECT_EQ (merge.droppedIds, (std::vector<std::int64_t> { 7, 8, 14 }));
    EXPECT_EQ (ids_of (merge.constraints), (std::vector<std::int64_t> { 9, 12, 13, 20, 21, 15 }));
    const Constraint& pin = with_id (merge.constraints, 21);
    // An added pin takes origin and step from the range it serves, here engine and relevel, where
    // the halving above gave a user pin without a step.
    EXPECT_EQ (pin.origin, "engine");
    EXPECT_EQ (pin.step, std::optional<std::string> ("relevel"));
    EXPECT_EQ (pin.t, 5.0);
}

// A bridged beat is left out of the runs around it, while a segment-start beat opens the next run
// and belongs to it. Each run without a known pin gets one on its first beat.
TEST (ConstraintMerge, PinsForAPieceGoToRunsWithoutAKnownPin)
{
    BeatMap map = even_map (20, 0.0, 0.5);
    flag_beat (map, 4, "bridged");
    flag_beat (map, 8, "segment-start");
    const Constraint piece = constraint (1, "TempoRange", "user", 0.0, 6.0);
    // Runs: 0.0-1.5, 2.5-3.5, 4.0-6.0; a pin 0.4 ms after the second run's end holds it.
    const std::vector<Constraint> known { constraint (2, "PinBeat", "user", 3.5004, 0.0) };
    EXPECT_EQ (pins_for_piece (map, piece, known), (std::vector<double> { 0.0, 4.0 }));
}

// Both ends of a range belong to it, so touching at 2.0 or 4.0 already counts as overlap.
TEST (ConstraintLists, OverlapsAndCoverage)
{
    const Constraint range = constraint (1, "TempoRange", "user", 2.0, 4.0);
    struct Case
    {
        const char* name;
        double a;
        double b;
        bool overlaps;
    } const cases[] = {
        { "inside", 2.5, 3.0, true },     { "around", 1.0, 5.0, true },     { "touching the start", 1.0, 2.0, true },
        { "touching the end", 4.0, 5.0, true }, { "before", 0.0, 1.9, false }, { "after", 4.1, 6.0, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (range.overlaps (c.a, c.b), c.overlaps) << c.name;
    EXPECT_FALSE (constraint (2, "PinBeat", "user", 3.0, 0.0).overlaps (0.0, 10.0)) << "no range of its own";

    const std::vector<Constraint> list { range, constraint (2, "PinBeat", "user", 3.0, 0.0),
                                         constraint (3, "PinBeat", "engine", 8.0, 0.0) };
    EXPECT_TRUE (any_range_covers (list, 4.0));
    EXPECT_FALSE (any_range_covers (list, 4.5));
    // The pin at 3.0 s lies within 2 to 4 s. Neither 3.0 nor 8.0 lies within 5 to 7 s, the range
    // asked about next.
    EXPECT_TRUE (any_pin_inside (list, range));
    EXPECT_FALSE (any_pin_inside (list, constraint (4, "TempoRange", "user", 5.0, 7.0)));
    EXPECT_EQ (ids_of (pins_with_origin (list, "engine")), (std::vector<std::int64_t> { 3 }));
}
