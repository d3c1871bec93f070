#include "beats_test_support.h"

#include "core/beats/beat_graph.h"
#include "core/beats/span_gap_sources.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace velmora
{
namespace
{
using beats_test::builtin_params;
using beats_test::random_set;

constexpr std::int64_t q16 = 65536;

// The search's earlier reading: every earlier candidate of i's span tried in turn, the first
// of the best kept.
SpanGapChoice every_earlier_candidate (const BeatGraph& graph, const std::vector<std::int64_t>& best, std::int64_t i)
{
    SpanGapChoice choice;
    for (std::int64_t k = graph.first_in_span (graph.span_of (i)); k < i; ++k)
    {
        const auto at = static_cast<std::size_t> (k);
        if (! is_reachable (best[at]) || ! graph.gap_allowed (k, i))
            continue;
        const std::int64_t w = best[at] - graph.gap_cost() - graph.skip_cost (k, i);
        if (choice.source < 0 || w > choice.value)
            choice = { w, k };
    }
    return choice;
}

// Scores from a handful of values, some unreachable, so that equal keys are common.
std::vector<std::int64_t> random_best (std::mt19937& rng, std::size_t n)
{
    std::uniform_int_distribution<int> pick (-1, 4);
    std::vector<std::int64_t> best (n);
    for (auto& b : best)
    {
        const int p = pick (rng);
        b = p < 0 ? unreachable_score : p * (q16 / 4);
    }
    return best;
}

TEST (SpanGapSources, ChoosesWhatTryingEveryEarlierCandidateChooses)
{
    std::mt19937 rng (6302);
    for (int trial = 0; trial < 1500; ++trial)
    {
        auto params = builtin_params();
        params.c_gap = 1.0;
        const auto set = random_set (rng, trial % 2 == 0 ? 40 : 300, trial % 4);
        const BeatGraph graph (set.candidates, set.spans, params);
        const auto best = random_best (rng, set.candidates.size());

        SpanGapSources sources (graph);
        for (std::int64_t i = 0; i < graph.size(); ++i)
        {
            if (graph.span_of (i) < 0)
                continue;
            const auto expected = every_earlier_candidate (graph, best, i);
            const auto found = sources.best_into (best, i);
            ASSERT_EQ (found.source, expected.source) << "trial " << trial << ", candidate " << i;
            if (expected.source >= 0)
            {
                ASSERT_EQ (found.value, expected.value) << "trial " << trial << ", candidate " << i;
            }
        }
    }
}

TEST (SpanGapSources, AnEqualKeyKeepsTheEarlierSource)
{
    // Three candidates of equal score far enough apart for gaps; the second one's later twin
    // scores the same, and the earliest one must win until a pin cuts it off.
    BeatCandidates c;
    for (const double t : { 1.0, 3.0, 5.0, 7.0 })
        beats_test::add_candidate (c, t, candidate_peak, 0);
    beats_test::add_candidate (c, 8.0, candidate_pin, 0);
    beats_test::add_candidate (c, 10.0, candidate_peak, 0);
    const BeatGraph graph (c, { { 0.0, 20.0, 0.5, 0.6, false } }, builtin_params());
    const std::vector<std::int64_t> best { q16, q16, q16, 0, 0, 0 };

    SpanGapSources sources (graph);
    EXPECT_EQ (sources.best_into (best, 0).source, -1);
    EXPECT_EQ (sources.best_into (best, 1).source, 0);
    EXPECT_EQ (sources.best_into (best, 3).source, 0);
    EXPECT_EQ (sources.best_into (best, 4).source, 0);
    EXPECT_EQ (sources.best_into (best, 5).source, 4) << "no gap passes over the pin";
}

} // namespace
} // namespace velmora
