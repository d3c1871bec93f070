/*
 * Scores the graph's candidates in index order and reads the best path back from those scores.
 * step() gives a candidate its best score as a start, as the target of a gap or as the next link
 * of a chain, and trace() follows the stored references back from the best end. run() drives both,
 * and with an earlier search it takes over that search's leading states and tries to splice in its
 * later ones. Steps cannot be reordered: the pointers in s only move forward, and each step reads
 * the finished states of lower candidates.
 */
#include "core/beats/beat_path_programme.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace velmora
{
namespace path_search
{
void Search::step (std::int64_t i)
{
    // The snapshot must precede every pointer move: take_prefix() resumes a later search from it,
    // and converged() compares pointers with it.
    if (keeping)
        before_step[at (i)] = s;

    const auto span = graph.span_of (i);
    // For a candidate in a span the far sources end before the span's first candidate; those from
    // there on are left to span_gaps.
    const std::int64_t limit = span >= 0 ? graph.first_in_span (span) : i;
    const bool pin_before = graph.pins_before (i) > 0;

    // A fresh start is worth 0, but behind a pin it is ruled out, since the path would miss that
    // pin.
    std::int64_t value = pin_before ? unreachable_score : 0;
    std::int64_t source = -1;

    // A source's key does not depend on i, so each source is passed once and the running maximum
    // serves later targets too. The strict comparison keeps the earlier source on a tie.
    while (s.far_pointer < limit && graph.time (i) - graph.time (s.far_pointer) >= i_lo)
    {
        if (is_reachable (p.best[at (s.far_pointer)]))
        {
            const auto key = graph.gap_source_score (p.best, s.far_pointer);
            if (! s.far_known || key > s.far_key)
            {
                s.far_known = true;
                s.far_key = key;
                s.far_source = s.far_pointer;
            }
        }
        ++s.far_pointer;
    }
    // Consecutive pins may be joined by a gap however close they lie.
    if (graph.is_pin (i) && s.last_pin >= 0 && s.far_pointer == s.last_pin && s.last_pin < limit
        && is_reachable (p.best[at (s.last_pin)]))
    {
        // The far pointer still stands on the pin when the loop found it too close, say 8 away
        // with i_lo at 20. The forced source lasts for this step only, because i is a pin itself
        // and clears far_known at the end.
        s.far_known = true;
        s.far_key = graph.gap_source_score (p.best, s.last_pin);
        s.far_source = s.last_pin;
    }
    if (s.far_known)
    {
        // Equal to the running key plus what the gap's target forgives, minus the skips
        // up to i and G; the source's skip forgiveness cannot reach past limit(i).
        const std::int64_t far = p.best[at (s.far_source)] - graph.skip_cost (s.far_source, i) - gap;
        // Behind a pin there is no start to compete with, so the far source is taken whatever its
        // score; otherwise it must beat 0, and a tie stays a start.
        if (pin_before || far > value)
        {
            value = far;
            source = s.far_source;
        }
    }

    if (span >= 0)
    {
        const auto near = span_gaps.best_into (p.best, i);
        if (near.source >= 0 && (! is_reachable (value) || near.value > value))
        {
            value = near.value;
            source = near.source;
        }
    }

    // A fresh start is recorded as unreachable, which record() carries into least_gap_after so
    // that converged() refuses to shift states across it. Behind a pin no start is possible and
    // the entry is left alone.
    if (keeping && ! pin_before)
        chosen_gap[at (i)] = source >= 0 ? value : unreachable_score;

    if (is_reachable (value))
    {
        p.start_or_gap[at (i)] = value + graph.emission (i);
        p.back[at (i)] = source;
    }

    while (s.chain_pointer < i && graph.time (i) - graph.time (s.chain_pointer) > i_hi)
        ++s.chain_pointer;

    ChainStore& mine = *own;
    const auto first_group = mine.groups.size();
    for (std::int64_t k = s.chain_pointer; k < i; ++k)
    {
        if (! graph.chain_allowed (k, i))
            continue;

        const std::int64_t base = graph.emission (i) - graph.skip_cost (k, i);
        std::fill (fresh.begin(), fresh.end(), ChainSlot {});

        // A chain that follows a start or a gap counts as fully steady.
        if (is_reachable (p.start_or_gap[at (k)]))
        {
            // The previous index of -1 tells trace() that the chain begins here and that k's own
            // start or gap comes next.
            fresh[cap - 1] = { base + p.start_or_gap[at (k)], -1, 0 };
        }

        const ChainView from = chains (k);
        for (std::size_t g = 0; g < from.size(); ++g)
        {
            const auto h = from.predecessor (g);
            bool costed = false;
            IntervalChange change;
            for (std::int64_t a = 1; a <= a_cap; ++a)
            {
                const auto score = from.score (g, at (a - 1));
                if (! is_reachable (score))
                    continue;
                // The cost depends on h, k and i but not on a, so it is worked out once, and only
                // when some slot can use it.
                if (! costed)
                {
                    change = graph.tempo_change_cost (h, k, i);
                    costed = true;
                }
                // Slot a counts steady steps up to a_cap. With a_cap 4, a steady step takes 2 to 3
                // and keeps 4 at 4; an octave change returns either to 1, and from 2 it also pays
                // the isolation cost.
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

        // Predecessors without a reachable slot get no group. The rest are added with k rising,
        // which keeps the groups sorted for the binary search in trace().
        if (std::any_of (fresh.begin(), fresh.end(), [] (const ChainSlot& c) { return is_reachable (c.score); }))
        {
            mine.groups.push_back ({ k, mine.slots.size() });
            mine.slots.insert (mine.slots.end(), fresh.begin(), fresh.end());
        }
    }
    // This entry closes i's range of groups; until it is there, chains() does not look for i in
    // the open store.
    mine.groups_from.push_back (mine.groups.size());

    p.best[at (i)] = p.start_or_gap[at (i)];
    p.best_pred[at (i)] = -1;
    p.best_slot[at (i)] = 0;
    // The lowest candidate that i's states point to. splice() refuses to take states that reach
    // back before the part where the graphs agree, as their indices could not be moved by one
    // offset.
    std::int64_t lowest = no_reference;
    const auto refer = [&lowest] (std::int64_t k) {
        if (k >= 0)
            lowest = std::min (lowest, k);
    };
    for (auto g = first_group; g < mine.groups.size(); ++g)
    {
        refer (mine.groups[g].predecessor);
        for (std::int64_t a = 1; a <= a_cap; ++a)
        {
            const auto& slot = mine.slots[mine.groups[g].first_slot + at (a - 1)];
            refer (slot.previous);
            if (slot.score > p.best[at (i)])
            {
                p.best[at (i)] = slot.score;
                p.best_pred[at (i)] = mine.groups[g].predecessor;
                p.best_slot[at (i)] = a;
            }
        }
    }
    ++counts.steps_run;
    if (keeping)
    {
        refer (p.back[at (i)]);
        refer (p.best_pred[at (i)]);
        if (before_step[at (i)].far_known)
            refer (before_step[at (i)].far_source);
        lowest_reference[at (i)] = lowest;
    }

    // No gap may jump over a pin, so the sources before it are dropped and the search for far
    // sources restarts at the pin.
    if (graph.is_pin (i))
    {
        s.far_pointer = i;
        s.far_known = false;
        s.last_pin = i;
    }
}

void Search::open_store (std::int64_t from)
{
    own = std::make_shared<ChainStore>();
    own->first = from;
}

// Hands the open store to the programme as a piece covering first up to but not including end. A
// store without steps is dropped, as when the earlier search supplied every candidate.
void Search::close_store (std::int64_t end)
{
    if (end > own->first)
        p.pieces.push_back ({ own->first, end, own, 0, 0, 0 });
    own = nullptr;
}

ChainView Search::chains (std::int64_t k) const noexcept
{
    if (own != nullptr && k >= own->first && at (k - own->first) + 1 < own->groups_from.size())
        return view_of (*own, k, 0, 0);
    return p.chains (k);
}

// Needs the store closed, because it reads chains through p alone. An end counts only if no pin
// lies after it, and the strict comparison keeps the earliest of equal ends.
BeatPath Search::trace() const
{
    const std::int64_t pin_count = graph.pins_before (n);
    BeatPath path;
    std::int64_t end = -1;
    std::int64_t end_score = pin_count > 0 ? unreachable_score : 0;
    for (std::int64_t j = 0; j < n; ++j)
        if (pin_count - graph.pins_before (j + 1) <= 0 && is_reachable (p.best[at (j)]) && p.best[at (j)] > end_score)
        {
            end = j;
            end_score = p.best[at (j)];
        }
    if (end < 0)
    {
        path.score = end_score;
        return path;
    }

    std::int64_t t = end;
    std::int64_t pred = p.best_pred[at (t)];
    std::int64_t slot = p.best_slot[at (t)];
    while (true)
    {
        path.indices.push_back (t);
        if (pred < 0)
        {
            if (p.back[at (t)] < 0)
            {
                path.steps.push_back (step_first);
                break;
            }
            path.steps.push_back (step_gap);
            t = p.back[at (t)];
            pred = p.best_pred[at (t)];
            slot = p.best_slot[at (t)];
            continue;
        }

        path.steps.push_back (step_chain);
        const ChainView view = p.chains (t);
        // Groups of a spliced piece keep the earlier search's indices, so the predecessor is moved
        // back before the lookup: with moved at 3, predecessor 50 is sought as 47.
        const auto group = std::lower_bound (view.begin, view.end, pred - view.moved,
                                             [] (const ChainGroup& g, std::int64_t p) { return g.predecessor < p; });
        const auto g = static_cast<std::size_t> (group - view.begin);
        const auto c = at (slot - 1);
        t = pred;
        pred = view.previous (g, c);
        slot = view.slot (g, c).previous_slot;
    }

    std::reverse (path.indices.begin(), path.indices.end());
    std::reverse (path.steps.begin(), path.steps.end());
    path.score = end_score;
    return path;
}

BeatPath Search::run()
{
    std::int64_t i = 0;
    if (earlier != nullptr)
    {
        i = take_prefix();
        align();
    }
    // A convergence test costs about a step's work over the frontier, so it is made every so
    // many steps once the graphs agree again.
    constexpr std::int64_t test_every = 16;
    open_store (i);
    for (; i < n; ++i)
    {
        step (i);
        std::int64_t shift_score = 0;
        // Tests fall at aligned, aligned + 16 and so on. splice() closes the store itself, and
        // when it refuses it has changed nothing, so stepping simply continues.
        if (can_splice && i >= aligned && (i - aligned) % test_every == 0 && converged (i, shift_score)
            && splice (i, shift_score))
            return trace();
    }
    close_store (n);
    if (keeping)
    {
        // The state after the last step gets an entry of its own, from which a later search can
        // resume when all of these candidates were taken over.
        before_step[at (n)] = s;
        lowest_reference[at (n)] = s.far_known ? s.far_source : no_reference;
    }
    return trace();
}

} // namespace path_search

BeatPath search_beat_path (const BeatGraph& graph)
{
    return search_beat_path (graph, nullptr, nullptr);
}

BeatPath search_beat_path (const BeatGraph& graph, const BeatSearchRecord* earlier,
                           std::shared_ptr<const BeatSearchRecord>* record, BeatSearchStats* stats)
{
    path_search::Search search (graph, earlier, record != nullptr);
    auto path = search.run();
    if (stats != nullptr)
        *stats = search.stats();
    // record() moves the programme out of the search, so it has to come after run() has traced the
    // path.
    if (record != nullptr)
        *record = search.record();
    return path;
}

} // namespace velmora
