/*
 * Turns each lane's candidate hits into strengths, saliences and runs. pick_lane filters the hits,
 * places them on the beat grid, scores their novelty, finds the runs and combines these into
 * salience. pick_hits runs it on the full mix before the other lanes, because they read its
 * finished novelties as a cap, and then copies the results out and merges the runs of all lanes.
 * The vectors of a PickedLane other than runs share one index per hit.
 */
#include "core/hits/hit_picking.h"

#include "core/beatmap/beat_map.h"
#include "core/hits/beat_timing.h"
#include "core/hits/lane_names.h"
#include "core/hits/pattern_novelty.h"
#include "core/hits/run_finding.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace velmora
{

namespace
{
    constexpr int stored_decimals = 3;

    /** One lane while it is picked: one entry per kept hit, in file order. */
    struct PickedLane
    {
        std::vector<double> t;
        std::vector<double> strength; ///< clamped to 0..1, not rounded
        std::vector<double> novelty;
        std::vector<double> salience;
        // First and last hit index of each run, both inclusive.
        std::vector<std::pair<std::size_t, std::size_t>> runs;
    };

    /** The first lane of each name: the standard lanes the file holds in their fixed order,
        then the file's other names in file order. */
    std::vector<const LaneFileHits*> lanes_in_order (const std::vector<LaneFileHits>& file)
    {
        // The keys and pointers refer into file, as do the pointers returned, so file must outlive
        // them. try_emplace keeps the first lane of a repeated name.
        std::unordered_map<std::string_view, const LaneFileHits*> named;
        named.reserve (file.size());
        for (const auto& lane : file)
            named.try_emplace (lane.name, &lane);
        const auto first_named = [&named] (std::string_view name) -> const LaneFileHits* {
            const auto it = named.find (name);
            return it == named.end() ? nullptr : it->second;
        };
        std::vector<const LaneFileHits*> order;
        for (const std::string_view name : standard_lane_names)
            if (const LaneFileHits* lane = first_named (name))
                order.push_back (lane);
        // Comparing addresses lets through only the lane that named holds, so later lanes with the
        // same name are dropped.
        for (const auto& lane : file)
            if (! is_standard_lane (lane.name) && first_named (lane.name) == &lane)
                order.push_back (&lane);
        return order;
    }

    double clamped_strength (double s) noexcept
    {
        // Written this way round so that NaN and -0.0 both become 0.
        return s > 0.0 ? std::min (s, 1.0) : 0.0;
    }

    /** The hits inside the song (0 <= t <= duration), dropping a time that is not after the
        one kept before it: the map's lanes must keep rising times, and the searches below
        assume them. */
    void keep_hits (const LaneFileHits& lane, double duration, PickedLane& picked)
    {
        const std::size_t n = std::min (lane.t.size(), lane.strength.size());
        for (std::size_t i = 0; i < n; ++i)
        {
            const double t = lane.t[i];
            // Written as a negation so that a NaN time fails the test and is dropped; testing for
            // t below 0 or above duration would let it in.
            if (! (t >= 0.0 && t <= duration))
                continue;
            // Times 1.0, 1.2, 1.1, 1.3 keep 1.0, 1.2 and 1.3. An equal time is dropped as well.
            if (! picked.t.empty() && ! (t > picked.t.back()))
                continue;
            picked.t.push_back (t);
            picked.strength.push_back (clamped_strength (lane.strength[i]));
        }
    }

    /** The novelty of the full-mix hit nearest t within min_gap, the later one at equal
        distance; 0 when there is none. */
    double full_mix_cap (double t, const PickedLane& reference, double min_gap)
    {
        const auto& times = reference.t;
        const auto after = static_cast<std::size_t> (std::lower_bound (times.begin(), times.end(), t) - times.begin());
        // reach starts at min_gap and shrinks to the distance of the earlier hit, so the later hit
        // wins only when it is at least as near. With min_gap 0.05, t 1.03 and full-mix hits at
        // 1.00 and 1.04, the first sets reach to 0.03 and the second, 0.01 away, replaces its cap.
        double reach = min_gap;
        double cap = 0.0;
        if (after > 0 && t - times[after - 1] <= reach)
        {
            cap = reference.novelty[after - 1];
            reach = t - times[after - 1];
        }
        if (after < times.size() && times[after] - t <= reach)
            cap = reference.novelty[after];
        return cap;
    }

    void pick_lane (const LaneFileHits& lane, const BeatMap& map, const BeatTiming& timing, const LaneParams& params,
                    const PickedLane* full_mix, PickedLane& picked)
    {
        keep_hits (lane, map.source.durationSec, picked);
        const std::size_t n = picked.t.size();

        std::vector<BeatPosition> positions;
        positions.reserve (n);
        for (const double t : picked.t)
            positions.push_back (beat_position (t, timing));

        picked.novelty = pattern_novelty (picked.strength, positions, timing, params);
        // A hit with no full-mix hit near it drops to novelty 0, and can then gain salience only
        // through the boost of a run. This has to come before the run means below, which are taken
        // from the capped values.
        if (full_mix != nullptr)
            for (std::size_t i = 0; i < n; ++i)
                picked.novelty[i] = std::min (picked.novelty[i], full_mix_cap (picked.t[i], *full_mix, params.min_gap));

        picked.runs = find_runs (picked.t, positions, params);
        // Hits outside runs keep a boost of 0, which leaves their novelty as it is in the salience
        // formula.
        std::vector<double> boost (n, 0.0);
        for (const auto& [first, last] : picked.runs)
        {
            const std::size_t count = last - first + 1;
            const double mean = py_fsum (std::span<const double> (picked.novelty).subspan (first, count)) / static_cast<double> (count);
            std::fill (boost.begin() + static_cast<std::ptrdiff_t> (first), boost.begin() + static_cast<std::ptrdiff_t> (last + 1), mean);
        }

        picked.salience.resize (n);
        // Boost and novelty each close part of the remaining distance to 1, so either one raises
        // the result and together they do not pass 1. Boost 0.5, novelty 0.4 and strength 0.8 give
        // (1 - 0.5 * 0.6) * 0.8 = 0.56.
        for (std::size_t i = 0; i < n; ++i)
            picked.salience[i] = round_decimals ((1.0 - (1.0 - boost[i]) * (1.0 - picked.novelty[i])) * picked.strength[i], stored_decimals);
    }
} // namespace

Lanes pick_hits (const std::vector<LaneFileHits>& lanes_file, const BeatMap& map, const LaneParams& params)
{
    const BeatTiming timing = beat_timing (map);
    const std::vector<const LaneFileHits*> order = lanes_in_order (lanes_file);
    // Sized once and not grown afterwards, so the pointer to the full mix's entry stays valid
    // while the other lanes are picked.
    std::vector<PickedLane> picked (order.size());

    // The full mix is picked first: its novelties cap those of the drum lanes.
    std::optional<std::size_t> full_mix;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i]->name == full_mix_lane)
            full_mix = i;
    if (full_mix)
        pick_lane (*order[*full_mix], map, timing, params, nullptr, picked[*full_mix]);
    // An empty full_mix compares unequal to every index, so without a full mix all lanes are
    // picked here, uncapped.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i != full_mix)
            pick_lane (*order[i], map, timing, params, full_mix ? &picked[*full_mix] : nullptr, picked[i]);

    Lanes lanes;
    lanes.paramsId = params.paramsId;
    lanes.params = params.to_json();

    // Keeps the lane's place in the output order beside its run, for breaking ties in the sort.
    struct OrderedRun
    {
        Run run;
        std::size_t lane_order = 0;
    };
    std::vector<OrderedRun> runs;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        PickedLane& lane = picked[i];
        LaneHits hits;
        hits.name = order[i]->name;
        hits.t = lane.t;
        hits.strength.reserve (lane.strength.size());
        // Strengths are rounded only here, after novelty and salience have been worked out from
        // the full values.
        for (const double s : lane.strength)
            hits.strength.push_back (round_decimals (s, stored_decimals));
        hits.salience = lane.salience;
        lanes.hits.push_back (std::move (hits));

        for (const auto& [first, last] : lane.runs)
        {
            Run run;
            run.lane = order[i]->name;
            run.t0 = lane.t[first];
            run.t1 = lane.t[last];
            run.count = static_cast<std::int64_t> (last - first + 1);
            const auto begin = lane.salience.begin() + static_cast<std::ptrdiff_t> (first);
            // A run is as salient as its most salient hit: 0.31, 0.62 and 0.48 give 0.62. The end
            // is last + 1 because last belongs to the run.
            run.salience = round_decimals (*std::max_element (begin, lane.salience.begin() + static_cast<std::ptrdiff_t> (last + 1)), stored_decimals);
            runs.push_back ({ std::move (run), i });
        }
    }
    // Runs that start at the same time follow lane order, so a kick run comes before a snare run.
    std::stable_sort (runs.begin(), runs.end(), [] (const OrderedRun& a, const OrderedRun& b) {
        if (a.run.t0 != b.run.t0)
            return a.run.t0 < b.run.t0;
        return a.lane_order < b.lane_order;
    });
    lanes.runs.reserve (runs.size());
    for (auto& r : runs)
        lanes.runs.push_back (std::move (r.run));
    return lanes;
}

} // namespace velmora
