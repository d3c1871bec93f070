#pragma once

// Carrying the user's tempo corrections over to a re-analysis: only what the tempo commands
// make travels (the user's TempoRange constraints and the user's pins inside them), and the
// fresh analysis is decoded again under them.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"
#include "core/editing/tempo_types.h"

#include <optional>
#include <vector>

namespace velmora
{

/** One user TempoRange carried to a re-analysis, with how well the new map fills it. */
struct CarriedRange
{
    Constraint range;
    TempoFit fit;
    bool followed = true; ///< false: no decode can follow it, so the re-analysed map lost it
};

/** The re-analysed map decoded under the carried corrections, and every carried TempoRange in
    the old map's order. */
struct CarriedTempo
{
    BeatMap map;
    std::vector<CarriedRange> ranges;
};

/** The user's corrections that a re-analysis can carry, in map order, each a full copy with
    status "ok": every user TempoRange and every user PinBeat within some user range's t0..t1
    (ends included). None when any other user correction is present (a pin outside every user
    range, or another kind); an empty list when the map has no user correction. Engine
    constraints are ignored. */
[[nodiscard]] std::optional<std::vector<Constraint>> user_tempo_corrections (const BeatMap& map);

/** new_map (a fresh analysis) decoded again under old_map's carried corrections, with the fit
    of each carried TempoRange measured against old_map. A TempoRange no decode can follow
    (tempo_range_followable) is left out of the decode, so it does not stop the re-analysis; it
    is listed as not followed. Neither map is changed.
    @throws std::invalid_argument "This beat map has beat corrections made outside the app that
    Re-analyse can't carry over." when old_map's corrections cannot be carried; the failures of
    full_params_of_map and of the re-decode pass through. */
[[nodiscard]] CarriedTempo carry_over_tempo (const BeatMap& new_map, const BeatMap& old_map);

} // namespace velmora
