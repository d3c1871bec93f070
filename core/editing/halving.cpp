/*
 * Chooses which beats stay when the beats of a range are thinned to every second one. It first
 * looks for a beat that carries on a grid of the doubled beat length from an earlier correction
 * outside the range, and otherwise goes by the parity of bar positions. beat_to_keep gives the
 * time of one such beat; halving_pins starts from a kept beat and spreads the choice over the runs
 * of the range, using one anchor beat for each segment. Beat indices are expected in rising order,
 * and the map must have beats.
 */
#include "core/editing/halving.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/beat_queries.h"
#include "core/numbers/reference_numbers.h"

#include <cmath>
#include <cstdint>
#include <map>

namespace velmora
{
namespace
{

// Both ends belong to a range, and a missing end counts as 0.
bool inside_some (const std::vector<const Constraint*>& ranges, double t) noexcept
{
    for (const auto* c : ranges)
        if (c->t0.value_or (0.0) <= t && t <= c->t1.value_or (0.0))
            return true;
    return false;
}

// The candidate nearest the target; the earliest of equally near ones.
std::optional<std::size_t> nearest (const std::vector<Beat>& beats, const std::vector<std::size_t>& candidates, double target)
{
    std::optional<std::size_t> best;
    double best_distance = 0.0;
    for (const auto c : candidates)
    {
        const double distance = std::abs (beats[c].t - target);
        if (! best.has_value() || distance < best_distance)
        {
            best = c;
            best_distance = distance;
        }
    }
    return best;
}

// Whether any beat from first to last (both included) starts a segment.
bool starts_between (const std::vector<Beat>& beats, std::size_t first, std::size_t last)
{
    for (std::size_t i = first; i <= last; ++i)
        if (beats[i].has_flag ("segment-start"))
            return true;
    return false;
}

// A plain % would give -1 for -3, which equals neither parity 0 nor parity 1.
int parity_of (std::int64_t value) noexcept
{
    return static_cast<int> (py_mod (value, 2));
}

// 0 means that the two beats are an even number of places apart, so keeping every second beat from
// one also keeps the other.
int parity_of_difference (std::size_t a, std::size_t b) noexcept
{
    return static_cast<int> ((a > b ? a - b : b - a) % 2);
}

} // namespace

std::optional<std::size_t> continue_halved_grid (const BeatMap& map, const std::vector<std::size_t>& indices, int parity)
{
    const auto& beats = *map.beats;
    if (indices.size() < 2)
        return std::nullopt;
    const auto median = median_beat_length (map, indices);
    if (! median.has_value())
        return std::nullopt;
    const double L = *median;
    // Dropping every second beat doubles the beat length: a median of 0.3 s becomes 0.6 s. Only
    // corrections whose length range holds the doubled value count as prior.
    const double halved = 2.0 * L;

    std::vector<const Constraint*> prior;
    for (const auto& c : map.constraints)
        if (c.kind == "TempoRange" && c.is_user_or_relevel() && c.pMin.value_or (0.0) <= halved
            && halved <= c.pMax.value_or (0.0))
            prior.push_back (&c);
    if (prior.empty())
        return std::nullopt;

    std::vector<std::size_t> candidates;
    for (const auto i : indices)
        if (! beats[i].has_flag ("bridged"))
            candidates.push_back (i);

    // Parity 0 gives the multipliers 2 and 4, parity 1 gives 1 and 3. With L = 0.3 and an outside
    // beat at 10.0, parity 0 aims at 10.6 and 11.2, parity 1 at 10.3 and 10.9.
    const int base = (parity ^ 1) + 1;
    const int multipliers[] = { base, base + 2 };

    // Backwards: the nearest beat before the range that lies in an earlier correction.
    for (std::size_t k = indices.front(); k-- > 0;)
    {
        if (! inside_some (prior, beats[k].t))
            continue;
        for (const int m : multipliers)
        {
            const double target = beats[k].t + m * L;
            const auto c = nearest (beats, candidates, target);
            // A beat more than half a length off the target is no match. A segment start after k,
            // up to and including the candidate, means that the two are not on one grid.
            if (c.has_value() && std::abs (beats[*c].t - target) <= L / 2.0 && ! starts_between (beats, k + 1, *c))
                return c;
        }
        // Only the nearest corrected beat on this side is tried; when it yields nothing, the
        // search turns to the other side.
        break;
    }

    // Forwards: the nearest such beat after the range.
    for (std::size_t k = indices.back() + 1; k < beats.size(); ++k)
    {
        if (! inside_some (prior, beats[k].t))
            continue;
        for (const int m : multipliers)
        {
            const double target = beats[k].t - m * L;
            const auto c = nearest (beats, candidates, target);
            // The span begins after the candidate here, since a segment that starts on the
            // candidate itself still reaches k.
            if (c.has_value() && std::abs (beats[*c].t - target) <= L / 2.0 && ! starts_between (beats, *c + 1, k))
                return c;
        }
        break;
    }
    return std::nullopt;
}

std::optional<double> beat_to_keep (const BeatMap& map, double t0, double t1, int parity)
{
    const auto& beats = *map.beats;
    const auto indices = beats_in_range (map, t0, t1);
    if (const auto continued = continue_halved_grid (map, indices, parity))
        return beats[*continued].t;
    // Without a grid to carry on, the first beat of the wanted parity that is not bridged is kept;
    // none may be left.
    const auto positions = bar_positions (map);
    for (const auto i : indices)
        if (parity_of (positions[i]) == parity && ! beats[i].has_flag ("bridged"))
            return beats[i].t;
    return std::nullopt;
}

std::vector<std::size_t> halving_pins (const BeatMap& map, const std::vector<std::size_t>& indices, std::size_t keep_index,
                                       bool alternate)
{
    const auto& beats = *map.beats;
    const auto positions = bar_positions (map);

    // The bar position decides unless the kept beat is the one that continues an earlier grid;
    // then the parity that found it counts, with 0 tried first.
    int wanted = parity_of (positions[keep_index]);
    if (continue_halved_grid (map, indices, 0) == keep_index)
        wanted = 0;
    else if (continue_halved_grid (map, indices, 1) == keep_index)
        wanted = 1;

    // Numbers the segments within the range: for beats 10 to 15 with a start at 13, beats 10 to 12
    // are segment 0 and 13 to 15 segment 1.
    std::map<std::size_t, std::size_t> segment_of;
    std::size_t counter = 0;
    for (std::size_t k = 0; k < indices.size(); ++k)
    {
        if (k > 0 && beats[indices[k]].has_flag ("segment-start"))
            ++counter;
        segment_of[indices[k]] = counter;
    }

    std::map<std::size_t, std::size_t> anchor_of; // segment -> anchor beat
    // Set before the loop so that no earlier beat of that segment becomes its anchor. keep_index
    // must be among the indices, or at() throws.
    anchor_of[segment_of.at (keep_index)] = keep_index;
    for (const auto i : indices)
    {
        const std::size_t segment = segment_of[i];
        if (! anchor_of.contains (segment) && ! beats[i].has_flag ("bridged") && parity_of (positions[i]) == wanted)
            anchor_of[segment] = i;
    }

    std::vector<std::size_t> pins;
    for (const auto& run : beat_runs (map, indices))
    {
        bool holds_keep = false;
        for (const auto b : run)
            holds_keep = holds_keep || b == keep_index;
        if (holds_keep)
        {
            pins.push_back (keep_index);
            continue;
        }
        // A segment without an anchor has no beat to count from, so its runs get no pin.
        const auto found = anchor_of.find (segment_of[run.front()]);
        if (found == anchor_of.end())
            continue;
        const std::size_t anchor = found->second;

        std::optional<std::size_t> choice;
        for (const auto b : run)
            if (parity_of_difference (b, anchor) == 0)
            {
                choice = b;
                break;
            }
        bool anchor_in_run = false;
        for (const auto b : run)
            anchor_in_run = anchor_in_run || b == anchor;
        // With alternate set, bar parity may overrule the count from the anchor. For anchor 20 and
        // a run of 25 to 28 the choice is 26, but if 25 is the first beat of the wanted parity,
        // its odd distance of 5 makes it the choice.
        if (alternate && ! anchor_in_run)
            for (const auto b : run)
                if (parity_of (positions[b]) == wanted)
                {
                    if (parity_of_difference (b, anchor) == 1)
                        choice = b;
                    break;
                }
        // A run of one beat at an odd distance from the anchor may end without a choice and is
        // left unpinned.
        if (choice.has_value())
            pins.push_back (*choice);
    }
    return pins;
}

} // namespace velmora
