/*
 * Builds the text a hit is shown under and the percentage a level is shown as. A nonzero run_pos
 * selects the run form in both name functions, which share one formatter.
 */
#include "core/hits/hit_names.h"

#include "core/hits/lane_names.h"
#include "core/hits/standout_hits.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace velmora
{

namespace
{
    std::string run_place_name (const StandoutHit& hit, std::string_view word)
    {
        return hit_lane_name (hit.lane) + " " + std::string (word) + " " + std::to_string (hit.run_pos) + "/" + std::to_string (hit.run_count);
    }
} // namespace

std::string hit_name (const StandoutHit& hit)
{
    if (hit.run_pos != 0)
        return run_place_name (hit, "run");

    std::vector<std::string_view> lanes { hit.lane };
    lanes.insert (lanes.end(), hit.also.begin(), hit.also.end());
    std::vector<std::string_view> ordered;
    // Searching lanes for each standard name gives the fixed order and drops repeats: lane "snare"
    // with also "kick" and "snare" becomes "Kick + Snare".
    for (const std::string_view standard : standard_lane_names)
        if (std::find (lanes.begin(), lanes.end(), standard) != lanes.end())
            ordered.push_back (standard);
    for (const std::string_view lane : lanes)
        if (! is_standard_lane (lane))
            ordered.push_back (lane);

    std::string name;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        name += (i > 0 ? " + " : "") + hit_lane_name (ordered[i]);
    return name;
}

std::string hit_fill_name (const StandoutHit& hit)
{
    return hit.run_pos != 0 ? run_place_name (hit, "fill") : hit_name (hit);
}

std::int32_t hit_level_percent (double level) noexcept
{
    // The finite check comes first because clamp would pass NaN on to the integer cast, which is
    // undefined for it.
    const double shown = std::isfinite (level) ? std::clamp (level, 0.0, 1.0) : 1.0;
    // A level of 0.875 gives 12.5, which is shown as 12.
    return static_cast<std::int32_t> (round_even ((1.0 - shown) * 100.0));
}

} // namespace velmora
