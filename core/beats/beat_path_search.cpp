#include "core/beats/beat_path_search.h"

#include "core/beats/span_gap_sources.h"

#include <algorithm>
#include <limits>
#include <vector>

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

// What the programme carries from one candidate's step to the next, besides its lists.
struct Pointers
{
    std::int64_t far_pointer = 0;
    bool far_known = false;
    std::int64_t far_key = 0;
    std::int64_t far_source = -1;
    std::int64_t last_pin = -1;
    std::int64_t chain_pointer = 0;
};

[[nodiscard]] std::size_t at (std::int64_t i) noexcept
{
    return static_cast<std::size_t> (i);
}

// The programme's lists, one entry per candidate (groups and slots per chain step).
struct Programme
{
    std::vector<std::int64_t> start_or_gap; // V
    std::vector<std::int64_t> back;
    std::vector<std::int64_t> best;
    std::vector<std::int64_t> best_pred;
    std::vector<std::int64_t> best_slot;
    std::vector<ChainGroup> groups;
    std::vector<ChainSlot> slots;
    std::vector<std::size_t> groups_from;
};
} // namespace

struct BeatSearchRecord
{
    // The graph as it was searched.
    std::vector<double> time;
    std::vector<std::int64_t> emission;
    std::vector<std::int64_t> skip;
    std::vector<std::uint8_t> pin;
    std::vector<std::int64_t> pins_before; // one more than candidates
    std::vector<std::int32_t> span_index;
    std::vector<TempoSpan> spans;
    // What the programme's costs come from besides the candidates.
    std::int64_t a_cap = 0;
    std::int64_t gap = 0;
    std::int64_t isolation = 0;
    double i_lo = 0.0;
    double i_hi = 0.0;
    double lambda_T = 0.0;
    double c_add = 0.0;
    double c_oct = 0.0;

    Programme programme;
    std::vector<Pointers> before_step; // the pointers as candidate i's step began
    // Per candidate whose step could start afresh, the gap value it chose over a fresh start
    // (the lowest score when it started afresh); the highest score for the others.
    std::vector<std::int64_t> chosen_gap;
    // Per candidate j, the least over j' >= j (whose step could start afresh) of the gap value
    // the step chose over a fresh start; the lowest score when it started afresh, the highest
    // past the end. A shifted programme keeps its choices while this stays above -shift.
    std::vector<std::int64_t> least_gap_after;
};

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

// One run of the programme over a graph, from the song's start or from an earlier search's
// states; record() may follow run() once.
class Search
{
public:
    Search (const BeatGraph& g, const BeatSearchRecord* e, bool keep)
        : graph (g),
          earlier (e),
          n (g.size()),
          a_cap (g.params().A_cap),
          cap (static_cast<std::size_t> (a_cap)),
          gap (g.gap_cost()),
          isolation (g.isolation_cost()),
          i_lo (g.interval_low()),
          i_hi (g.interval_high()),
          fresh (cap),
          span_gaps (g),
          keeping (keep)
    {
        p.start_or_gap.assign (at (n), unreachable_score);
        p.back.assign (at (n), -1);
        p.best.assign (at (n), unreachable_score);
        p.best_pred.assign (at (n), -1);
        p.best_slot.assign (at (n), 0);
        p.groups_from.assign (at (n) + 1, 0);
        if (keeping)
        {
            before_step.resize (at (n) + 1);
            chosen_gap.assign (at (n), std::numeric_limits<std::int64_t>::max());
        }
    }

    BeatPath run();
    std::shared_ptr<const BeatSearchRecord> record();

private:
    void step (std::int64_t i);
    std::int64_t take_prefix();
    void align();
    bool converged (std::int64_t i, std::int64_t& shift_score) const;
    bool splice (std::int64_t i, std::int64_t shift_score);
    BeatPath trace() const;

    const BeatGraph& graph;
    const BeatSearchRecord* earlier;
    const std::int64_t n;
    const std::int64_t a_cap;
    const std::size_t cap;
    const std::int64_t gap;
    const std::int64_t isolation;
    const double i_lo;
    const double i_hi;

    Programme p;
    Pointers s;
    std::vector<ChainSlot> fresh;
    SpanGapSources span_gaps;

    // Reuse of an earlier search: candidates from `aligned` on are the earlier search's from
    // `aligned` - `offset` on.
    std::int64_t aligned = 0;
    std::int64_t offset = 0;
    bool can_splice = false;

    bool keeping;
    std::vector<Pointers> before_step;
    std::vector<std::int64_t> chosen_gap;
};

void Search::step (std::int64_t i)
{
    if (keeping)
        before_step[at (i)] = s;

    const auto span = graph.span_of (i);
    const std::int64_t limit = span >= 0 ? graph.first_in_span (span) : i;
    const bool pin_before = graph.pins_before (i) > 0;

    std::int64_t value = pin_before ? unreachable_score : 0;
    std::int64_t source = -1;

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
        s.far_known = true;
        s.far_key = graph.gap_source_score (p.best, s.last_pin);
        s.far_source = s.last_pin;
    }
    if (s.far_known)
    {
        // Equal to the running key plus what the gap's target forgives, minus the skips
        // up to i and G; the source's skip forgiveness cannot reach past limit(i).
        const std::int64_t far = p.best[at (s.far_source)] - graph.skip_cost (s.far_source, i) - gap;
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

    if (keeping && ! pin_before)
        chosen_gap[at (i)] = source >= 0 ? value : unreachable_score;

    if (is_reachable (value))
    {
        p.start_or_gap[at (i)] = value + graph.emission (i);
        p.back[at (i)] = source;
    }

    while (s.chain_pointer < i && graph.time (i) - graph.time (s.chain_pointer) > i_hi)
        ++s.chain_pointer;

    p.groups_from[at (i)] = p.groups.size();
    for (std::int64_t k = s.chain_pointer; k < i; ++k)
    {
        if (! graph.chain_allowed (k, i))
            continue;

        const std::int64_t base = graph.emission (i) - graph.skip_cost (k, i);
        std::fill (fresh.begin(), fresh.end(), ChainSlot {});

        // A chain that follows a start or a gap counts as fully steady.
        if (is_reachable (p.start_or_gap[at (k)]))
        {
            fresh[cap - 1] = { base + p.start_or_gap[at (k)], -1, 0 };
        }

        for (auto g = p.groups_from[at (k)]; g < p.groups_from[at (k) + 1]; ++g)
        {
            const auto h = p.groups[g].predecessor;
            bool costed = false;
            IntervalChange change;
            for (std::int64_t a = 1; a <= a_cap; ++a)
            {
                const auto score = p.slots[p.groups[g].first_slot + at (a - 1)].score;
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

        if (std::any_of (fresh.begin(), fresh.end(), [] (const ChainSlot& c) { return is_reachable (c.score); }))
        {
            p.groups.push_back ({ k, p.slots.size() });
            p.slots.insert (p.slots.end(), fresh.begin(), fresh.end());
        }
    }
    p.groups_from[at (i) + 1] = p.groups.size();

    p.best[at (i)] = p.start_or_gap[at (i)];
    p.best_pred[at (i)] = -1;
    p.best_slot[at (i)] = 0;
    for (auto g = p.groups_from[at (i)]; g < p.groups_from[at (i) + 1]; ++g)
        for (std::int64_t a = 1; a <= a_cap; ++a)
        {
            const auto score = p.slots[p.groups[g].first_slot + at (a - 1)].score;
            if (score > p.best[at (i)])
            {
                p.best[at (i)] = score;
                p.best_pred[at (i)] = p.groups[g].predecessor;
                p.best_slot[at (i)] = a;
            }
        }

    if (graph.is_pin (i))
    {
        s.far_pointer = i;
        s.far_known = false;
        s.last_pin = i;
    }
}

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
    std::copy (q.groups_from.begin(), q.groups_from.begin() + m + 1, p.groups_from.begin());
    const auto groups = q.groups_from[at (m)];
    p.groups.assign (q.groups.begin(), q.groups.begin() + static_cast<std::ptrdiff_t> (groups));
    p.slots.assign (q.slots.begin(), q.slots.begin() + static_cast<std::ptrdiff_t> (groups * cap));
    s = e.before_step[at (m)];
    if (keeping)
    {
        std::copy (e.before_step.begin(), e.before_step.begin() + m, before_step.begin());
        std::copy (e.chosen_gap.begin(), e.chosen_gap.begin() + m, chosen_gap.begin());
    }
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
        const auto mine = p.groups_from[at (k) + 1] - p.groups_from[at (k)];
        const auto theirs = q.groups_from[at (ko) + 1] - q.groups_from[at (ko)];
        if (mine != theirs)
            return false;
        for (std::size_t g = 0; g < mine; ++g)
        {
            const auto& a = p.groups[p.groups_from[at (k)] + g];
            const auto& b = q.groups[q.groups_from[at (ko)] + g];
            if (! maps (a.predecessor, b.predecessor))
                return false;
            for (std::size_t c = 0; c < cap; ++c)
                if (! same_score (p.slots[a.first_slot + c].score, q.slots[b.first_slot + c].score))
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
    const auto ok = [lowest] (std::int64_t theirs) { return theirs < 0 || theirs >= lowest; };
    if (keeping)
        for (std::int64_t j = first; j <= earlier_n; ++j)
            if (earlier->before_step[at (j)].far_known && ! ok (earlier->before_step[at (j)].far_source))
                return false;
    for (std::int64_t j = first; j < earlier_n; ++j)
    {
        if (! ok (q.back[at (j)]) || ! ok (q.best_pred[at (j)]))
            return false;
        for (auto g = q.groups_from[at (j)]; g < q.groups_from[at (j) + 1]; ++g)
        {
            if (! ok (q.groups[g].predecessor))
                return false;
            for (std::size_t c = 0; c < cap; ++c)
                if (! ok (q.slots[q.groups[g].first_slot + c].previous))
                    return false;
        }
    }

    const auto moved = [this] (std::int64_t theirs) { return theirs < 0 ? theirs : theirs + offset; };
    const auto shifted = [shift_score] (std::int64_t score) { return is_reachable (score) ? score + shift_score : score; };
    for (std::int64_t j = first; j < earlier_n; ++j)
    {
        const auto mine = at (j + offset);
        p.start_or_gap[mine] = shifted (q.start_or_gap[at (j)]);
        p.back[mine] = moved (q.back[at (j)]);
        p.best[mine] = shifted (q.best[at (j)]);
        p.best_pred[mine] = moved (q.best_pred[at (j)]);
        p.best_slot[mine] = q.best_slot[at (j)];
        p.groups_from[mine] = p.groups.size();
        for (auto g = q.groups_from[at (j)]; g < q.groups_from[at (j) + 1]; ++g)
        {
            p.groups.push_back ({ moved (q.groups[g].predecessor), p.slots.size() });
            for (std::size_t c = 0; c < cap; ++c)
            {
                const auto& slot = q.slots[q.groups[g].first_slot + c];
                p.slots.push_back ({ shifted (slot.score), moved (slot.previous), slot.previous_slot });
            }
        }
        p.groups_from[mine + 1] = p.groups.size();
    }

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
    }
    return true;
}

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
        const auto first = p.groups.begin() + static_cast<std::ptrdiff_t> (p.groups_from[at (t)]);
        const auto last = p.groups.begin() + static_cast<std::ptrdiff_t> (p.groups_from[at (t) + 1]);
        const auto group = std::lower_bound (first, last, pred,
                                             [] (const ChainGroup& g, std::int64_t p) { return g.predecessor < p; });
        const auto& state = p.slots[group->first_slot + at (slot - 1)];
        t = pred;
        pred = state.previous;
        slot = state.previous_slot;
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
    bool spliced = false;
    for (; i < n; ++i)
    {
        step (i);
        std::int64_t shift_score = 0;
        if (can_splice && i >= aligned && (i - aligned) % test_every == 0 && converged (i, shift_score)
            && splice (i, shift_score))
        {
            spliced = true;
            break;
        }
    }
    if (keeping && ! spliced)
        before_step[at (n)] = s;
    return trace();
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
    r->least_gap_after.assign (count + 1, std::numeric_limits<std::int64_t>::max());
    for (std::size_t j = count; j-- > 0;)
        r->least_gap_after[j] = std::min (r->least_gap_after[j + 1], chosen_gap[j] > 0 ? chosen_gap[j] : unreachable_score);
    return r;
}
} // namespace

BeatPath search_beat_path (const BeatGraph& graph)
{
    return search_beat_path (graph, nullptr, nullptr);
}

BeatPath search_beat_path (const BeatGraph& graph, const BeatSearchRecord* earlier,
                           std::shared_ptr<const BeatSearchRecord>* record)
{
    Search search (graph, earlier, record != nullptr);
    auto path = search.run();
    if (record != nullptr)
        *record = search.record();
    return path;
}

} // namespace velmora
