#pragma once

// The map held to its constraints: what it records about where beats and meters came from
// ("V8"), whether the user's constraints in force still hold ("V9"), and whether the meters
// a constraint allows are meters the decoder knows ("V9").

#include "core/checks/map_problem.h"

#include <vector>

namespace velmora
{

struct BeatMap;
class Grid;

/** Three passes ("V8"): each beat's locked and src against the user's pins and the locks
    that cover it (pins within 0.0005 s), and bridged beats against src; each bar's meterSrc
    against meter_src_from_constraints with delta_c; each constraint's status "orphan"
    against whether a beat lies within delta_c of a downbeat claim. The grid must be sound. */
void check_provenance (const Grid& grid, std::vector<MapProblem>& problems);

/** For each constraint of origin "user" and status "ok" ("V9"): a PinBeat has a beat within
    0.0005 s; a PinDownbeat's beat near it (within delta_c) starts a whole bar and a
    NotDownbeat's does not; every bar starting in a ForceMeter's range (shifted back by
    delta_c) has its meter; a Lock's range is unchanged (check_locked_range). The grid must be
    sound. */
void check_user_constraints (const Grid& grid, std::vector<MapProblem>& problems);

/** Every entry of a TempoRange's meters must lie from 1 to 12, the beat counts a bar of the
    decoder can have; one problem per constraint ("V9"). Needs no grid. */
void check_constraint_meters (const BeatMap& map, std::vector<MapProblem>& problems);

} // namespace velmora
