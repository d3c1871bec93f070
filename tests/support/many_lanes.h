#pragma once

// Test support: hit lanes by the thousand, whose names share long beginnings, each lane telling
// by its number which of its hits a level keeps; and the processor time that work takes, to
// compare the cost of n lanes with that of 4n without timing either.

#include "core/beatmap/lanes.h"

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <string>

namespace velmora::test
{

/** The name of lane k of many_lanes: the same long beginning, told apart at the end. */
inline std::string many_lanes_name (std::size_t k)
{
    return std::string (k % 3 == 0 ? "Kick" : "kick") + " lane of many " + std::to_string (k);
}

/** n lanes of two hits each between 1 s and 2 s: the first stands out (salience 0.9), the
    second only in odd lanes (0.3 in even ones). Every third lane holds a run of both hits
    whose salience is 0.2, so a level of 0.2 or less keeps both hits of it. */
inline Lanes many_lanes (std::size_t n)
{
    Lanes lanes;
    lanes.paramsId = "hits-1";
    lanes.hits.reserve (n);
    for (std::size_t k = 0; k < n; ++k)
    {
        LaneHits lane;
        lane.name = many_lanes_name (k);
        const double t0 = 1.0 + 0.5 * static_cast<double> (k % 1000) / 1000.0;
        lane.t = { t0, t0 + 0.25 };
        lane.strength = { 0.8, 0.8 };
        lane.salience = { 0.9, k % 2 == 0 ? 0.3 : 0.9 };
        lanes.hits.push_back (std::move (lane));
        if (k % 3 == 0)
        {
            Run run;
            run.lane = lanes.hits.back().name;
            run.t0 = t0;
            run.t1 = t0 + 0.25;
            run.count = 2;
            run.salience = 0.2;
            lanes.runs.push_back (std::move (run));
        }
    }
    // The rule checks want the runs in time order.
    std::stable_sort (lanes.runs.begin(), lanes.runs.end(), [] (const Run& a, const Run& b) { return a.t0 < b.t0; });
    return lanes;
}

/** How many hits of lane k of many_lanes a level keeps. */
inline std::size_t many_lanes_kept (std::size_t k, double level)
{
    if (k % 3 == 0 && level <= 0.2)
        return 2;
    return (level <= 0.9 ? 1 : 0) + (level <= (k % 2 == 0 ? 0.3 : 0.9) ? 1 : 0);
}

/** Seconds of processor time this process has used, all its threads together. */
inline double process_cpu_seconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) / 1e9;
}

/** What a cost quadratic in the lanes gives for 4n against n is 16; a linear one 4. Above this
    the work is not linear, whatever the machine's load adds. */
constexpr double linear_growth_limit = 10.0;

} // namespace velmora::test
