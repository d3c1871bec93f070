#pragma once

// Small questions the constraint checks ask of a map, its grid and its constraints.

#include "core/beatmap/bar.h"
#include "core/beatmap/constraint.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmora
{

struct BeatMap;
class Grid;

/** How near a user's or an engine's pin must lie to a beat to hold it, in seconds (inclusive). */
inline constexpr double pin_tolerance_seconds = 0.0005;

/** The beat whose time lies nearest a time, and how far away it is (seconds). */
struct NearestBeat
{
    std::uint64_t index = 0; ///< place in the map's beat list
    double distance = 0.0;
};

/** The meter source ("user", "engine" or "model") that a bar starting at time_seconds must
    have. In list order, a Lock with t0 <= time < t1 gives "user" at once; a ForceMeter with
    t0 - tolerance <= time < t1 - tolerance gives "user" at once when it is the user's and
    otherwise notes an engine cover. Then "engine" when an engine ForceMeter covered the time,
    else "model". Ranges without both ends cover nothing. */
[[nodiscard]] std::string meter_src_from_constraints (double time_seconds, std::span<const Constraint> constraints,
                                                      double tolerance_seconds);

/** The nearest beat to a time, the first in the list on a tie; none for a map without beats. */
[[nodiscard]] std::optional<NearestBeat> nearest_beat (const BeatMap& map, double time_seconds);

/** Whether a PinBeat whose origin is not "user" has a time at most pin_tolerance_seconds
    from time_seconds. */
[[nodiscard]] bool engine_pin_near (double time_seconds, std::span<const Constraint> constraints) noexcept;

/** Whether the bar has the meter a ForceMeter forces: num, den and subdiv present and equal,
    equal groupings (both absent or both the same), and beat lengths that agree: equal for a
    bar whose partial is "none", the last ones of the constraint's for a pickup, its first
    ones for any other partial bar. */
[[nodiscard]] bool bar_fits_meter (const Bar& bar, const Constraint& force_meter);

/** Whether the beat (a place in the map's list) is the first beat of its bar and that bar is
    not a pickup. The grid must hold the beat. */
[[nodiscard]] bool starts_whole_bar (const Grid& grid, std::uint64_t beat);

} // namespace velmora
