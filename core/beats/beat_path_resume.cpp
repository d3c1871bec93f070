#include "core/beats/beat_path_programme.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace velmora
{
namespace path_search
{
namespace
{
bool same_span (const TempoSpan& a, const TempoSpan& b) noexcept
{
    return a.t0 == b.t0 && a.t1 == b.t1 && a.pMin == b.pMin && a.pMax == b.pMax && a.user == b.user;
}

// Whether candidate i of the graph is candidate j of the earlier search, tempo span and all.
bool same_candidate (const BeatGraph& graph, std::int64_t i, const BeatSearchRecord& earlier, std::int64_t j)
{
    const auto k = at (j);
    if (graph.time (i) != earlier.time[k] || graph.emission (i) != earlier.emission[k] || graph.skip (i) != earlier.skip[k]
        || graph.is_pin (i) != (earlier.pin[k] != 0))
        return false;
    const auto span = graph.span_of (i);
    const auto earlier_span = earlier.span_index[k];
    if ((span < 0) != (earlier_span < 0))
        return false;
    return span < 0 || same_span (graph.spans()[at (span)], earlier.spans[at (earlier_span)]);
}

// Whether the earlier search charged what this graph charges, apart from its candidates.
bool same_costs (const BeatGraph& graph, const BeatSearchRecord& earlier) noexcept
{
    const auto& params = graph.params();
    return earlier.a_cap == params.A_cap && earlier.gap == graph.gap_cost() && earlier.isolation == graph.isolation_cost()
           && earlier.i_lo == graph.interval_low() && earlier.i_hi == graph.interval_high()
           && earlier.lambda_T == params.lambda_T && earlier.c_add == params.c_add && earlier.c_oct == params.c_oct;
}
} // namespace

// Takes the earlier search's states for the candidates before the first that differs or lies
// in a tempo span (whose gap sources look ahead); returns that candidate's index.
std::int64_t Search::take_prefix()
{
    const auto& e = *earlier;
    const auto earlier_n = static_cast<std::int64_t> (e.time.size());
    if (! same_costs (graph, e))
        return 0;
    std::int64_t m = 0;
    while (m < n && m < earlier_n && same_candidate (graph, m, e, m))
        ++m;
    // A span's gap sources are kept as its candidates come, and a user span's sparseness looks
    // ahead: go back before any span that still has candidates at m, or whose sparseness could
    // read past m, in either graph.
    for (bool again = true; again && m > 0;)
    {
        again = false;
        const auto back_off = [&] (std::int64_t count, auto&& time_of, auto&& span_of, const std::vector<TempoSpan>& spans) {
            std::vector<std::int64_t> first (spans.size(), -1);
            std::vector<std::int64_t> last (spans.size(), -1);
            for (std::int64_t k = 0; k < m; ++k)
                if (const auto r = span_of (k); r >= 0)
                {
                    if (first[at (r)] < 0)
                        first[at (r)] = k;
                    last[at (r)] = k;
                }
            for (std::size_t r = 0; r < spans.size(); ++r)
            {
                if (first[r] < 0)
                    continue;
                bool open = false;
                for (std::int64_t k = m; k < count && time_of (k) <= spans[r].t1 && ! open; ++k)
                    open = span_of (k) == static_cast<std::int32_t> (r);
                if (spans[r].user && m < count)
                    open = open || time_of (last[r]) + std::min (spans[r].pMax, i_hi) >= time_of (m);
                if (open && first[r] < m)
                {
                    m = first[r];
                    again = true;
                }
            }
        };
        back_off (n, [&] (std::int64_t k) { return graph.time (k); }, [&] (std::int64_t k) { return graph.span_of (k); },
                  graph.spans());
        back_off (earlier_n, [&] (std::int64_t k) { return e.time[at (k)]; },
                  [&] (std::int64_t k) { return e.span_index[at (k)]; }, e.spans);
    }
    if (m == 0)
        return 0;

    const auto& q = e.programme;
    const auto copy = [m] (const std::vector<std::int64_t>& from, std::vector<std::int64_t>& to) {
        std::copy (from.begin(), from.begin() + m, to.begin());
    };
    copy (q.start_or_gap, p.start_or_gap);
    copy (q.back, p.back);
    copy (q.best, p.best);
    copy (q.best_pred, p.best_pred);
    copy (q.best_slot, p.best_slot);
    // The chain states are shared with the earlier search, not copied.
    for (const auto& piece : q.pieces)
        if (piece.first < m)
        {
            auto taken = piece;
            taken.end = std::min (piece.end, m);
            p.pieces.push_back (std::move (taken));
        }
    s = e.before_step[at (m)];
    if (keeping)
    {
        std::copy (e.before_step.begin(), e.before_step.begin() + m, before_step.begin());
        std::copy (e.chosen_gap.begin(), e.chosen_gap.begin() + m, chosen_gap.begin());
        std::copy (e.lowest_reference.begin(), e.lowest_reference.begin() + m, lowest_reference.begin());
    }
    counts.states_taken += m;
    return m;
}

// Finds where the two graphs agree again to the end: from `aligned` on.
void Search::align()
{
    const auto& e = *earlier;
    std::int64_t i = n;
    std::int64_t j = static_cast<std::int64_t> (e.time.size());
    while (i > 0 && j > 0 && same_candidate (graph, i - 1, e, j - 1))
    {
        --i;
        --j;
    }
    aligned = i;
    offset = n - static_cast<std::int64_t> (e.time.size());
    // Pins before the agreeing part decide whether its steps may start afresh.
    can_splice = same_costs (graph, e) && aligned < n
                 && (graph.pins_before (aligned) > 0) == (e.pins_before[at (aligned - offset)] > 0);
}

// Whether, after candidate i's step, every state later steps read is the earlier search's
// plus one score (returned in shift_score), so that the earlier search's later states, shifted,
// are this one's.
bool Search::converged (std::int64_t i, std::int64_t& shift_score) const
{
    const auto& e = *earlier;
    const auto& q = e.programme;
    const std::int64_t io = i - offset;
    if (i + 1 >= n || ! is_reachable (p.best[at (i)]) || ! is_reachable (q.best[at (io)]))
        return false;
    const std::int64_t shift = p.best[at (i)] - q.best[at (io)];

    // A step may start afresh, and a fresh start does not shift: every later step must have
    // preferred its gap to a fresh start by more than the shift takes away.
    if (e.least_gap_after[at (io + 1)] <= std::max<std::int64_t> (0, -shift))
        return false;

    // Every span is either behind or wholly ahead (whose gap sources then start alike).
    for (std::size_t r = 0; r < graph.spans().size(); ++r)
    {
        const auto first = graph.first_in_span (static_cast<std::int32_t> (r));
        if (first <= i && first < n)
        {
            // Some candidate of span r lies at or before i; none may lie after it.
            for (std::int64_t k = i + 1; k < n && graph.time (k) <= graph.spans()[r].t1; ++k)
                if (graph.span_of (k) == static_cast<std::int32_t> (r))
                    return false;
        }
    }

    const Pointers& before = e.before_step[at (io + 1)];
    const auto maps = [&] (std::int64_t mine, std::int64_t theirs) {
        return (mine < 0 && theirs < 0) || (mine >= aligned && mine - offset == theirs);
    };
    if (s.far_known != before.far_known || ! maps (s.far_pointer, before.far_pointer)
        || ! maps (s.chain_pointer, before.chain_pointer))
        return false;
    // A last pin behind the far pointer is never read again before the next pin replaces it.
    if (! maps (s.last_pin, before.last_pin) && ! (s.last_pin < s.far_pointer && before.last_pin < before.far_pointer))
        return false;
    const auto same_score = [shift] (std::int64_t mine, std::int64_t theirs) {
        if (! is_reachable (mine) || ! is_reachable (theirs))
            return ! is_reachable (mine) && ! is_reachable (theirs);
        return mine - theirs == shift;
    };
    if (s.far_known && (! maps (s.far_source, before.far_source) || ! same_score (p.best[at (s.far_source)], q.best[at (before.far_source)])))
        return false;

    const std::int64_t from = std::min (s.chain_pointer, s.far_pointer);
    for (std::int64_t k = from; k <= i; ++k)
    {
        const auto ko = k - offset;
        if (! same_score (p.best[at (k)], q.best[at (ko)]) || ! same_score (p.start_or_gap[at (k)], q.start_or_gap[at (ko)]))
            return false;
        const ChainView mine = chains (k);
        const ChainView theirs = q.chains (ko);
        if (mine.size() != theirs.size())
            return false;
        for (std::size_t g = 0; g < mine.size(); ++g)
        {
            if (! maps (mine.predecessor (g), theirs.predecessor (g)))
                return false;
            for (std::size_t c = 0; c < cap; ++c)
                if (! same_score (mine.score (g, c), theirs.score (g, c)))
                    return false;
        }
    }
    shift_score = shift;
    return true;
}

// Takes the earlier search's states after candidate i, shifted; false (and nothing changed)
// when one of them points before the agreeing part.
bool Search::splice (std::int64_t i, std::int64_t shift_score)
{
    const auto& q = earlier->programme;
    const std::int64_t earlier_n = n - offset;
    const std::int64_t first = i + 1 - offset;
    const std::int64_t lowest = aligned - offset;
    if (earlier->least_reference_after[at (first)] < lowest)
        return false;

    const auto moved = [this] (std::int64_t theirs) { return theirs < 0 ? theirs : theirs + offset; };
    const auto moved_reference = [this] (std::int64_t theirs) { return theirs == no_reference ? theirs : theirs + offset; };
    const auto shifted = [shift_score] (std::int64_t score) { return is_reachable (score) ? score + shift_score : score; };
    for (std::int64_t j = first; j < earlier_n; ++j)
    {
        const auto mine = at (j + offset);
        p.start_or_gap[mine] = shifted (q.start_or_gap[at (j)]);
        p.back[mine] = moved (q.back[at (j)]);
        p.best[mine] = shifted (q.best[at (j)]);
        p.best_pred[mine] = moved (q.best_pred[at (j)]);
        p.best_slot[mine] = q.best_slot[at (j)];
    }
    close_store (i + 1);
    for (const auto& piece : q.pieces)
        if (piece.end > first)
        {
            auto taken = piece;
            taken.first = std::max (piece.first, first) + offset;
            taken.end = piece.end + offset;
            taken.delta += offset;
            taken.moved += offset;
            taken.shift += shift_score;
            p.pieces.push_back (std::move (taken));
        }
    counts.states_taken += earlier_n - first;

    if (keeping)
    {
        // A gap source's key holds the skips before it, which differ by what the two graphs
        // hold before the part where they agree.
        std::int64_t mine_skips = 0;
        for (std::int64_t k = 0; k < aligned; ++k)
            mine_skips += graph.skip (k);
        std::int64_t their_skips = 0;
        for (std::int64_t k = 0; k < lowest; ++k)
            their_skips += earlier->skip[at (k)];
        const std::int64_t key_shift = shift_score + mine_skips - their_skips;
        for (std::int64_t j = first; j <= earlier_n; ++j)
        {
            const auto& theirs = earlier->before_step[at (j)];
            Pointers& mine = before_step[at (j + offset)];
            mine.far_pointer = moved (theirs.far_pointer);
            mine.far_known = theirs.far_known;
            mine.far_key = theirs.far_known ? theirs.far_key + key_shift : theirs.far_key;
            mine.far_source = moved (theirs.far_source);
            mine.last_pin = moved (theirs.last_pin);
            mine.chain_pointer = moved (theirs.chain_pointer);
        }
        for (std::int64_t j = first; j < earlier_n; ++j)
        {
            const auto chosen = earlier->chosen_gap[at (j)];
            const bool a_gap = chosen != std::numeric_limits<std::int64_t>::max() && is_reachable (chosen);
            chosen_gap[at (j + offset)] = a_gap ? chosen + shift_score : chosen;
        }
        for (std::int64_t j = first; j <= earlier_n; ++j)
            lowest_reference[at (j + offset)] = moved_reference (earlier->lowest_reference[at (j)]);
    }
    return true;
}

std::shared_ptr<const BeatSearchRecord> Search::record()
{
    auto r = std::make_shared<BeatSearchRecord>();
    const auto count = at (n);
    r->time.reserve (count);
    r->emission.reserve (count);
    r->skip.reserve (count);
    r->pin.reserve (count);
    r->span_index.reserve (count);
    r->pins_before.reserve (count + 1);
    for (std::int64_t i = 0; i < n; ++i)
    {
        r->time.push_back (graph.time (i));
        r->emission.push_back (graph.emission (i));
        r->skip.push_back (graph.skip (i));
        r->pin.push_back (graph.is_pin (i) ? 1 : 0);
        r->span_index.push_back (graph.span_of (i));
    }
    for (std::int64_t i = 0; i <= n; ++i)
        r->pins_before.push_back (graph.pins_before (i));
    r->spans = graph.spans();
    r->a_cap = a_cap;
    r->gap = gap;
    r->isolation = isolation;
    r->i_lo = i_lo;
    r->i_hi = i_hi;
    r->lambda_T = graph.params().lambda_T;
    r->c_add = graph.params().c_add;
    r->c_oct = graph.params().c_oct;
    r->programme = std::move (p);
    r->before_step = std::move (before_step);
    r->chosen_gap = chosen_gap;
    r->least_reference_after.assign (count + 1, no_reference);
    r->least_reference_after[count] = lowest_reference[count];
    for (std::size_t j = count; j-- > 0;)
        r->least_reference_after[j] = std::min (r->least_reference_after[j + 1], lowest_reference[j]);
    r->lowest_reference = std::move (lowest_reference);
    r->least_gap_after.assign (count + 1, std::numeric_limits<std::int64_t>::max());
    for (std::size_t j = count; j-- > 0;)
        r->least_gap_after[j] = std::min (r->least_gap_after[j + 1], chosen_gap[j] > 0 ? chosen_gap[j] : unreachable_score);
    return r;
}

} // namespace path_search
} // namespace velmora
