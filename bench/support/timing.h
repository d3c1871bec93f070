#pragma once

// Timing helpers shared by the benchmarks.

#include <algorithm>
#include <chrono>
#include <vector>

namespace velmora::bench
{

using Clock = std::chrono::steady_clock;

/** Milliseconds from start to now. */
inline double ms_since (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** The middle value (the higher middle for an even count); values must not be empty. */
inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace velmora::bench
