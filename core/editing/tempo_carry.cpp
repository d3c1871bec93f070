/*
 * Carries the user's tempo corrections from an old map to a fresh analysis. The corrections are
 * first collected, or the whole carry is given up; those a decode can follow then steer a new
 * decode, and each range is measured in its result.
 */
#include "core/editing/tempo_carry.h"

#include "core/beats/stage_a_constraints.h"
#include "core/decoder/decode_full.h"
#include "core/decoder/redecode.h"
#include "core/editing/constraint_lists.h"
#include "core/editing/tempo_fit.h"

#include <stdexcept>

namespace velmora
{

std::optional<std::vector<Constraint>> user_tempo_corrections (const BeatMap& map)
{
    // All ranges are gathered first, so a pin may stand before its range in the list.
    const auto ranges = user_tempo_ranges (map);
    std::vector<Constraint> carried;
    for (const auto& c : map.constraints)
    {
        if (c.origin != "user")
            continue;
        const bool travels = c.kind == "TempoRange" || (c.kind == "PinBeat" && any_range_covers (ranges, c.t.value_or (0.0)));
        // A single correction that cannot travel gives up the whole list, rather than losing it
        // silently.
        if (! travels)
            return std::nullopt;
        carried.push_back (c);
        carried.back().status = "ok";
    }
    return carried;
}

CarriedTempo carry_over_tempo (const BeatMap& new_map, const BeatMap& old_map)
{
    const auto corrections = user_tempo_corrections (old_map);
    if (! corrections.has_value())
        throw std::invalid_argument (
            "This beat map has beat corrections made outside the app that Re-analyse can't carry over.");
    const DecoderParams params = full_params_of_map (new_map);

    // The decoder refuses a range it cannot follow; one such range must not cost the user the
    // re-analysis, so it stays out of the decode and its report says it was lost.
    std::vector<Constraint> followable;
    // Only ranges are tested; pins go through, even those inside a range left out.
    for (const auto& c : *corrections)
        if (c.kind != "TempoRange" || tempo_range_followable (c))
            followable.push_back (c);

    CarriedTempo carried;
    carried.map = redecode_tempo_ranges (new_map, followable).map;
    // Walks all corrections, not just the followable ones, so that a lost range is still reported.
    for (const auto& c : *corrections)
        if (c.kind == "TempoRange")
            carried.ranges.push_back (
                CarriedRange { c, check_tempo_fit (carried.map, old_map, c, params), tempo_range_followable (c) });
    return carried;
}

} // namespace velmora
