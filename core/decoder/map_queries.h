#pragma once

// Small questions other parts of the system ask of a finished map's decoder records.

#include "core/beatmap/beat_map.h"
#include "core/beatmap/constraint.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora
{

/** The confidence below which the bar decoder counts a bar as uncertain: the stored set's
    "theta_flag" when the map's engine params say "decoder": "full" (0.6 when that member is no
    number a double can hold); nothing for a map decoded without the bar decoder. */
[[nodiscard]] std::optional<double> flag_threshold (const BeatMap& map);

/** One flag per bar of the map, in bar order: 1 where the threshold is above the bar's "conf"
    (a bar at exactly the threshold is not flagged), 0 elsewhere and for every bar of a map
    without a threshold. */
[[nodiscard]] std::vector<std::uint8_t> uncertain_bars (const BeatMap& map);

/** Copies of the TempoRange constraints that the relevel pass wrote (origin "engine", step
    "relevel"), in list order. */
[[nodiscard]] std::vector<Constraint> relevel_ranges (const std::vector<Constraint>& constraints);

} // namespace velmora
