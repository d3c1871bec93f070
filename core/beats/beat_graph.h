#pragma once

// The scoring model of the beat path: what choosing, passing over and joining candidates
// costs, in Q16 whole numbers (n stands for n / 65536) so every sum is exact.

#include "core/beats/beat_candidates.h"
#include "core/beats/stage_a_constraints.h"
#include "core/params/decoder_params.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora
{

/** The score of what cannot happen. */
inline constexpr std::int64_t unreachable_score = -(std::int64_t { 1 } << 60);

/** Every score at or below -2^59 counts as unreachable. */
[[nodiscard]] constexpr bool is_reachable (std::int64_t score) noexcept
{
    return score > -(std::int64_t { 1 } << 59);
}

/** How a path element was entered. */
enum PathStep : std::int32_t
{
    step_first = 0, ///< the path's first element
    step_chain = 1, ///< an ordinary beat interval
    step_gap = 2,   ///< a break the path jumps
};

/** The chosen sequence of candidates. */
struct BeatPath
{
    std::vector<std::int64_t> indices; ///< candidate indices, ascending
    std::vector<std::int32_t> steps;   ///< one PathStep per index
    std::int64_t score = 0;            ///< Q16
};

/** Whether an interval-change class is an octave change (ratio 2 or 1/2). */
[[nodiscard]] constexpr bool is_octave_change (std::int32_t change_class) noexcept
{
    return change_class == 3 || change_class == 4;
}

/** The cost of one change of beat interval and its class: 0 same interval, 1 ratio 3/2,
    2 ratio 2/3, 3 ratio 2, 4 ratio 1/2 (3 and 4 are octave changes). */
struct IntervalChange
{
    std::int64_t cost = 0;         ///< Q16
    std::int32_t change_class = 0; ///< 0 to 4
};

/** The candidates, tempo spans and parameters one search runs over; read-only once built.
    The parameter set is borrowed and must outlive the graph. */
class BeatGraph
{
public:
    /** Builds prefix sums, span membership and sparseness for the sorted candidates. spans
        must be ordered by t0 (stably), as split_constraints leaves them. */
    BeatGraph (const BeatCandidates& candidates, std::vector<TempoSpan> spans, const DecoderParams& params);

    /** The number of candidates. */
    [[nodiscard]] std::int64_t size() const noexcept { return n; }
    /** The parameter set. */
    [[nodiscard]] const DecoderParams& params() const noexcept { return *set; }
    /** Candidate i's time, seconds. */
    [[nodiscard]] double time (std::int64_t i) const { return times[index (i)]; }
    /** Candidate i's emission, Q16. */
    [[nodiscard]] std::int64_t emission (std::int64_t i) const { return emissions[index (i)]; }
    /** Candidate i's skip value (what passing over it costs), Q16. */
    [[nodiscard]] std::int64_t skip (std::int64_t i) const { return skip_prefix[index (i) + 1] - skip_prefix[index (i)]; }
    /** Whether candidate i is a pin. */
    [[nodiscard]] bool is_pin (std::int64_t i) const { return pins[index (i)] != 0; }
    /** The index of the first tempo span holding candidate i's time (both ends), or -1. */
    [[nodiscard]] std::int32_t span_of (std::int64_t i) const { return span_index[index (i)]; }
    /** The tempo spans, in their order. */
    [[nodiscard]] const std::vector<TempoSpan>& spans() const noexcept { return tempo_spans; }
    /** Whether candidate i, in a span the user holds, has no later candidate at an interval
        its span allows; false outside such spans. */
    [[nodiscard]] bool is_sparse (std::int64_t i) const { return sparse[index (i)] != 0; }
    /** The number of pins among candidates 0 to k - 1, for k = 0 to size(). */
    [[nodiscard]] std::int64_t pins_before (std::int64_t k) const { return pin_prefix[index (k)]; }
    /** The smallest candidate index in tempo span r, or size() when it has none. */
    [[nodiscard]] std::int64_t first_in_span (std::int32_t r) const { return span_first[static_cast<std::size_t> (r)]; }
    /** G: the cost of a gap step, Q16. */
    [[nodiscard]] std::int64_t gap_cost() const noexcept { return gap; }
    /** L: the cost of an octave change soon after another, Q16. */
    [[nodiscard]] std::int64_t isolation_cost() const noexcept { return isolation; }
    /** I_min - 1e-9: the shortest chain step, seconds. */
    [[nodiscard]] double interval_low() const noexcept { return i_lo; }
    /** I_max + 1e-9: the longest chain step, seconds. */
    [[nodiscard]] double interval_high() const noexcept { return i_hi; }

    /** The skip values of the candidates strictly between a and b (a < b), except those in
        the span of a and those in the span of b. */
    [[nodiscard]] std::int64_t skip_cost (std::int64_t a, std::int64_t b) const;

    /** The cost of going from interval h..a to interval a..b (h < a < b): lambda_T times the
        squared log-ratio distance to the nearest class, plus the class cost, in Q16.
        @throws std::range_error when the value is not finite or does not fit 64 bits. */
    [[nodiscard]] IntervalChange tempo_change_cost (std::int64_t h, std::int64_t a, std::int64_t b) const;

    /** Whether a chain step may join k to i (k < i): the interval lies from I_min - 1e-9 to
        I_max + 1e-9, no pin lies strictly between, and inside one tempo span (unless both are
        pins) the interval lies from its pMin to its pMax. */
    [[nodiscard]] bool chain_allowed (std::int64_t k, std::int64_t i) const;

    /** Whether a gap step may join k to i (k < i). */
    [[nodiscard]] bool gap_allowed (std::int64_t k, std::int64_t i) const;

    /** The running-maximum key of candidate j as a gap source: best[j] plus the skip values a
        gap from j forgives in advance. */
    [[nodiscard]] std::int64_t gap_source_score (std::span<const std::int64_t> best, std::int64_t j) const;

    /** The key by which the gap sources of one tempo span compare for a target in that span:
        best[j] plus the skip values up to j that are not j's span's. A gap from j to i then
        scores this minus G and minus the same sum up to i - 1. Requires span_of(j) >= 0. */
    [[nodiscard]] std::int64_t span_gap_source_score (std::span<const std::int64_t> best, std::int64_t j) const;

    /** The tempo cost the search charged at every element of the path, Q16. */
    [[nodiscard]] std::vector<std::int64_t> step_costs (const BeatPath& path) const;

    /** The path's emissions minus its tempo costs, skip costs and gap costs, Q16. */
    [[nodiscard]] std::int64_t path_score (const BeatPath& path) const;

private:
    [[nodiscard]] static std::size_t index (std::int64_t i) noexcept { return static_cast<std::size_t> (i); }
    [[nodiscard]] std::int64_t span_prefix (std::int32_t r, std::int64_t k) const
    {
        return span_skip_prefix[static_cast<std::size_t> (r)][index (k)];
    }

    const DecoderParams* set;
    std::int64_t n = 0;
    std::vector<double> times;
    std::vector<std::int64_t> emissions;
    std::vector<std::uint8_t> pins;
    std::vector<TempoSpan> tempo_spans;
    std::vector<std::int32_t> span_index;
    std::vector<std::int64_t> span_first;
    std::vector<std::int64_t> skip_prefix;
    std::vector<std::vector<std::int64_t>> span_skip_prefix;
    std::vector<std::int64_t> pin_prefix;
    std::vector<std::uint8_t> sparse;
    std::int64_t gap = 0;
    std::int64_t isolation = 0;
    std::array<double, 5> class_costs {};
    double i_lo = 0.0;
    double i_hi = 0.0;
};

} // namespace velmora
