#include "core/beats/beat_path_search.h"

#include "core/beats/span_gap_sources.h"

#include <algorithm>

namespace velmora
{
namespace
{
// One chain state: the best score of a path that enters its candidate by a chain step from the
// group's predecessor, its slot counting the steady steps since the last octave change.
struct ChainSlot
{
    std::int64_t score = unreachable_score;
    std::int64_t previous = -1;     ///< the predecessor's own predecessor, -1 after a start or gap
    std::int64_t previous_slot = 0; ///< the predecessor's slot, 1-based; 0 with no predecessor
};

// The A_cap slots of one predecessor, stored from first_slot on.
struct ChainGroup
{
    std::int64_t predecessor = 0;
    std::size_t first_slot = 0;
};

[[nodiscard]] std::size_t at (std::int64_t i) noexcept
{
    return static_cast<std::size_t> (i);
}
} // namespace

BeatPath search_beat_path (const BeatGraph& graph)
{
    const std::int64_t n = graph.size();
    const std::int64_t a_cap = graph.params().A_cap;
    const auto cap = static_cast<std::size_t> (a_cap);
    const std::int64_t gap = graph.gap_cost();
    const std::int64_t isolation = graph.isolation_cost();
    const double i_lo = graph.interval_low();
    const double i_hi = graph.interval_high();

    std::vector<std::int64_t> start_or_gap (at (n), unreachable_score); // V
    std::vector<std::int64_t> back (at (n), -1);
    std::vector<std::int64_t> best (at (n), unreachable_score);
    std::vector<std::int64_t> best_pred (at (n), -1);
    std::vector<std::int64_t> best_slot (at (n), 0);
    std::vector<ChainGroup> groups;
    std::vector<ChainSlot> slots;
    std::vector<std::size_t> groups_from (at (n) + 1, 0);
    std::vector<ChainSlot> fresh (cap);
    SpanGapSources span_gaps (graph);

    // Far gaps: a running maximum over admitted sources, admitted by a pointer that only moves
    // forward and restarts at every pin, so no gap jumps over a pin.
    std::int64_t far_pointer = 0;
    bool far_known = false;
    std::int64_t far_key = 0;
    std::int64_t far_source = -1;
    std::int64_t last_pin = -1;
    std::int64_t chain_pointer = 0;

    for (std::int64_t i = 0; i < n; ++i)
    {
        const auto span = graph.span_of (i);
        const std::int64_t limit = span >= 0 ? graph.first_in_span (span) : i;
        const bool pin_before = graph.pins_before (i) > 0;

        std::int64_t value = pin_before ? unreachable_score : 0;
        std::int64_t source = -1;

        while (far_pointer < limit && graph.time (i) - graph.time (far_pointer) >= i_lo)
        {
            if (is_reachable (best[at (far_pointer)]))
            {
                const auto key = graph.gap_source_score (best, far_pointer);
                if (! far_known || key > far_key)
                {
                    far_known = true;
                    far_key = key;
                    far_source = far_pointer;
                }
            }
            ++far_pointer;
        }
        // Consecutive pins may be joined by a gap however close they lie.
        if (graph.is_pin (i) && last_pin >= 0 && far_pointer == last_pin && last_pin < limit
            && is_reachable (best[at (last_pin)]))
        {
            far_known = true;
            far_key = graph.gap_source_score (best, last_pin);
            far_source = last_pin;
        }
        if (far_known)
        {
            // Equal to the running key plus what the gap's target forgives, minus the skips
            // up to i and G; the source's skip forgiveness cannot reach past limit(i).
            const std::int64_t far = best[at (far_source)] - graph.skip_cost (far_source, i) - gap;
            if (pin_before || far > value)
            {
                value = far;
                source = far_source;
            }
        }

        if (span >= 0)
        {
            const auto near = span_gaps.best_into (best, i);
            if (near.source >= 0 && (! is_reachable (value) || near.value > value))
            {
                value = near.value;
                source = near.source;
            }
        }

        if (is_reachable (value))
        {
            start_or_gap[at (i)] = value + graph.emission (i);
            back[at (i)] = source;
        }

        while (chain_pointer < i && graph.time (i) - graph.time (chain_pointer) > i_hi)
            ++chain_pointer;

        groups_from[at (i)] = groups.size();
        for (std::int64_t k = chain_pointer; k < i; ++k)
        {
            if (! graph.chain_allowed (k, i))
                continue;

            const std::int64_t base = graph.emission (i) - graph.skip_cost (k, i);
            std::fill (fresh.begin(), fresh.end(), ChainSlot {});

            // A chain that follows a start or a gap counts as fully steady.
            if (is_reachable (start_or_gap[at (k)]))
            {
                fresh[cap - 1] = { base + start_or_gap[at (k)], -1, 0 };
            }

            for (auto g = groups_from[at (k)]; g < groups_from[at (k) + 1]; ++g)
            {
                const auto h = groups[g].predecessor;
                bool costed = false;
                IntervalChange change;
                for (std::int64_t a = 1; a <= a_cap; ++a)
                {
                    const auto score = slots[groups[g].first_slot + at (a - 1)].score;
                    if (! is_reachable (score))
                        continue;
                    if (! costed)
                    {
                        change = graph.tempo_change_cost (h, k, i);
                        costed = true;
                    }
                    std::int64_t next = 0;
                    std::int64_t extra = 0;
                    if (is_octave_change (change.change_class))
                    {
                        next = 1;
                        extra = a < a_cap ? isolation : 0;
                    }
                    else
                        next = std::min (a + 1, a_cap);

                    const std::int64_t candidate = score + base - change.cost - extra;
                    auto& slot = fresh[at (next - 1)];
                    if (! is_reachable (slot.score) || candidate > slot.score)
                    {
                        slot = { candidate, h, a };
                    }
                }
            }

            if (std::any_of (fresh.begin(), fresh.end(), [] (const ChainSlot& s) { return is_reachable (s.score); }))
            {
                groups.push_back ({ k, slots.size() });
                slots.insert (slots.end(), fresh.begin(), fresh.end());
            }
        }
        groups_from[at (i) + 1] = groups.size();

        best[at (i)] = start_or_gap[at (i)];
        best_pred[at (i)] = -1;
        best_slot[at (i)] = 0;
        for (auto g = groups_from[at (i)]; g < groups_from[at (i) + 1]; ++g)
            for (std::int64_t a = 1; a <= a_cap; ++a)
            {
                const auto score = slots[groups[g].first_slot + at (a - 1)].score;
                if (score > best[at (i)])
                {
                    best[at (i)] = score;
                    best_pred[at (i)] = groups[g].predecessor;
                    best_slot[at (i)] = a;
                }
            }

        if (graph.is_pin (i))
        {
            far_pointer = i;
            far_known = false;
            last_pin = i;
        }
    }

    const std::int64_t pin_count = graph.pins_before (n);
    BeatPath path;
    std::int64_t end = -1;
    std::int64_t end_score = pin_count > 0 ? unreachable_score : 0;
    for (std::int64_t j = 0; j < n; ++j)
        if (pin_count - graph.pins_before (j + 1) <= 0 && is_reachable (best[at (j)]) && best[at (j)] > end_score)
        {
            end = j;
            end_score = best[at (j)];
        }
    if (end < 0)
    {
        path.score = end_score;
        return path;
    }

    std::int64_t t = end;
    std::int64_t pred = best_pred[at (t)];
    std::int64_t slot = best_slot[at (t)];
    while (true)
    {
        path.indices.push_back (t);
        if (pred < 0)
        {
            if (back[at (t)] < 0)
            {
                path.steps.push_back (step_first);
                break;
            }
            path.steps.push_back (step_gap);
            t = back[at (t)];
            pred = best_pred[at (t)];
            slot = best_slot[at (t)];
            continue;
        }

        path.steps.push_back (step_chain);
        const auto first = groups.begin() + static_cast<std::ptrdiff_t> (groups_from[at (t)]);
        const auto last = groups.begin() + static_cast<std::ptrdiff_t> (groups_from[at (t) + 1]);
        const auto group = std::lower_bound (first, last, pred,
                                             [] (const ChainGroup& g, std::int64_t p) { return g.predecessor < p; });
        const auto& state = slots[group->first_slot + at (slot - 1)];
        t = pred;
        pred = state.previous;
        slot = state.previous_slot;
    }

    std::reverse (path.indices.begin(), path.indices.end());
    std::reverse (path.steps.begin(), path.steps.end());
    path.score = end_score;
    return path;
}

} // namespace velmora
