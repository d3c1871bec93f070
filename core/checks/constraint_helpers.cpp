/*
 * Answers the questions on which the provenance and user constraint checks rest, reading the map,
 * grid and constraints without changing them. The functions do not call one another and keep no
 * state between calls that affects an answer.
 */
#include "core/checks/constraint_helpers.h"

#include "core/beatmap/beat_map.h"
#include "core/grid/grid.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

std::string meter_src_from_constraints (double time_seconds, std::span<const Constraint> constraints,
                                        double tolerance_seconds)
{
    bool engine_covers = false;
    for (const auto& c : constraints)
    {
        if (! c.t0 || ! c.t1)
            continue;
        if (c.kind == "Lock" && *c.t0 <= time_seconds && time_seconds < *c.t1)
            return "user";
        if (c.kind == "ForceMeter" && *c.t0 - tolerance_seconds <= time_seconds && time_seconds < *c.t1 - tolerance_seconds)
        {
            if (c.origin == "user")
                return "user";
            // Only noted for now, because a Lock or a user's ForceMeter later in the list still
            // outranks the engine's.
            engine_covers = true;
        }
    }
    return engine_covers ? "engine" : "model";
}

std::optional<NearestBeat> nearest_beat (const BeatMap& map, double time_seconds)
{
    const auto& beats = *map.beats;
    std::optional<NearestBeat> best;
    for (std::uint64_t i = 0; i < beats.size(); ++i)
    {
        const double distance = std::abs (beats[i].t - time_seconds);
        // Each beat is looked at, so the result does not depend on the list being in time order.
        if (! best || distance < best->distance)
            best = NearestBeat { i, distance };
    }
    return best;
}

bool engine_pin_near (double time_seconds, std::span<const Constraint> constraints) noexcept
{
    return std::any_of (constraints.begin(), constraints.end(), [time_seconds] (const Constraint& c) {
        return c.kind == "PinBeat" && c.origin != "user" && c.t && std::abs (*c.t - time_seconds) <= pin_tolerance_seconds;
    });
}

bool bar_fits_meter (const Bar& bar, const Constraint& force_meter)
{
    const auto& c = force_meter;
    if (! c.num || ! c.den || *c.num != bar.num || *c.den != bar.den)
        return false;

    static const std::vector<std::int64_t> no_lengths;
    const auto& forced = c.beatLengths ? *c.beatLengths : no_lengths;
    const auto& own = bar.beatLengths;
    // Must come before the comparisons below: with fewer forced lengths than the bar has, they
    // would read outside the forced list.
    if (forced.size() < own.size())
        return false;
    bool lengths_agree = false;
    // With forced lengths 3, 3, 2, a pickup of 3, 2 matches the end and a final bar of 3, 3
    // matches the start, while a pickup of 3, 3 fails because it is compared with 3, 2.
    if (bar.partial == "none")
        lengths_agree = forced == own;
    else if (bar.partial == "pickup")
        lengths_agree = std::equal (own.begin(), own.end(), forced.end() - static_cast<std::ptrdiff_t> (own.size()));
    else
        lengths_agree = std::equal (own.begin(), own.end(), forced.begin());

    return lengths_agree && c.grouping == bar.grouping && c.subdiv && *c.subdiv == bar.subdiv;
}

bool starts_whole_bar (const Grid& grid, std::uint64_t beat)
{
    const auto bar = grid.beat_bar[beat];
    return grid.bar_first_beat[bar] == beat && (*grid.map->bars)[bar].partial != "pickup";
}

} // namespace velmora
