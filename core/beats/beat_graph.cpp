/*
 * Prices the steps of a beat path and decides which steps are allowed. The constructor turns
 * sorted candidates into prefix sums, so the skip and pin queries between two candidates need only
 * a few subtractions instead of a scan. The chain and gap tests, the tempo cost and the gap-source
 * keys then read those tables without changing them. step_costs and path_score replay a finished
 * path through the same cost functions.
 */
#include "core/beats/beat_graph.h"

#include "core/numbers/reference_numbers.h"

#include <algorithm>

namespace velmora
{
namespace
{
// Ratios are compared as logarithms, so a factor and its inverse lie equally far from 0.
constexpr double ln_1_5 = 0.4054651081081644;
constexpr double ln_2 = 0.6931471805599453;

// Where each class puts the ideal log-ratio of the new interval to the previous one.
constexpr std::array<double, 5> class_centres { 0.0, ln_1_5, -ln_1_5, ln_2, -ln_2 };
} // namespace

// Candidates must already be in ascending time order, because the sparseness scan stops at the
// first one out of reach.
BeatGraph::BeatGraph (const BeatCandidates& candidates, std::vector<TempoSpan> spans, const DecoderParams& params)
    : set (&params),
      n (static_cast<std::int64_t> (candidates.size())),
      times (candidates.time),
      emissions (candidates.emission),
      tempo_spans (std::move (spans)),
      gap (params.c_gap_q16()),
      isolation (params.lambda_isoA_q16()),
      class_costs { 0.0, params.c_add, params.c_add, params.c_oct, params.c_oct },
      i_lo (params.I_min - 1e-9),
      i_hi (params.I_max + 1e-9)
{
    const auto count = index (n);
    const auto span_count = tempo_spans.size();

    pins.resize (count);
    span_index.assign (count, -1);
    // Starting at n makes a span without candidates report size().
    span_first.assign (span_count, n);
    skip_prefix.assign (count + 1, 0);
    span_skip_prefix.assign (span_count, std::vector<std::int64_t> (count + 1, 0));
    pin_prefix.assign (count + 1, 0);
    sparse.assign (count, 0);

    for (std::size_t i = 0; i < count; ++i)
    {
        pins[i] = candidates.kind[i] == candidate_pin ? 1 : 0;
        // Where spans overlap, the first in order takes the candidate, so it belongs to one span
        // at most.
        for (std::size_t r = 0; r < span_count; ++r)
            if (tempo_spans[r].t0 <= times[i] && times[i] <= tempo_spans[r].t1)
            {
                span_index[i] = static_cast<std::int32_t> (r);
                span_first[r] = std::min (span_first[r], static_cast<std::int64_t> (i));
                break;
            }

        // Entry i sums the skips before candidate i: skips 5, 7, 2 give 0, 5, 12, 14.
        skip_prefix[i + 1] = skip_prefix[i] + candidates.skip[i];
        for (std::size_t r = 0; r < span_count; ++r)
            span_skip_prefix[r][i + 1] = span_skip_prefix[r][i]
                                         + (span_index[i] == static_cast<std::int32_t> (r) ? candidates.skip[i] : 0);
        pin_prefix[i + 1] = pin_prefix[i] + pins[i];
    }

    for (std::size_t i = 0; i < count; ++i)
    {
        if (span_index[i] < 0 || ! tempo_spans[static_cast<std::size_t> (span_index[i])].user)
            continue;
        const auto& span = tempo_spans[static_cast<std::size_t> (span_index[i])];
        // A usable successor must meet both the span's range and the global interval limits.
        const double reach = std::min (span.pMax, i_hi);
        bool found = false;
        for (std::size_t k = i + 1; k < count && times[k] - times[i] <= reach; ++k)
            if (times[k] - times[i] >= span.pMin && times[k] - times[i] >= i_lo)
            {
                found = true;
                break;
            }
        sparse[i] = found ? 0 : 1;
    }
}

std::int64_t BeatGraph::skip_cost (std::int64_t a, std::int64_t b) const
{
    // Starting at a + 1 leaves out a itself, and prefix b stops short of b. With skips 5, 7, 2,
    // going from 0 to 2 costs 12 - 5 = 7.
    std::int64_t cost = skip_prefix[index (b)] - skip_prefix[index (a + 1)];
    const auto span_a = span_of (a);
    const auto span_b = span_of (b);
    if (span_a >= 0)
        cost -= span_prefix (span_a, b) - span_prefix (span_a, a + 1);
    // When both ends share a span, its skips were already taken off above and must not be
    // subtracted twice.
    if (span_b >= 0 && span_b != span_a)
        cost -= span_prefix (span_b, b) - span_prefix (span_b, a + 1);
    return cost;
}

IntervalChange BeatGraph::tempo_change_cost (std::int64_t h, std::int64_t a, std::int64_t b) const
{
    // For intervals 0.5 s then 1.0 s, rho is about 0.693: class 0 costs 0.480, class 1 costs 0.083
    // + c_add and class 3 costs c_oct alone. The cheapest wins, before scaling by lambda_T.
    const double rho = py_log ((time (b) - time (a)) / (time (a) - time (h)));
    std::array<double, 5> q {};
    q[0] = rho * rho;
    for (std::size_t c = 1; c < q.size(); ++c)
    {
        const double off = rho - class_centres[c];
        q[c] = off * off + class_costs[c];
    }

    // The strict comparison gives ties to the lower class number.
    std::int32_t best = 0;
    for (std::int32_t c = 1; c < 5; ++c)
        if (q[static_cast<std::size_t> (c)] < q[static_cast<std::size_t> (best)])
            best = c;
    return { round_q16 (q[static_cast<std::size_t> (best)] * set->lambda_T), best };
}

bool BeatGraph::chain_allowed (std::int64_t k, std::int64_t i) const
{
    const double d = time (i) - time (k);
    if (! (d >= i_lo && d <= i_hi))
        return false;
    // Counts the pins from k + 1 to i - 1; a step may end on a pin but not jump over one.
    if (pin_prefix[index (i)] - pin_prefix[index (k + 1)] > 0)
        return false;
    const auto span = span_of (k);
    if (span >= 0 && span == span_of (i) && ! (is_pin (k) && is_pin (i)))
    {
        const auto& range = tempo_spans[static_cast<std::size_t> (span)];
        if (! (d >= range.pMin && d <= range.pMax))
            return false;
    }
    return true;
}

bool BeatGraph::gap_allowed (std::int64_t k, std::int64_t i) const
{
    const double d = time (i) - time (k);
    const bool both_pins = is_pin (k) && is_pin (i);
    // Pins too close together for a chain step can still be joined by a gap.
    if (d < i_lo && ! both_pins)
        return false;
    if (pin_prefix[index (i)] - pin_prefix[index (k + 1)] > 0)
        return false;
    const auto span = span_of (k);
    if (span >= 0 && span == span_of (i) && ! both_pins)
    {
        const auto& range = tempo_spans[static_cast<std::size_t> (span)];
        // Inside one span a gap must be longer than the longest chain step there, so no interval
        // qualifies as both.
        if (! (d > std::min (range.pMax, i_hi)))
            return false;
        // In a span the user holds, a gap may leave only a candidate that has no usable successor.
        if (range.user && ! is_sparse (k))
            return false;
    }
    return true;
}

std::int64_t BeatGraph::gap_source_score (std::span<const std::int64_t> best, std::int64_t j) const
{
    // Before refunds, the skip cost from j to i is prefix i minus prefix j + 1, so adding the
    // latter here leaves a term shared by all sources. The refund for j's span runs to the list's
    // end, which matches the real one once the target is past that span's last candidate.
    std::int64_t score = best[index (j)] + skip_prefix[index (j + 1)];
    const auto span = span_of (j);
    if (span >= 0)
        score += span_prefix (span, n) - span_prefix (span, j + 1);
    return score;
}

std::int64_t BeatGraph::span_gap_source_score (std::span<const std::int64_t> best, std::int64_t j) const
{
    return best[index (j)] + skip_prefix[index (j + 1)] - span_prefix (span_of (j), j + 1);
}

std::vector<std::int64_t> BeatGraph::step_costs (const BeatPath& path) const
{
    const auto a_cap = set->A_cap;
    std::vector<std::int64_t> costs (path.indices.size(), 0);
    // Starting at the cap means no recent octave change, so the first one after a start or gap
    // pays no isolation cost.
    std::int64_t counter = a_cap;
    for (std::size_t i = 0; i < path.indices.size(); ++i)
    {
        // A tempo change compares two intervals, so both this step and the one before must be
        // chain steps.
        if (i < 2 || path.steps[i] != step_chain || path.steps[i - 1] != step_chain)
        {
            counter = a_cap;
            continue;
        }
        const auto change = tempo_change_cost (path.indices[i - 2], path.indices[i - 1], path.indices[i]);
        costs[i] = change.cost;
        if (is_octave_change (change.change_class))
        {
            // With A_cap 4, an octave change sets the counter to 1. After two steady steps it is 3
            // and another octave change pays extra; after three it is 4 and pays nothing extra.
            if (counter < a_cap)
                costs[i] += isolation;
            counter = 1;
        }
        else
            counter = std::min (counter + 1, a_cap);
    }
    return costs;
}

std::int64_t BeatGraph::path_score (const BeatPath& path) const
{
    std::int64_t score = 0;
    for (const auto i : path.indices)
        score += emission (i);
    for (const auto cost : step_costs (path))
        score -= cost;
    // Only candidates between chosen ones are charged; those before the first or after the last
    // cost nothing.
    for (std::size_t k = 1; k < path.indices.size(); ++k)
    {
        score -= skip_cost (path.indices[k - 1], path.indices[k]);
        if (path.steps[k] == step_gap)
            score -= gap;
    }
    return score;
}

} // namespace velmora
