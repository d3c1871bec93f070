#pragma once

// The gap sources inside one tempo span, as the beat-path search asks for them candidate by
// candidate: the best earlier candidate of the span a gap may start from, found without
// visiting every earlier candidate.

#include "core/beats/beat_graph.h"

#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** The best gap step into a candidate from an earlier one of its span. */
struct SpanGapChoice
{
    std::int64_t value = unreachable_score; ///< best[k] - G - skip_cost(k, i), Q16
    std::int64_t source = -1;               ///< k; -1 when no gap may be taken
};

/** For candidate i in tempo span r, the k from first_in_span(r) to i - 1 with best[k]
    reachable and gap_allowed(k, i) that scores most as a gap source, the first such k among
    equal scores. Asked for ascending i only; best[k] must be final for every k < i. Within a
    span the answer is kept in a running maximum whose window only moves forward, so a song's
    questions cost about one step each; candidates that belong to an earlier, overlapping span
    are still tried one by one. The graph must outlive this object. */
class SpanGapSources
{
public:
    explicit SpanGapSources (const BeatGraph& graph);

    /** The choice for candidate i of span graph.span_of(i) >= 0. */
    [[nodiscard]] SpanGapChoice best_into (std::span<const std::int64_t> best, std::int64_t i);

private:
    struct Span
    {
        std::int64_t admitted = 0;            ///< the next k whose interval to i is tried
        std::int64_t seen = 0;                ///< the next k looked at for pins and other spans
        std::int64_t last_pin = -1;           ///< the last pin before i from the span's first on
        std::vector<std::int64_t> window;     ///< admitted k, keys falling, from `head` on
        std::size_t head = 0;
        std::vector<std::int64_t> foreign;    ///< k of an earlier span that overlaps this one
    };

    [[nodiscard]] std::int64_t key (std::span<const std::int64_t> best, std::int64_t k) const;
    [[nodiscard]] std::int64_t gap_value (std::span<const std::int64_t> best, std::int64_t k, std::int64_t i) const;

    const BeatGraph& graph;
    std::vector<Span> spans;
};

} // namespace velmora
