/*
 * Turns optional, loosely typed entries of the stored lane parameters into a finite double, with a
 * fallback for whatever cannot serve as one.
 */
#include "core/hits/stored_lane_params.h"

#include "core/beatmap/lanes.h"
#include "core/lanes/lane_params.h"

#include <cmath>

namespace velmora
{

double lane_param (const Lanes& lanes, std::string_view key, double fallback) noexcept
{
    const Json* value = lanes.params.find (key);
    if (value == nullptr)
        return fallback;
    const auto kind = value->kind();
    // as_number throws for the other kinds, which would end the program inside this noexcept
    // function.
    if (kind != Json::Kind::whole && kind != Json::Kind::big_whole && kind != Json::Kind::fraction)
        return fallback;
    bool lost = false;
    const double number = value->as_number (lost);
    return lost || ! std::isfinite (number) ? fallback : number;
}

double default_hit_level (const Lanes& lanes) noexcept
{
    return lane_param (lanes, "default_level", LaneParams {}.default_level);
}

} // namespace velmora
