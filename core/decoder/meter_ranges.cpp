/*
 * Picks out of a constraint list the tempo ranges that carry meters and turns each into a span for
 * the bar stage, narrowing its meters to 32 bits on the way.
 */
#include "core/decoder/meter_ranges.h"

#include "core/beatmap/constraint.h"

#include <algorithm>
#include <limits>

namespace velmora
{

std::int32_t stored_meter (std::int64_t m) noexcept
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Clamping comes before the cast, so 4294967300 becomes 2147483647, where a bare cast would
    // give 4.
    return static_cast<std::int32_t> (std::clamp (m, lo, hi));
}

std::vector<MeterRange> meter_ranges (const std::vector<Constraint>& constraints)
{
    std::vector<MeterRange> ranges;
    for (const auto& c : constraints)
    {
        if (c.kind != "TempoRange" || ! c.is_user_or_relevel() || ! c.meters || c.meters->empty())
            continue;
        MeterRange range;
        range.t0 = c.t0.value_or (0.0);
        range.t1 = c.t1.value_or (0.0);
        for (const auto m : *c.meters)
            range.meters.push_back (stored_meter (m));
        ranges.push_back (std::move (range));
    }
    return ranges;
}

} // namespace velmora
