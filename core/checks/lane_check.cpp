/*
 * Checks the hit lanes of a map and the runs laid over them, adding problems coded L1 to L5 to the
 * caller's list. The lists of each lane come first, then the runs in list order, held to the hit
 * times of the lane they name. Runs are checked even when their lane already gave a problem, so
 * the run code does not count on rising times. What it learns about a lane is kept for one call
 * only.
 */
#include "core/checks/lane_check.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/checks/unit_value.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora
{

namespace
{
    // Allowance past the track's end and at both ends of a run. On a track of 10 s a hit at
    // 10.0000005 passes and one at 10.00001 does not; the start of the track has no allowance.
    constexpr double slack_seconds = 1e-6;

    std::string hit_label (const LaneHits& lane, std::size_t i)
    {
        return "Lane '" + lane.name + "', hit " + std::to_string (i + 1);
    }

    // Stops at the lane's first fault, so one misplaced hit does not bring a problem for each hit
    // after it.
    void check_hit_times (const LaneHits& lane, double duration, std::vector<MapProblem>& problems)
    {
        for (std::size_t i = 0; i < lane.t.size(); ++i)
        {
            const double t = lane.t[i];
            if (t < 0.0 || t > duration + slack_seconds)
            {
                add_problem (problems, "L2", hit_label (lane, i) + " is at " + six_decimals (t) + " s, outside the track (0 to "
                                                 + six_decimals (duration) + " s).");
                return;
            }
            // Written as a negated test so that equal times, and a time that is not a number, fail
            // as well as falling ones.
            if (i > 0 && ! (t > lane.t[i - 1]))
            {
                add_problem (problems, "L2", hit_label (lane, i) + " is at " + six_decimals (t) + " s, not after the hit before it ("
                                                 + six_decimals (lane.t[i - 1]) + " s). Hit times must increase.");
                return;
            }
        }
    }

    void check_lane_lists (const BeatMap& map, std::vector<MapProblem>& problems)
    {
        for (const auto& lane : map.lanes->hits)
        {
            const std::size_t n = lane.t.size();
            if (lane.strength.size() != n || lane.salience.size() != n)
            {
                add_problem (problems, "L1", "Lane '" + lane.name + "' has " + std::to_string (n) + " hit times, "
                                                 + std::to_string (lane.strength.size()) + " strengths and "
                                                 + std::to_string (lane.salience.size())
                                                 + " salience values. The three lists must have one length.");
                // With unequal lists only the lengths are reported; this lane's times and values
                // are left unread.
                continue;
            }
            check_hit_times (lane, map.source.durationSec, problems);
            check_hit_values (problems, lane.name, "strength", lane.strength);
            check_hit_values (problems, lane.name, "salience", lane.salience);
        }
    }

    struct RunHits
    {
        std::size_t found = 0; ///< the lane's hits from the run's start to its end
        bool holds = false;    ///< at least 2, as many as the run counts, the first and last on its ends
    };

    /** The first lane of each name, and whether its times rise (the run checks then search
        them rather than read them all for every run). */
    struct RunLane
    {
        const LaneHits* lane = nullptr;
        bool sorted = false;
    };

    // Equal neighbours pass here, though check_hit_times reports them: a binary search needs only
    // times that do not fall.
    bool rises (const std::vector<double>& t)
    {
        // Written so that a time that is not a number counts as out of order.
        return std::adjacent_find (t.begin(), t.end(), [] (double a, double b) { return ! (a <= b); }) == t.end();
    }

    RunHits hits_in_run (const RunLane& lane, const Run& run)
    {
        const double from = run.t0 - slack_seconds;
        const double to = run.t1 + slack_seconds;
        const auto& t = lane.lane->t;
        std::vector<double> inside;
        // Both branches take the hits between the two limits, ends included. The binary searches
        // need sorted times, so an unsorted lane is read in full. A run from 1.0 to 2.0 over hits
        // at 0.5, 1.0, 1.5, 2.0 and 2.5 takes three.
        if (lane.sorted)
            inside.assign (std::lower_bound (t.begin(), t.end(), from), std::upper_bound (t.begin(), t.end(), to));
        else
            for (const double x : t)
                if (from <= x && x <= to)
                    inside.push_back (x);
        // For those three hits a count of 3 holds and a count of 4 does not. Testing for at least
        // 2 first also keeps a negative count from being cast to a huge unsigned number.
        const auto m = inside.size();
        // count >= 2 and count == m come first, so front() and back() are only read when there are hits.
        const bool holds = run.count >= 2 && static_cast<std::uint64_t> (run.count) == m
                           && std::abs (inside.front() - run.t0) <= slack_seconds && std::abs (inside.back() - run.t1) <= slack_seconds;
        return { m, holds };
    }

    void check_runs (const BeatMap& map, std::vector<MapProblem>& problems)
    {
        const double duration = map.source.durationSec;
        const auto& runs = map.lanes->runs;
        if (runs.empty())
            return;
        std::map<std::string, double, std::less<>> lane_ends;
        // The lanes are found through an index, and whether a lane's times rise is learnt at its
        // first run: a map of many lanes and few runs pays for no table of its own.
        const LaneIndex index (*map.lanes);
        // One entry per lane, at its place in hits: -1 until a run first needs it, then 1 if its
        // times rise and 0 if not.
        std::vector<std::int8_t> rising (map.lanes->hits.size(), -1);
        for (std::size_t k = 0; k < runs.size(); ++k)
        {
            const Run& run = runs[k];
            const auto label = [&] {
                return "Run " + std::to_string (k + 1) + " (lane '" + run.lane + "', " + six_decimals (run.t0) + " s to "
                       + six_decimals (run.t1) + " s)";
            };
            if (! is_unit_value (run.salience))
                add_problem (problems, "L3", label() + " has salience " + py_repr (run.salience) + ". It must be from 0 to 1.");

            const auto at = index.position (run.lane);
            if (! at)
            {
                add_problem (problems, "L4", label() + " names a lane the map does not have.");
                // Without a lane there are no hits to count, so the other rules are skipped and no
                // end is recorded for this run.
                continue;
            }
            if (run.t0 > run.t1 || run.t0 < 0.0 || run.t1 > duration + slack_seconds)
            {
                add_problem (problems, "L4", label() + " must start no later than it ends, within the track.");
                continue;
            }
            const LaneHits& lane = map.lanes->hits[*at];
            if (rising[*at] < 0)
                rising[*at] = rises (lane.t) ? 1 : 0;
            const RunHits hits = hits_in_run ({ &lane, rising[*at] == 1 }, run);
            if (! hits.holds)
                add_problem (problems, "L4", label() + " says it holds " + std::to_string (run.count) + " hits. The lane has "
                                                 + std::to_string (hits.found)
                                                 + " from its start to its end; a run holds at least 2, and starts and ends on a hit.");

            // Compares with the entry just before in the list, whatever its lane and even if that
            // one was skipped above.
            if (k > 0 && runs[k - 1].t0 > run.t0)
                add_problem (problems, "L5", label() + " comes after a run that starts later. Runs are in time order.");

            const auto end = lane_ends.find (run.lane);
            // Touching counts as overlapping: after a run that ends at 2.0, one of the same lane
            // starting at 2.0 is reported and one at 2.5 is not.
            if (end != lane_ends.end() && run.t0 <= end->second + slack_seconds)
                add_problem (problems, "L5", label() + " overlaps the run of the same lane before it.");
            // The later end is kept because a run may lie within an earlier one: after runs from 1
            // to 5 and from 2 to 3, a run from 4 is still measured against 5.
            if (end == lane_ends.end())
                lane_ends.emplace (run.lane, run.t1);
            else
                end->second = std::max (end->second, run.t1);
        }
    }
} // namespace

void check_hit_values (std::vector<MapProblem>& problems, std::string_view lane, std::string_view list,
                       std::span<const double> values)
{
    const auto bad = std::find_if (values.begin(), values.end(), [] (double v) { return ! is_unit_value (v); });
    if (bad == values.end())
        return;
    // The distance from the start counts from 0, so 1 is added: for 0.2, 1.4, 2.0 the problem
    // names hit 2.
    const auto place = static_cast<std::size_t> (bad - values.begin()) + 1;
    add_problem (problems, "L3", "Lane '" + std::string (lane) + "', hit " + std::to_string (place) + " has " + std::string (list) + " "
                                     + py_repr (*bad) + ". It must be from 0 to 1.");
}

void check_lanes (const BeatMap& map, std::vector<MapProblem>& problems)
{
    const Lanes& lanes = *map.lanes;
    // Without paramsId neither hits nor runs are looked at. An empty text is a problem but still
    // counts as present, so the checks go on.
    if (! lanes.paramsId)
        return;
    if (lanes.paramsId->empty())
        add_problem (problems, "L1", "lanes.paramsId is empty: the lanes do not say which rule made them.");
    check_lane_lists (map, problems);
    check_runs (map, problems);
}

} // namespace velmora
