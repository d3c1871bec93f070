/*
 * Plain linear scans that either stop at the first match with a yes or copy the matches out in
 * list order, leaving the list itself untouched.
 */
#include "core/editing/constraint_lists.h"

#include "core/beatmap/beat_map.h"

namespace velmora
{

bool any_range_covers (const std::vector<Constraint>& constraints, double time) noexcept
{
    // The kind is not looked at, so the caller chooses which constraints count; one with neither
    // t0 nor t1 covers exactly time 0.
    for (const auto& c : constraints)
        if (c.t0.value_or (0.0) <= time && time <= c.t1.value_or (0.0))
            return true;
    return false;
}

bool any_pin_inside (const std::vector<Constraint>& constraints, const Constraint& range) noexcept
{
    const double t0 = range.t0.value_or (0.0);
    const double t1 = range.t1.value_or (0.0);
    // Origin plays no part here, so a caller that cares about it filters with pins_with_origin
    // first.
    for (const auto& c : constraints)
        if (c.kind == "PinBeat" && t0 <= c.t.value_or (0.0) && c.t.value_or (0.0) <= t1)
            return true;
    return false;
}

std::vector<Constraint> pins_with_origin (const std::vector<Constraint>& constraints, std::string_view origin)
{
    std::vector<Constraint> pins;
    for (const auto& c : constraints)
        if (c.kind == "PinBeat" && c.origin == origin)
            pins.push_back (c);
    return pins;
}

std::vector<Constraint> user_tempo_ranges (const BeatMap& map)
{
    std::vector<Constraint> ranges;
    for (const auto& c : map.constraints)
        if (c.kind == "TempoRange" && c.origin == "user")
            ranges.push_back (c);
    return ranges;
}

bool has_outside_corrections (const BeatMap& map) noexcept
{
    // Engine constraints do not count, whatever their kind.
    for (const auto& c : map.constraints)
        if (c.origin == "user" && c.kind != "TempoRange" && c.kind != "PinBeat")
            return true;
    return false;
}

} // namespace velmora
