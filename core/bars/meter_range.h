#pragma once

#include <cstdint>
#include <vector>

namespace velmora
{

/** A span of the song in which the user (or the relevel step) fixed the meters a bar may
    take; made from a TempoRange constraint that carries meters. */
struct MeterRange
{
    double t0 = 0.0;                   ///< start, seconds (inclusive)
    double t1 = 0.0;                   ///< end, seconds (inclusive)
    std::vector<std::int32_t> meters;  ///< beats per bar; the first one is the preferred meter
};

/** The meters a bar decode must use instead of choosing its own. */
struct MeterChoice
{
    std::int32_t dominant = 4;         ///< the song's main meter
    std::vector<std::int32_t> meters;  ///< the candidate meters, in any order
};

/** The fewest and the most beats a decoded bar may hold (as many as a map may store). */
inline constexpr std::int32_t smallest_meter = 1;
/** See smallest_meter. */
inline constexpr std::int32_t largest_meter = 12;

} // namespace velmora
