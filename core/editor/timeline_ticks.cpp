/*
 * Collects a map's snap points into two sorted lists, one for the grid and one for hits, and
 * answers snap queries from them. Building goes through the bars when there are any and otherwise
 * takes the bare beats. A query bisects to the asked time, offers the candidates on either side to
 * one shared comparison, and applies the radius only to the winner. Both lists must stay sorted as
 * built, because bisection and the choice among points at equal times rely on that order.
 */
#include "core/editor/timeline_ticks.h"

#include "core/beatmap/beat_map.h"
#include "core/grid/grid.h"
#include "core/hits/lanes_after.h"
#include "core/numbers/reference_numbers.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

namespace velmora
{

namespace
{
    constexpr double tie_seconds = 1e-9;
    constexpr std::int64_t most_parts = 64;

    bool is_subdivision (const TimelineTick& tick) noexcept
    {
        return tick.kind == 2;
    }

    // Replacement needs a strictly closer candidate, so on a full tie the one offered first stays.
    void consider (const TimelineTick& candidate, double x, std::optional<TimelineTick>& best)
    {
        if (! best || candidate.closer_than (*best, x))
            best = candidate;
    }

    struct Parts
    {
        std::int64_t count = 2;
        std::int64_t first = 1; ///< the first point taken; the swung off-beat skips point 1
    };

    // A beat length of 2 or more decides by itself; subdiv only matters for beats of length 1 or
    // without a length. Swung keeps just the point at two thirds: a beat from 10.0 to 10.6 gets
    // 10.4.
    Parts parts_of (const Bar& bar, std::int64_t place)
    {
        const std::int64_t length = place >= 0 && static_cast<std::uint64_t> (place) < bar.beatLengths.size()
                                        ? bar.beatLengths[static_cast<std::size_t> (place)]
                                        : 1;
        if (length >= 2)
            return { std::min (length, most_parts), 1 };
        if (bar.subdiv == "ternary")
            return { 3, 1 };
        if (bar.subdiv == "swung")
            return { 3, 2 };
        return { 2, 1 };
    }

    // Grid supplies each beat's bar, that bar's first beat and the beat's end; it throws when bars
    // and beats don't fit, before any tick is added.
    void add_bar_grid (const BeatMap& map, std::vector<TimelineTick>& ticks)
    {
        const Grid grid (map);
        const auto& beats = *map.beats;
        const auto& bars = *map.bars;
        const double duration = map.source.durationSec;
        const auto inside = [duration] (double t) { return t >= 0.0 && t <= duration; };

        for (std::uint64_t i = 0; i < beats.size(); ++i)
        {
            const auto b = grid.beat_bar[i];
            const Bar& bar = bars[b];
            const auto place = static_cast<std::int64_t> (i) - static_cast<std::int64_t> (grid.bar_first_beat[b]);
            const double t = beats[i].t;
            const auto index = static_cast<std::int64_t> (i);
            // The first beat of a pickup is not a bar start, so it is filed as a plain beat.
            if (inside (t))
                ticks.push_back ({ place == 0 && bar.partial != "pickup" ? 0 : 1, t, index, 0, 0, 0 });

            const double end = grid.beat_end (i);
            // A beat without positive length has no room for points; the negated test also skips a
            // NaN end.
            if (! (end > t))
                continue;
            const Parts parts = parts_of (bar, place);
            for (std::int64_t p = parts.first; p < parts.count; ++p)
            {
                // Each point is tested by itself, so a beat starting before 0 can still add
                // points: from -0.1 to 0.5 in two parts, 0.2 is kept. Point 0 would be the beat
                // itself and is left out.
                const double point = t + static_cast<double> (p) * (end - t) / static_cast<double> (parts.count);
                if (inside (point))
                    ticks.push_back ({ 2, point, index, static_cast<std::int32_t> (p), static_cast<std::int32_t> (parts.count), 0 });
            }
        }
    }

    void add_hits (const BeatMap& map, const LaneIndex& index, const std::vector<std::uint8_t>& shownLanes, double sensitivity,
                   std::vector<TimelineTick>& ticks)
    {
        const Lanes& lanes = *map.lanes;
        // With nothing to show, the selection by sensitivity isn't run at all.
        if (lanes.hits.empty() || std::none_of (shownLanes.begin(), shownLanes.end(), [] (std::uint8_t s) { return s != 0; }))
            return;
        const double duration = map.source.durationSec;
        const HitsAtLevel picked = lanes_after (lanes, index, sensitivity);
        // lanes_after answers one entry per lane, in lane order, so entry j is lane j.
        for (std::size_t j = 0; j < picked.lanes.size() && j < shownLanes.size(); ++j)
        {
            if (shownLanes[j] == 0)
                continue;
            const auto& times = lanes.hits[j].t;
            for (const auto k : picked.lanes[j].indices)
                if (k < times.size() && times[k] >= 0.0 && times[k] <= duration)
                    ticks.push_back ({ 3, times[k], 0, 0, 0, static_cast<std::int64_t> (j) });
        }
        // Hits were added lane by lane, so they need sorting by time before they can be bisected.
        std::stable_sort (ticks.begin(), ticks.end(),
                          [] (const TimelineTick& a, const TimelineTick& b) { return a.t < b.t || (a.t == b.t && a.lane < b.lane); });
    }

    std::size_t first_at_or_after (const std::vector<TimelineTick>& ticks, double x)
    {
        const auto found = std::lower_bound (ticks.begin(), ticks.end(), x, [] (const TimelineTick& tick, double t) { return tick.t < t; });
        return static_cast<std::size_t> (found - ticks.begin());
    }
} // namespace

// Distances within 1e-9 s count as equal, which keeps rounding noise from choosing between a beat
// and a hit at the same place.
bool TimelineTick::closer_than (const TimelineTick& other, double x) const noexcept
{
    const double mine = std::abs (t - x);
    const double theirs = std::abs (other.t - x);
    if (std::abs (mine - theirs) > tie_seconds)
        return mine < theirs;
    if (kind != other.kind)
        return kind < other.kind;
    return t < other.t;
}

// Looks outward from x in both directions, passing over subdivisions when they don't count, so a
// beat hidden behind several of them is still found.
void TimelineTicks::nearest_grid_tick (double x, bool withSubdivisions, std::optional<TimelineTick>& best) const
{
    const std::size_t p = first_at_or_after (grid, x);
    const auto skipped = [&] (std::size_t i) { return ! withSubdivisions && is_subdivision (grid[i]); };

    std::size_t forward = p;
    while (forward < grid.size() && skipped (forward))
        ++forward;
    if (forward < grid.size())
        consider (grid[forward], x, best);

    if (p == 0)
        return;
    std::size_t back = p - 1;
    // When only subdivisions lie before x, there is no candidate on this side and the forward one
    // stands.
    while (skipped (back))
    {
        if (back == 0)
            return;
        --back;
    }
    // Going backward reaches the last tick of a shared time first; stepping to the front of that
    // run gives the lowest kind, as the forward search gets from the sort order.
    while (back > 0 && grid[back - 1].t == grid[back].t && ! skipped (back - 1))
        --back;
    consider (grid[back], x, best);
}

SnapResult TimelineTicks::snap (double x, std::int32_t mode, double radius) const
{
    SnapResult result;
    result.time = x;
    // Written as a negation so that a NaN radius is refused along with negative ones.
    if (mode == 0 || ! std::isfinite (x) || ! (radius >= 0.0))
        return result;

    std::optional<TimelineTick> best;
    // Modes outside 0 to 4 match neither this test nor the next, so best stays empty and the asked
    // time is returned.
    if (mode == 1 || mode == 2 || mode == 4)
        nearest_grid_tick (x, mode == 2, best);
    if ((mode == 3 || mode == 4) && ! hits.empty())
    {
        const std::size_t p = first_at_or_after (hits, x);
        if (p < hits.size())
            consider (hits[p], x, best);
        if (p > 0)
        {
            // The comparison doesn't look at lanes, so the step to the front of equal times is
            // what makes the lowest lane win here, as it does on the forward side.
            std::size_t back = p - 1;
            while (back > 0 && hits[back - 1].t == hits[back].t)
                --back;
            consider (hits[back], x, best);
        }
    }

    // The radius is inclusive and is checked after the choice: a nearest point that lies too far
    // away means no snap at all.
    if (best && std::abs (best->t - x) <= radius)
    {
        result.time = best->t;
        result.found = true;
        result.tick = *best;
    }
    return result;
}

// Turns names into one flag per lane and builds an index for this call alone; the overload below
// avoids that cost for callers that hold an index.
TimelineTicks timeline_ticks (const BeatMap& map, const std::vector<std::string>& shownLanes, double sensitivity)
{
    const std::unordered_set<std::string_view> shown (shownLanes.begin(), shownLanes.end());
    std::vector<std::uint8_t> flags;
    flags.reserve (map.lanes->hits.size());
    for (const LaneHits& lane : map.lanes->hits)
        flags.push_back (shown.contains (lane.name) ? 1 : 0);
    return timeline_ticks (map, LaneIndex (*map.lanes), flags, sensitivity);
}

TimelineTicks timeline_ticks (const BeatMap& map, const LaneIndex& index, const std::vector<std::uint8_t>& shownLanes, double sensitivity)
{
    TimelineTicks ticks;
    const auto& beats = *map.beats;
    ticks.grid.reserve (2 * beats.size());
    // Without bars there is no grid to derive bar starts or subdivisions from, so the beats become
    // plain ticks.
    if (! beats.empty() && ! map.bars->empty())
        add_bar_grid (map, ticks.grid);
    else
        for (std::size_t i = 0; i < beats.size(); ++i)
            if (beats[i].t >= 0.0 && beats[i].t <= map.source.durationSec)
                ticks.grid.push_back ({ 1, beats[i].t, static_cast<std::int64_t> (i), 0, 0, 0 });
    // Putting the lower kind first at equal times is what the neighbour search in
    // nearest_grid_tick depends on.
    std::stable_sort (ticks.grid.begin(), ticks.grid.end(),
                      [] (const TimelineTick& a, const TimelineTick& b) { return a.t < b.t || (a.t == b.t && a.kind < b.kind); });
    add_hits (map, index, shownLanes, sensitivity, ticks.hits);
    return ticks;
}

std::int32_t next_snap_mode (std::int32_t mode) noexcept
{
    // Widening before adding 1 avoids overflow at the largest mode value; 4 gives 5 mod 5 = 0.
    return static_cast<std::int32_t> (py_mod (static_cast<std::int64_t> (mode) + 1, 5));
}

} // namespace velmora
