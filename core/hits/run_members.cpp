/*
 * Resolves runs to the hits they hold and answers questions built on that. run_hit_range turns a
 * run's start and count into an index range by binary search over ascending times, and the hit
 * times, the places in run_members and the shared-hit test all rest on it. The overloads on Lanes
 * and LaneIndex differ only in how the lane is looked up, and meet in common helpers.
 */
#include "core/hits/run_members.h"

#include <algorithm>
#include <cstdint>

namespace velmora
{

namespace
{
    // A run's first hit may lie this far before its stored start.
    constexpr double start_slack = 1e-9;

    std::vector<double> hit_times_in (const LaneHits* lane, const Run& run)
    {
        if (lane == nullptr)
            return {};
        const auto [first, end] = run_hit_range (*lane, run);
        return { lane->t.begin() + static_cast<std::ptrdiff_t> (first), lane->t.begin() + static_cast<std::ptrdiff_t> (end) };
    }

    template <typename LaneLookup>
    bool share_hit (const Run& a, const Run& b, const LaneLookup& lanes, double tolerance)
    {
        if (a.lane == b.lane)
            return false;
        // Compares the spans first, so that no hit times are copied for runs too far apart.
        if (! (b.t0 <= a.t1 + tolerance && b.t1 >= a.t0 - tolerance))
            return false;
        const std::vector<double> b_times = run_hit_times (lanes, b);
        for (const double t : run_hit_times (lanes, a))
            if (has_time_near (b_times, t, tolerance))
                return true;
        return false;
    }
} // namespace

std::pair<std::size_t, std::size_t> run_hit_range (const LaneHits& lane, const Run& run)
{
    const auto& t = lane.t;
    const auto first = static_cast<std::size_t> (std::lower_bound (t.begin(), t.end(), run.t0 - start_slack) - t.begin());
    if (run.count <= 0)
        return { first, first };
    const std::size_t left = t.size() - first;
    // The count is compared before it is narrowed, and is cut at the lane's end: from first 7 in a
    // lane of 10 hits, a count of 5 gives the range 7 to 10.
    const std::size_t count = static_cast<std::uint64_t> (run.count) < left ? static_cast<std::size_t> (run.count) : left;
    return { first, first + count };
}

std::vector<double> run_hit_times (const Lanes& lanes, const Run& run)
{
    return hit_times_in (lanes.find (run.lane), run);
}

std::vector<double> run_hit_times (const LaneIndex& lanes, const Run& run)
{
    return hit_times_in (lanes.find (run.lane), run);
}

RunMembers run_members (const Lanes& lanes, const std::vector<Run>& runs)
{
    const LaneIndex index (lanes);
    RunMembers members;
    members.reserve (lanes.hits.size());
    // Lanes without runs get an empty entry too; standout_hits looks lanes up with at(), which
    // throws on a missing name.
    for (const auto& lane : lanes.hits)
        members.try_emplace (lane.name);
    for (const auto& run : runs)
    {
        const LaneHits* lane = index.find (run.lane);
        if (lane == nullptr)
            continue;
        auto& places = members[run.lane];
        const auto [first, end] = run_hit_range (*lane, run);
        // The run's count is stored as given, so it can exceed the last pos when the lane ends
        // early.
        for (std::size_t i = first; i < end; ++i)
            places[i] = RunPlace { static_cast<std::int64_t> (i - first + 1), run.count, run.salience };
    }
    return members;
}

bool runs_share_hit (const Run& a, const Run& b, const Lanes& lanes, double tolerance)
{
    return share_hit (a, b, lanes, tolerance);
}

bool runs_share_hit (const Run& a, const Run& b, const LaneIndex& lanes, double tolerance)
{
    return share_hit (a, b, lanes, tolerance);
}

bool run_in_lanes (const Run& run, const std::vector<std::string>& names) noexcept
{
    return std::find (names.begin(), names.end(), run.lane) != names.end();
}

bool has_time_near (const std::vector<double>& times, double t, double tolerance) noexcept
{
    // The earliest time not below the window decides: if it lies past the upper end, so do all
    // later ones.
    const auto it = std::lower_bound (times.begin(), times.end(), t - tolerance);
    return it != times.end() && *it <= t + tolerance;
}

} // namespace velmora
