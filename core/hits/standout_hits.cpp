#include "core/hits/standout_hits.h"

#include "core/hits/lane_names.h"
#include "core/hits/run_members.h"
#include "core/hits/stored_lane_params.h"
#include "core/lanes/lane_params.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace velmora
{

namespace
{
    struct Candidate
    {
        const Run* run = nullptr;
        std::size_t lane_order = 0;
        bool full_mix = false;
    };

    /** The kept runs by span, for the conflict searches: a run shares a hit only with runs
        whose span, widened by the tolerance, meets its own, so each search visits those alone
        rather than every kept run. A tree over the candidates in the order of their widened
        starts holds, at each node, the greatest widened end of the kept runs below it. */
    class KeptSpans
    {
    public:
        KeptSpans (const std::vector<Candidate>& candidates, double tolerance)
            : candidates (candidates)
        {
            // A widened start or end that is not a number meets no span: such runs never conflict.
            std::vector<std::size_t> order;
            for (std::size_t c = 0; c < candidates.size(); ++c)
            {
                const Run& run = *candidates[c].run;
                if (! std::isnan (run.t0 - tolerance) && ! std::isnan (run.t1 + tolerance))
                    order.push_back (c);
            }
            std::stable_sort (order.begin(), order.end(), [&] (std::size_t a, std::size_t b) {
                return candidates[a].run->t0 - tolerance < candidates[b].run->t0 - tolerance;
            });
            leaves = 1;
            while (leaves < order.size())
                leaves *= 2;
            leafOf.assign (candidates.size(), no_leaf);
            starts.reserve (order.size());
            for (std::size_t leaf = 0; leaf < order.size(); ++leaf)
            {
                leafOf[order[leaf]] = leaf;
                starts.push_back (candidates[order[leaf]].run->t0 - tolerance);
            }
            ends.assign (2 * leaves, -std::numeric_limits<double>::infinity());
            keptAt.assign (leaves, no_leaf);
            widening = tolerance;
        }

        /** Adds candidate c to the kept runs. */
        void keep (std::size_t c)
        {
            const std::size_t leaf = leafOf[c];
            if (leaf == no_leaf)
                return;
            keptAt[leaf] = c;
            const double end = candidates[c].run->t1 + widening;
            for (std::size_t node = leaf + leaves; node >= 1; node /= 2)
                ends[node] = std::max (ends[node], end);
        }

        /** Calls visit with each kept candidate whose widened span meets run's span (the test
            of runs_share_hit, compared the same way), until it answers true; whether one did. */
        template <typename Visit>
        bool any_meeting (const Run& run, Visit&& visit) const
        {
            // Kept runs widened-starting at or before the run's end, and of those the ones
            // widened-ending at or after its start.
            if (std::isnan (run.t1))
                return false;
            const auto within = static_cast<std::size_t> (std::upper_bound (starts.begin(), starts.end(), run.t1) - starts.begin());
            return visit_node (1, 0, leaves, within, run.t0, visit);
        }

    private:
        static constexpr std::size_t no_leaf = static_cast<std::size_t> (-1);

        template <typename Visit>
        bool visit_node (std::size_t node, std::size_t lo, std::size_t hi, std::size_t within, double t0, Visit& visit) const
        {
            if (lo >= within || ! (ends[node] >= t0))
                return false;
            if (hi - lo == 1)
                return keptAt[lo] != no_leaf && visit (candidates[keptAt[lo]]);
            const std::size_t mid = lo + (hi - lo) / 2;
            return visit_node (2 * node, lo, mid, within, t0, visit) || visit_node (2 * node + 1, mid, hi, within, t0, visit);
        }

        const std::vector<Candidate>& candidates;
        std::vector<double> starts;       ///< widened starts, ascending, one per leaf in use
        std::vector<std::size_t> leafOf;  ///< per candidate: its leaf, or no_leaf
        std::vector<std::size_t> keptAt;  ///< per leaf: the kept candidate there, or no_leaf
        std::vector<double> ends;         ///< per node: the greatest widened end kept below it
        std::size_t leaves = 1;
        double widening = 0.0;
    };

    /** A hit on its way into the result. */
    struct WorkingHit
    {
        double t = 0.0;
        std::size_t lane_order = 0;
        const LaneHits* lane = nullptr;
        std::size_t index = 0;
        std::int64_t run_pos = 0;
        std::int64_t run_count = 0;
        bool absorbed = false;
        std::vector<std::size_t> merged; ///< lane orders of the hits merged into this one
    };

    bool by_time_then_lane (const WorkingHit& a, const WorkingHit& b)
    {
        if (a.t != b.t)
            return a.t < b.t;
        return a.lane_order < b.lane_order;
    }

    /** Whether member is a better hit of a cluster than best. */
    bool better_hit (const WorkingHit& member, const WorkingHit& best)
    {
        const bool member_full_mix = member.lane->name == full_mix_lane;
        const bool best_full_mix = best.lane->name == full_mix_lane;
        if (member_full_mix != best_full_mix)
            return ! member_full_mix;
        if (member.lane->salience[member.index] != best.lane->salience[best.index])
            return member.lane->salience[member.index] > best.lane->salience[best.index];
        if (member.lane_order != best.lane_order)
            return member.lane_order < best.lane_order;
        return member.t < best.t;
    }

    /** The runs that reach the level, on lanes taking part, less the full-mix runs whose every
        hit repeats a hit of another lane's run. */
    std::vector<Candidate> candidate_runs (const Lanes& lanes, double level, const LaneIndex& order,
                                           const std::optional<std::string>& lane, double same_hit)
    {
        std::vector<Candidate> candidates;
        for (const auto& run : lanes.runs)
            if (const auto at = order.position (run.lane); run.salience >= level && at && (! lane || run.lane == *lane))
                candidates.push_back ({ &run, *at, run.lane == full_mix_lane });

        std::vector<double> lane_run_times;
        for (const auto& c : candidates)
            if (! c.full_mix)
            {
                const auto times = run_hit_times (order, *c.run);
                lane_run_times.insert (lane_run_times.end(), times.begin(), times.end());
            }
        std::sort (lane_run_times.begin(), lane_run_times.end());

        std::erase_if (candidates, [&] (const Candidate& c) {
            if (! c.full_mix)
                return false;
            const auto times = run_hit_times (order, *c.run);
            return std::all_of (times.begin(), times.end(), [&] (double t) { return has_time_near (lane_run_times, t, same_hit); });
        });
        return candidates;
    }

    /** The distance from t to the nearest of the ascending times; none when there are none. */
    std::optional<double> nearest_distance (const std::vector<double>& times, double t)
    {
        const auto it = std::lower_bound (times.begin(), times.end(), t);
        std::optional<double> nearest;
        if (it != times.end())
            nearest = *it - t;
        if (it != times.begin())
            nearest = nearest ? std::min (*nearest, t - *(it - 1)) : t - *(it - 1);
        return nearest;
    }

    /** Per lane name, the indices of the hits of set-aside runs that lie closer than min_gap
        to a hit of a kept run that conflicts with their run. */
    using AbsorbedHits = std::map<std::string, std::set<std::size_t>, std::less<>>;

    AbsorbedHits absorbed_hits (const LaneIndex& lanes, const KeptSpans& kept, const std::vector<Candidate>& set_aside,
                                double same_hit, double min_gap)
    {
        AbsorbedHits absorbed;
        for (const auto& c : set_aside)
        {
            std::vector<double> beaten_by;
            (void) kept.any_meeting (*c.run, [&] (const Candidate& k) {
                if (runs_share_hit (*k.run, *c.run, lanes, same_hit))
                {
                    const auto times = run_hit_times (lanes, *k.run);
                    beaten_by.insert (beaten_by.end(), times.begin(), times.end());
                }
                return false;
            });
            std::sort (beaten_by.begin(), beaten_by.end());
            const LaneHits& run_lane = *lanes.find (c.run->lane);
            const auto [first, end] = run_hit_range (run_lane, *c.run);
            for (std::size_t index = first; index < end; ++index)
            {
                const auto distance = nearest_distance (beaten_by, run_lane.t[index]);
                if (distance && *distance < min_gap)
                    absorbed[c.run->lane].insert (index);
            }
        }
        return absorbed;
    }

    /** The best hit of each cluster of the time-ordered singles: a cluster holds the hits up
        to same_hit after its first, then those up to same_hit after its best; the best names
        the other members' lanes as merged. */
    std::vector<WorkingHit> cluster_best_hits (const std::vector<WorkingHit>& singles, double same_hit)
    {
        std::vector<WorkingHit> emitted;
        for (std::size_t start = 0; start < singles.size();)
        {
            std::size_t best = start;
            std::size_t end = start + 1;
            for (; end < singles.size() && singles[end].t - singles[start].t <= same_hit; ++end)
                if (better_hit (singles[end], singles[best]))
                    best = end;
            while (end < singles.size() && singles[end].t - singles[best].t <= same_hit)
                ++end;
            WorkingHit hit = singles[best];
            for (std::size_t m = start; m < end; ++m)
                if (m != best)
                    hit.merged.push_back (singles[m].lane_order);
            emitted.push_back (std::move (hit));
            start = end;
        }
        return emitted;
    }

    std::vector<std::string> also_lanes (const WorkingHit& hit, const Lanes& lanes)
    {
        std::vector<std::size_t> orders = hit.merged;
        std::sort (orders.begin(), orders.end());
        std::vector<std::string> also;
        std::unordered_set<std::string_view> named;
        for (const std::size_t o : orders)
        {
            const std::string& name = lanes.hits[o].name;
            if (name != full_mix_lane && name != hit.lane->name && named.insert (name).second)
                also.push_back (name);
        }
        return also;
    }
} // namespace

StandoutHits standout_hits (const Lanes& lanes, double level, const std::optional<std::string>& lane)
{
    const LaneParams built_in;
    const LaneIndex order (lanes);
    const double same_hit = lane_param (lanes, "same_hit", built_in.same_hit);
    const double min_gap = lane_param (lanes, "min_gap", built_in.min_gap);

    // Runs: candidates in selection order, then a greedy pick of those that conflict with no
    // run kept before them.
    std::vector<Candidate> selection = candidate_runs (lanes, level, order, lane, same_hit);
    std::stable_sort (selection.begin(), selection.end(), [] (const Candidate& a, const Candidate& b) {
        if (a.run->count != b.run->count)
            return a.run->count > b.run->count;
        if (a.full_mix != b.full_mix)
            return a.full_mix;
        if (a.lane_order != b.lane_order)
            return a.lane_order < b.lane_order;
        return a.run->t0 < b.run->t0;
    });
    std::vector<Candidate> kept;
    std::vector<Candidate> set_aside;
    KeptSpans kept_spans (selection, same_hit);
    for (std::size_t s = 0; s < selection.size(); ++s)
    {
        const Candidate& c = selection[s];
        const bool conflicts = kept_spans.any_meeting (*c.run, [&] (const Candidate& k) { return runs_share_hit (*k.run, *c.run, order, same_hit); });
        (conflicts ? set_aside : kept).push_back (c);
        if (! conflicts)
            kept_spans.keep (s);
    }
    std::stable_sort (kept.begin(), kept.end(), [] (const Candidate& a, const Candidate& b) {
        if (a.run->t0 != b.run->t0)
            return a.run->t0 < b.run->t0;
        return a.lane_order < b.lane_order;
    });

    std::vector<Run> kept_runs;
    for (const auto& k : kept)
        kept_runs.push_back (*k.run);
    const RunMembers places = run_members (lanes, kept_runs);

    const AbsorbedHits absorbed = absorbed_hits (order, kept_spans, set_aside, same_hit, min_gap);

    std::vector<WorkingHit> run_hits;
    std::vector<WorkingHit> singles;
    for (std::size_t o = 0; o < lanes.hits.size(); ++o)
    {
        const LaneHits& hits = lanes.hits[o];
        if (lane && hits.name != *lane)
            continue;
        // Runs are matched to the first lane of their name only.
        const bool first_of_name = order.first_of_name (o) == o;
        const auto& lane_places = places.at (hits.name);
        const auto absorbed_here = absorbed.find (hits.name);
        const std::size_t n = std::min ({ hits.t.size(), hits.strength.size(), hits.salience.size() });
        for (std::size_t i = 0; i < n; ++i)
        {
            WorkingHit hit { hits.t[i], o, &hits, i, 0, 0, false, {} };
            const auto place = first_of_name ? lane_places.find (i) : lane_places.end();
            if (place != lane_places.end())
            {
                hit.run_pos = place->second.pos;
                hit.run_count = place->second.count;
                run_hits.push_back (std::move (hit));
            }
            else if (hits.salience[i] >= level)
            {
                hit.absorbed = first_of_name && absorbed_here != absorbed.end() && absorbed_here->second.contains (i);
                singles.push_back (std::move (hit));
            }
        }
    }
    std::stable_sort (run_hits.begin(), run_hits.end(), by_time_then_lane);
    std::stable_sort (singles.begin(), singles.end(), by_time_then_lane);

    // A single hit near a run hit joins it; an absorbed one near none is dropped.
    std::vector<WorkingHit> remaining;
    for (auto& single : singles)
    {
        const auto after = std::lower_bound (run_hits.begin(), run_hits.end(), single.t,
                                             [] (const WorkingHit& h, double t) { return h.t < t; });
        WorkingHit* chosen = nullptr;
        if (after != run_hits.begin() && single.t - (after - 1)->t <= same_hit)
            chosen = &*(after - 1);
        if (after != run_hits.end() && after->t - single.t <= same_hit && (chosen == nullptr || after->t - single.t < single.t - chosen->t))
            chosen = &*after;
        if (chosen != nullptr)
            chosen->merged.push_back (single.lane_order);
        else if (! single.absorbed)
            remaining.push_back (std::move (single));
    }

    std::vector<WorkingHit> emitted = cluster_best_hits (remaining, same_hit);
    std::vector<WorkingHit> all_hits = std::move (run_hits);
    all_hits.insert (all_hits.end(), std::make_move_iterator (emitted.begin()), std::make_move_iterator (emitted.end()));
    std::stable_sort (all_hits.begin(), all_hits.end(), by_time_then_lane);

    StandoutHits result;
    result.hits.reserve (all_hits.size());
    for (const auto& h : all_hits)
        result.hits.push_back ({ h.t, h.lane->name, h.lane->strength[h.index], h.lane->salience[h.index], h.run_pos, h.run_count, also_lanes (h, lanes) });
    for (const auto& k : kept)
        result.runs.push_back ({ k.run->lane, k.run->t0, k.run->t1, k.run->count, k.run->salience });
    return result;
}

} // namespace velmora
