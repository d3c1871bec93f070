#include "core/beats/span_gap_sources.h"

#include <algorithm>

namespace velmora
{

SpanGapSources::SpanGapSources (const BeatGraph& graph) : graph (graph)
{
    spans.resize (graph.spans().size());
    for (std::size_t r = 0; r < spans.size(); ++r)
    {
        const auto first = graph.first_in_span (static_cast<std::int32_t> (r));
        spans[r].admitted = first;
        spans[r].seen = first;
    }
}

std::int64_t SpanGapSources::key (std::span<const std::int64_t> best, std::int64_t k) const
{
    return graph.span_gap_source_score (best, k);
}

std::int64_t SpanGapSources::gap_value (std::span<const std::int64_t> best, std::int64_t k, std::int64_t i) const
{
    return best[static_cast<std::size_t> (k)] - graph.gap_cost() - graph.skip_cost (k, i);
}

SpanGapChoice SpanGapSources::best_into (std::span<const std::int64_t> best, std::int64_t i)
{
    const auto r = graph.span_of (i);
    auto& s = spans[static_cast<std::size_t> (r)];
    const auto& range = graph.spans()[static_cast<std::size_t> (r)];
    const auto at = [] (std::int64_t k) { return static_cast<std::size_t> (k); };

    for (; s.seen < i; ++s.seen)
    {
        if (graph.is_pin (s.seen))
            s.last_pin = s.seen;
        if (graph.span_of (s.seen) != r)
            s.foreign.push_back (s.seen);
    }

    // Apart from two pins, a gap inside the span needs an interval longer than the span's
    // longest beat: true for every k up to some point, which only moves on as i does.
    const double shortest = std::min (range.pMax, graph.interval_high());
    for (; s.admitted < i; ++s.admitted)
    {
        const auto k = s.admitted;
        const double d = graph.time (i) - graph.time (k);
        if (! (d >= graph.interval_low() && d > shortest))
            break;
        if (graph.span_of (k) != r || ! is_reachable (best[at (k)]) || (range.user && ! graph.is_sparse (k)))
            continue;
        // Equal keys keep the earlier k in front, as the first one found wins.
        const auto k_key = key (best, k);
        while (s.window.size() > s.head && key (best, s.window.back()) < k_key)
            s.window.pop_back();
        s.window.push_back (k);
    }
    // No gap jumps over a pin.
    while (s.window.size() > s.head && s.window[s.head] < s.last_pin)
        ++s.head;
    if (s.head > 4096 && s.head * 2 > s.window.size())
    {
        s.window.erase (s.window.begin(), s.window.begin() + static_cast<std::ptrdiff_t> (s.head));
        s.head = 0;
    }

    SpanGapChoice choice;
    const auto offer = [&] (std::int64_t k) {
        const auto value = gap_value (best, k, i);
        if (choice.source < 0 || value > choice.value || (value == choice.value && k < choice.source))
            choice = { value, k };
    };
    if (s.window.size() > s.head)
        offer (s.window[s.head]);
    // Two pins may be joined however close they lie, and whatever the span asks.
    if (graph.is_pin (i) && s.last_pin >= 0 && graph.span_of (s.last_pin) == r && is_reachable (best[at (s.last_pin)]))
        offer (s.last_pin);
    for (const auto k : s.foreign)
        if (is_reachable (best[at (k)]) && graph.gap_allowed (k, i))
            offer (k);
    return choice;
}

} // namespace velmora
