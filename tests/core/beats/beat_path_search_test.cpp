/*
 * Checks the beat path search and its graph in two ways. Reference states the path rules as plain
 * loops over the candidates, Walk uses it to enumerate complete paths depth first, and brute_force
 * returns the best one, which must match the search's result in score, indices and steps. Sets too
 * large to enumerate are checked only for consistent scores, legal steps and visited pins. The
 * remaining tests place a few candidates by hand, so that one rule at a time decides the expected
 * path, cost or permission.
 */
#include "beats_test_support.h"

#include "core/beats/beat_graph.h"
#include "core/beats/beat_path_search.h"
#include "core/numbers/reference_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace velmora
{
namespace
{
using beats_test::add_candidate;
using beats_test::builtin_params;
using beats_test::random_set;
using beats_test::RandomSet;

// One whole unit of score. Emissions, skips and step costs are integers on this scale, so path
// scores add up without rounding and ties can be tested with ==.
constexpr std::int64_t q16 = 65536;

//==============================================================================
// An independent reading of the path model: every rule written out directly over the
// candidate lists, with no prefix sums or running maxima.
class Reference
{
public:
    // Keeps references to all three arguments, so they must outlive this object. The 1e-9 widens
    // the interval limits on both sides: times such as 0.1 have no exact binary form, and a
    // difference meant to equal a limit may fall just beyond it.
    Reference (const BeatCandidates& c, const std::vector<TempoSpan>& spans, const DecoderParams& p)
        : c (c), spans (spans), p (p), lo (p.I_min - 1e-9), hi (p.I_max + 1e-9)
    {
    }

    std::int64_t size() const { return static_cast<std::int64_t> (c.size()); }
    double t (std::int64_t i) const { return c.time[at (i)]; }
    bool pin (std::int64_t i) const { return c.kind[at (i)] == candidate_pin; }

    // Both ends of a span are inclusive and the lowest index wins where spans overlap. Returns -1
    // outside all spans, so callers must test for that before they compare two results or index
    // spans.
    int span (std::int64_t i) const
    {
        for (std::size_t r = 0; r < spans.size(); ++r)
            if (spans[r].t0 <= t (i) && t (i) <= spans[r].t1)
                return static_cast<int> (r);
        return -1;
    }

    // Looks strictly between the two ends, so neighbours have no pin between them and a pin at
    // either end does not block the step.
    bool pin_between (std::int64_t k, std::int64_t i) const
    {
        for (auto j = k + 1; j < i; ++j)
            if (pin (j))
                return true;
        return false;
    }

    // True only for a candidate in a user span that has no later candidate at an interval the span
    // accepts. Times never decrease, so the loop can stop at the first candidate beyond pMax. With
    // limits 0.5 to 0.625, a candidate at 1.0 followed by 1.75 is sparse, because 0.75 already
    // ends the loop; a follower at 1.5 makes it not sparse.
    bool sparse (std::int64_t i) const
    {
        const int r = span (i);
        if (r < 0 || ! spans[at (r)].user)
            return false;
        for (auto j = i + 1; j < size() && t (j) - t (i) <= std::min (spans[at (r)].pMax, hi); ++j)
            if (t (j) - t (i) >= spans[at (r)].pMin && t (j) - t (i) >= lo)
                return false;
        return true;
    }

    // Sums the skip costs of the candidates strictly between a and b.
    std::int64_t skip (std::int64_t a, std::int64_t b) const
    {
        std::int64_t sum = 0;
        for (auto j = a + 1; j < b; ++j)
        {
            // A passed candidate costs nothing if it shares a span with either end. The >= 0 tests
            // matter: without them, an end outside all spans (-1) would forgive the other
            // candidates that are outside too.
            const bool forgiven = (span (a) >= 0 && span (j) == span (a)) || (span (b) >= 0 && span (j) == span (b));
            if (! forgiven)
                sum += c.skip[at (j)];
        }
        return sum;
    }

    // Compares the interval a to b with the one before it, h to a, as the logarithm of their
    // ratio. Both intervals must be positive; extend ensures this by calling it only when both
    // steps are chains, which are at least lo long.
    IntervalChange tempo (std::int64_t h, std::int64_t a, std::int64_t b) const
    {
        const double rho = std::log ((t (b) - t (a)) / (t (a) - t (h)));
        const double l15 = 0.4054651081081644;
        const double l2 = 0.6931471805599453;
        // Squared distances to the ratios 1, 3/2, 2/3, 2 and 1/2, the last four with a fixed
        // surcharge; l15 and l2 are ln 1.5 and ln 2. Intervals 0.5 then 0.75 give rho = ln 1.5, so
        // entry 1 is about c_add alone. The position in this array is the change class, so the
        // order must stay.
        const std::array<double, 5> q { rho * rho,
                                        (rho - l15) * (rho - l15) + p.c_add,
                                        (rho + l15) * (rho + l15) + p.c_add,
                                        (rho - l2) * (rho - l2) + p.c_oct,
                                        (rho + l2) * (rho + l2) + p.c_oct };
        int best = 0;
        // The strict comparison leaves the lower class in place when two costs are equal.
        for (int k = 1; k < 5; ++k)
            if (q[at (k)] < q[at (best)])
                best = k;
        return { round_q16 (q[at (best)] * p.lambda_T), best };
    }

    // Tells whether a span's interval limits govern this step. They do when both ends belong to
    // the same span, unless both are pins, which may stand at any distance from each other.
    bool same_span_rule (std::int64_t k, std::int64_t i) const
    {
        return span (k) >= 0 && span (k) == span (i) && ! (pin (k) && pin (i));
    }

    // A chain step is one beat interval: within lo and hi, with no pin passed over and, under the
    // span rule, within pMin and pMax. The span limits are compared without the 1e-9 tolerance.
    bool chain_ok (std::int64_t k, std::int64_t i) const
    {
        const double d = t (i) - t (k);
        if (d < lo || d > hi || pin_between (k, i))
            return false;
        if (same_span_rule (k, i))
            return d >= spans[at (span (k))].pMin && d <= spans[at (span (k))].pMax;
        return true;
    }

    // A gap has no upper length. Under the span rule it must be longer than any chain the span
    // allows, and in a user span it may leave only a sparse candidate. Two neighbouring pins can
    // always be joined by a gap, however close they are, so a set with pins always has a path
    // through all of them.
    bool gap_ok (std::int64_t k, std::int64_t i) const
    {
        const double d = t (i) - t (k);
        if ((d < lo && ! (pin (k) && pin (i))) || pin_between (k, i))
            return false;
        if (same_span_rule (k, i))
        {
            const auto& s = spans[at (span (k))];
            return d > std::min (s.pMax, hi) && (! s.user || sparse (k));
        }
        return true;
    }

    static std::size_t at (std::int64_t i) { return static_cast<std::size_t> (i); }

    const BeatCandidates& c;
    const std::vector<TempoSpan>& spans;
    const DecoderParams& p;
    double lo;
    double hi;
};

// One complete path with its score and the keys by which the search breaks ties: walking back
// from the end, each element's state (entered by a start or gap, or by a chain from a
// predecessor in a slot), then how that state was entered.
struct Candidate
{
    BeatPath path;
    std::vector<std::int64_t> keys; // six per element, in path order
};

// State of the depth-first enumeration: the costs it charges and the best complete path so far.
// The member chosen means nothing until have is true.
struct Walk
{
    const Reference& ref;
    std::int64_t a_cap;
    std::int64_t gap;
    std::int64_t isolation;
    bool have = false;
    Candidate chosen;

    // Orders two paths that have the same score and the same last candidate. Within an element the
    // six numbers count from the first to the last, so how its state was entered matters before
    // the slot it came from.
    static bool backward_less (const std::vector<std::int64_t>& a, const std::vector<std::int64_t>& b)
    {
        // Compare element by element from the end.
        const std::size_t na = a.size() / 6;
        const std::size_t nb = b.size() / 6;
        for (std::size_t e = 0; e < std::min (na, nb); ++e)
            for (std::size_t f = 0; f < 6; ++f)
            {
                const auto x = a[(na - 1 - e) * 6 + f];
                const auto y = b[(nb - 1 - e) * 6 + f];
                if (x != y)
                    return x < y;
            }
        return na < nb;
    }

    // Keeps the better of two complete paths: the higher score, then the earlier last candidate,
    // then the smaller keys read from the end. The order of these tests must match the search, or
    // paths of equal score would be reported as differences.
    void consider (const Candidate& c)
    {
        if (! have)
        {
            chosen = c;
            have = true;
            return;
        }
        const auto& a = c.path;
        const auto& b = chosen.path;
        if (a.score != b.score)
        {
            if (a.score > b.score)
                chosen = c;
            return;
        }
        if (a.indices.back() != b.indices.back())
        {
            if (a.indices.back() < b.indices.back())
                chosen = c;
            return;
        }
        if (backward_less (c.keys, chosen.keys))
            chosen = c;
    }

    // slot 0 means the last element was entered by a start or a gap.
    void extend (Candidate& c, std::int64_t slot)
    {
        // The path may end here only if no pin lies after its last candidate, since every pin must
        // be on the path. It is extended further in either case.
        const auto last = c.path.indices.back();
        bool pin_after = false;
        for (auto j = last + 1; j < ref.size(); ++j)
            pin_after = pin_after || ref.pin (j);
        if (! pin_after)
            consider (c);

        // Chain and gap are tried separately, because outside a span the same pair can allow both,
        // and each gives a path of its own.
        for (auto i = last + 1; i < ref.size(); ++i)
        {
            if (ref.chain_ok (last, i))
            {
                std::int64_t score = ref.c.emission[Reference::at (i)] - ref.skip (last, i);
                std::int64_t next = a_cap;
                std::array<std::int64_t, 6> key { 1, last, 0, 0, 0, 0 };
                // A positive slot means the last element was itself entered by a chain, so there
                // are two intervals to compare. After a start or a gap there is no earlier
                // interval: the chain pays no tempo cost and goes to slot a_cap.
                if (slot > 0)
                {
                    const auto h = c.path.indices[c.path.indices.size() - 2];
                    const auto change = ref.tempo (h, last, i);
                    score -= change.cost;
                    // Classes 3 and 4 are the octave changes. They put the path back in slot 1,
                    // and the other chain steps move it up by one until a_cap. With a_cap 4, an
                    // octave change from slot 3 pays the isolation cost, while one from slot 4
                    // does not.
                    if (change.change_class >= 3)
                    {
                        if (slot < a_cap)
                            score -= isolation;
                        next = 1;
                    }
                    else
                        next = std::min (slot + 1, a_cap);
                    key[3] = 1;
                    key[4] = h;
                    key[5] = slot;
                }
                key[2] = next;
                // One Candidate is shared by the whole recursion, so each push must be undone by a
                // pop with the same score before the next step is tried.
                push (c, i, step_chain, score, key);
                extend (c, next);
                pop (c, score);
            }
            if (ref.gap_ok (last, i))
            {
                const std::int64_t score = ref.c.emission[Reference::at (i)] - ref.skip (last, i) - gap;
                // A start has all zeros as its key, a gap has a 1 in fourth place and a chain a 1
                // in first place. On equal scores a start is therefore preferred to a gap, and a
                // gap to a chain.
                push (c, i, step_gap, score, { 0, 0, 0, 1, last, 0 });
                extend (c, 0);
                pop (c, score);
            }
        }
    }

    static void push (Candidate& c, std::int64_t i, std::int32_t step, std::int64_t score, const std::array<std::int64_t, 6>& key)
    {
        c.path.indices.push_back (i);
        c.path.steps.push_back (step);
        c.path.score += score;
        c.keys.insert (c.keys.end(), key.begin(), key.end());
    }

    // Undoes the latest push. The caller passes the score again because the path stores only the
    // running total.
    static void pop (Candidate& c, std::int64_t score)
    {
        c.path.indices.pop_back();
        c.path.steps.pop_back();
        c.path.score -= score;
        c.keys.resize (c.keys.size() - 6);
    }
};

// Tries each candidate as a start and returns the best path, in the form the search returns it.
// The gap and isolation costs are read from the graph; the other costs are worked out by
// Reference.
BeatPath brute_force (const Reference& ref, const BeatGraph& graph)
{
    Walk walk { ref, ref.p.A_cap, graph.gap_cost(), graph.isolation_cost(), false, {} };
    bool pin_before = false;
    for (std::int64_t i = 0; i < ref.size(); ++i)
    {
        // A start after the first pin would leave that pin out, so the first pin is the last
        // possible start.
        if (pin_before)
            break;
        Candidate c;
        Walk::push (c, i, step_first, ref.c.emission[Reference::at (i)], { 0, 0, 0, 0, 0, 0 });
        walk.extend (c, 0);
        pin_before = ref.pin (i);
    }

    bool any_pin = false;
    for (std::int64_t i = 0; i < ref.size(); ++i)
        any_pin = any_pin || ref.pin (i);
    // Without pins, a path must score above 0 to be better than no beats. With a pin, the best
    // path stands even if its score is 0 or negative.
    if (! walk.have || (! any_pin && walk.chosen.path.score <= 0))
    {
        BeatPath empty;
        empty.score = any_pin ? unreachable_score : 0;
        return empty;
    }
    return walk.chosen.path;
}

//==============================================================================
DecoderParams search_params (std::int64_t a_cap)
{
    // A copy, because builtin_params returns one constant set that all tests share.
    auto params = builtin_params();
    // Cheaper tempo changes than the built-in sets', and an isolation cost (they charge none),
    // so the searches here often change tempo and meet every slot rule.
    params.lambda_T = 4.0;
    params.lambda_isoA = 0.5;
    params.c_gap = 1.0;
    params.A_cap = a_cap;
    return params;
}

// Turns score, indices and steps into text, so that one comparison covers all three and a failure
// prints both paths in full.
std::string describe (const BeatPath& p)
{
    std::string text = "score " + std::to_string (p.score) + ":";
    for (std::size_t i = 0; i < p.indices.size(); ++i)
        text += " " + std::to_string (p.indices[i]) + "/" + std::to_string (p.steps[i]);
    return text;
}

// Prints a whole random problem, so a failed trial can be rebuilt by hand. The seed alone may not
// be enough, since standard libraries may draw different values from the same generator.
std::string describe (const RandomSet& s)
{
    std::string text;
    for (std::size_t i = 0; i < s.candidates.size(); ++i)
        text += " [" + std::to_string (s.candidates.time[i]) + " k" + std::to_string (s.candidates.kind[i]) + " e"
                + std::to_string (s.candidates.emission[i]) + " s" + std::to_string (s.candidates.skip[i]) + "]";
    for (const auto& span : s.spans)
        text += " span(" + std::to_string (span.t0) + ".." + std::to_string (span.t1) + ", " + std::to_string (span.pMin)
                + ".." + std::to_string (span.pMax) + (span.user ? ", user)" : ")");
    return text;
}

// At most ten candidates keep the enumeration short: with two kinds of step between neighbours on
// the path there are no more than (3^10 - 1) / 2 = 29524 paths. A_cap runs through 2, 3 and 4.
TEST (BeatPathSearch, MatchesEveryPathEnumerated)
{
    std::mt19937 rng (20240611);
    for (int trial = 0; trial < 1500; ++trial)
    {
        const auto params = search_params (2 + trial % 3);
        const auto set = random_set (rng, 10);
        const BeatGraph graph (set.candidates, set.spans, params);
        const Reference ref (set.candidates, set.spans, params);

        const auto expected = brute_force (ref, graph);
        const auto found = search_beat_path (graph);
        ASSERT_EQ (describe (found), describe (expected)) << "trial " << trial << ":" << describe (set);
    }
}

// Up to 150 candidates are far too many to enumerate, so this does not show that the path is the
// best one. It checks that the graph gives the path the same score, that Reference allows each
// step as the kind it is marked, and that no pin is left out.
TEST (BeatPathSearch, ThePathScoresWhatTheSearchSays)
{
    std::mt19937 rng (77);
    for (int trial = 0; trial < 200; ++trial)
    {
        const auto params = search_params (2 + trial % 3);
        const auto set = random_set (rng, 150);
        const BeatGraph graph (set.candidates, set.spans, params);
        const auto path = search_beat_path (graph);
        if (path.indices.empty())
            continue;
        EXPECT_EQ (graph.path_score (path), path.score) << "trial " << trial;

        const Reference ref (set.candidates, set.spans, params);
        for (std::size_t e = 1; e < path.indices.size(); ++e)
        {
            const auto k = path.indices[e - 1];
            const auto i = path.indices[e];
            EXPECT_TRUE (path.steps[e] == step_chain ? ref.chain_ok (k, i) : ref.gap_ok (k, i)) << "trial " << trial;
        }
        for (std::int64_t i = 0; i < ref.size(); ++i)
        {
            if (ref.pin (i))
            {
                EXPECT_TRUE (std::find (path.indices.begin(), path.indices.end(), i) != path.indices.end()) << "trial " << trial;
            }
        }
    }
}

//==============================================================================
BeatPath run (const BeatCandidates& c, const DecoderParams& params, std::vector<TempoSpan> spans = {})
{
    return search_beat_path (BeatGraph (c, std::move (spans), params));
}

TEST (BeatPathSearch, EdgeCases)
{
    const auto params = search_params (4);
    // The cases below depend on this value: 0.1 s must be too short for a chain and 0.2 s long
    // enough.
    ASSERT_EQ (params.I_min, 0.15);

    {
        const auto path = run ({}, params);
        EXPECT_TRUE (path.indices.empty()) << "no candidates";
        EXPECT_EQ (path.score, 0) << "no candidates";
    }
    {
        BeatCandidates c;
        add_candidate (c, 0.0, candidate_peak, -5);
        add_candidate (c, 0.5, candidate_peak, 0);
        const auto path = run (c, params);
        EXPECT_TRUE (path.indices.empty()) << "nothing scores above 0";
        EXPECT_EQ (path.score, 0) << "nothing scores above 0";
    }
    {
        // A pin with only costly candidates around must still be passed.
        BeatCandidates c;
        // Adding either neighbour would cost a whole unit, so the pin alone is best, and its score
        // of 0 is accepted because a pin must be visited.
        add_candidate (c, 0.0, candidate_peak, -q16);
        add_candidate (c, 0.5, candidate_pin, 0);
        add_candidate (c, 1.0, candidate_peak, -q16);
        const auto path = run (c, params);
        EXPECT_EQ (path.indices, (std::vector<std::int64_t> { 1 })) << "one pin";
        EXPECT_EQ (path.score, 0) << "one pin";
    }
    {
        BeatCandidates c;
        // At 0.1 s a chain is too short, but two pins may still be joined by a gap. Both emissions
        // are 0, so the score is just the gap cost.
        add_candidate (c, 1.0, candidate_pin, 0);
        add_candidate (c, 1.1, candidate_pin, 0);
        const auto path = run (c, params);
        EXPECT_EQ (path.indices, (std::vector<std::int64_t> { 0, 1 })) << "close pins";
        EXPECT_EQ (path.steps, (std::vector<std::int32_t> { step_first, step_gap })) << "close pins";
        EXPECT_EQ (path.score, -params.c_gap_q16()) << "close pins";
    }
    {
        // Two ends of equal score: the earlier one ends the path.
        BeatCandidates c;
        // Each candidate alone scores 1 unit, and so do both joined by a gap: 1 + 1 - 1 = 1. Of
        // the three, only the first alone ends at candidate 0.
        add_candidate (c, 0.0, candidate_peak, q16);
        add_candidate (c, 5.0, candidate_peak, q16);
        const auto path = run (c, params);
        EXPECT_EQ (path.indices, (std::vector<std::int64_t> { 0 })) << "equal ends";
    }
    {
        // A far gap that only equals the start value leaves the later candidate a start.
        BeatCandidates c;
        // With g as the gap cost, the second candidate alone scores 2g and the joined path g + 2g
        // - g = 2g.
        add_candidate (c, 0.0, candidate_peak, params.c_gap_q16());
        add_candidate (c, 5.0, candidate_peak, 2 * params.c_gap_q16());
        const auto path = run (c, params);
        EXPECT_EQ (path.indices, (std::vector<std::int64_t> { 1 })) << "gap equals start";
        EXPECT_EQ (path.score, 2 * params.c_gap_q16()) << "gap equals start";

        c.emission[0] += 1;
        const auto joined = run (c, params);
        EXPECT_EQ (joined.indices, (std::vector<std::int64_t> { 0, 1 })) << "gap above start";
        EXPECT_EQ (joined.steps, (std::vector<std::int32_t> { step_first, step_gap })) << "gap above start";
        EXPECT_EQ (joined.score, 2 * params.c_gap_q16() + 1) << "gap above start";
    }
    {
        // A chain step never passes over a pin; the path must go through it.
        BeatCandidates c;
        // The step from 0.0 to 0.5 is ruled out only by the pin. Through it the intervals are 0.2
        // and 0.3 s, both long enough for a chain.
        add_candidate (c, 0.0, candidate_peak, q16);
        add_candidate (c, 0.2, candidate_pin, 0);
        add_candidate (c, 0.5, candidate_peak, q16);
        const auto path = run (c, params);
        EXPECT_EQ (path.indices, (std::vector<std::int64_t> { 0, 1, 2 })) << "pin in the middle";
    }
}

//==============================================================================
TEST (BeatGraph, ClassifiesIntervalChanges)
{
    const auto params = search_params (4);
    // The first beat is at 0.0, and second and third are the times of the other two. For ratio 2/3
    // they are 0.75 and 1.25, so the intervals are 0.75 and 0.5. Each ratio is met exactly, which
    // leaves only the fixed surcharge q.
    struct Case { const char* name; double second; double third; std::int32_t change_class; double q; };
    const Case cases[] = {
        { "same interval", 0.5, 1.0, 0, 0.0 },
        { "ratio 3/2", 0.5, 1.25, 1, params.c_add },
        { "ratio 2/3", 0.75, 1.25, 2, params.c_add },
        { "ratio 2", 0.5, 1.5, 3, params.c_oct },
        { "ratio 1/2", 1.0, 1.5, 4, params.c_oct },
    };
    for (const auto& c : cases)
    {
        BeatCandidates cand;
        add_candidate (cand, 0.0, candidate_peak, 0);
        add_candidate (cand, c.second, candidate_peak, 0);
        add_candidate (cand, c.third, candidate_peak, 0);
        const BeatGraph graph (cand, {}, params);
        const auto change = graph.tempo_change_cost (0, 1, 2);
        EXPECT_EQ (change.change_class, c.change_class) << c.name;
        EXPECT_EQ (change.cost, round_q16 (c.q * params.lambda_T)) << c.name;
    }
}

TEST (BeatGraph, ChargesOctaveChangesSoonAfterAnotherTheIsolationCost)
{
    // Intervals 0.5, 1.0, 0.5, 0.5, ...: each octave change comes fewer than A_cap steady steps
    // after the last, except the first (a chain that follows a start counts as fully steady).
    const auto params = search_params (4);
    BeatCandidates cand;
    for (const double t : { 0.0, 0.5, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0 })
        add_candidate (cand, t, candidate_peak, q16);
    const BeatGraph graph (cand, {}, params);
    BeatPath path;
    for (std::int64_t i = 0; i < 9; ++i)
    {
        path.indices.push_back (i);
        path.steps.push_back (i == 0 ? step_first : step_chain);
    }
    const auto octave = round_q16 (params.c_oct * params.lambda_T);
    const auto l = params.lambda_isoA_q16();
    // The slots reached at beats 1 to 8 are 4, 1, 1, 2, 3, 4, 4, 1. Beat 3 changes octave from
    // slot 1 and pays l; beat 8 does so from slot 4 and does not.
    EXPECT_EQ (graph.step_costs (path),
               (std::vector<std::int64_t> { 0, 0, octave, octave + l, 0, 0, 0, 0, octave }));

    // Beat 4 had no tempo cost to lose, and beat 5 now follows a gap and starts again at slot 4.
    // The costs stay the same, and the gap cost itself does not appear in them.
    path.steps[4] = step_gap;
    EXPECT_EQ (graph.step_costs (path), (std::vector<std::int64_t> { 0, 0, octave, octave + l, 0, 0, 0, 0, octave }));
    // Beat 3 is now reached by a gap, so there is no interval change to charge there and both its
    // costs disappear.
    path.steps[3] = step_gap;
    EXPECT_EQ (graph.step_costs (path), (std::vector<std::int64_t> { 0, 0, octave, 0, 0, 0, 0, 0, octave }));
}

TEST (BeatGraph, SkipCostsForgiveTheEndsSpans)
{
    const auto params = search_params (4);
    BeatCandidates cand;
    const double times[] = { 0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0 };
    // Candidate i has skip cost 16^i, so each hexadecimal digit of a sum shows whether that
    // candidate was counted.
    for (std::size_t i = 0; i < std::size (times); ++i)
        add_candidate (cand, times[i], candidate_peak, 0, static_cast<std::int64_t> (1) << (4 * i));
    const std::vector<TempoSpan> spans { { 0.5, 2.5, 0.5, 0.6, false }, { 3.5, 5.5, 0.5, 0.6, false } };
    const BeatGraph graph (cand, spans, params);

    EXPECT_EQ (graph.span_of (0), -1);
    EXPECT_EQ (graph.span_of (1), 0);
    EXPECT_EQ (graph.span_of (5), 1);
    struct Case { const char* name; std::int64_t a; std::int64_t b; std::int64_t cost; };
    // The first span holds candidates 1 and 2, the second 4 and 5. From 1 to 6 the path passes 2,
    // 3, 4 and 5; candidate 2 is forgiven, which leaves 0x111000. The shift by 4 stands for
    // candidate 0, which is never passed over.
    const Case cases[] = {
        { "no spans at either end", 0, 6, 0x00011111 << 4 },
        { "neighbours skip nothing", 2, 3, 0 },
        { "the start's span is forgiven", 1, 6, 0x00011100 << 4 },
        { "the end's span is forgiven", 0, 5, 0x00000111 << 4 },
        { "both spans are forgiven", 1, 5, 0x00000100 << 4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (graph.skip_cost (c.a, c.b), c.cost) << c.name;
}

TEST (BeatGraph, ACandidateInTwoSpansBelongsToTheFirst)
{
    BeatCandidates cand;
    add_candidate (cand, 1.0, candidate_peak, 0);
    add_candidate (cand, 3.0, candidate_peak, 0);
    add_candidate (cand, 5.0, candidate_peak, 0);
    const BeatGraph graph (cand, { { 0.0, 2.0, 0.5, 0.6, false }, { 0.0, 4.0, 0.5, 0.6, false } }, search_params (4));
    EXPECT_EQ (graph.span_of (0), 0);
    EXPECT_EQ (graph.span_of (1), 1);
    EXPECT_EQ (graph.span_of (2), -1);
    // Candidate 0 also lies within the second span's times, but it belongs to the first span, so
    // the second begins at candidate 1.
    EXPECT_EQ (graph.first_in_span (1), 1);
}

TEST (BeatGraph, GapsInsideATempoSpan)
{
    const auto params = search_params (4);
    // Each case asks about a gap from k to i, and whether k is sparse, beside a single span from 0
    // to 10 s with limits 0.5 and 0.625. Times from 20.0 on are outside it. The times used inside
    // the span are exact in binary, so a case at a limit really meets it.
    struct Case
    {
        const char* name;
        std::vector<double> times;
        std::vector<std::int32_t> kinds;
        bool user;
        std::int64_t k;
        std::int64_t i;
        bool allowed;
        bool sparse;
    };
    const Case cases[] = {
        { "outside any span", { 20.0, 21.0 }, { 0, 0 }, false, 0, 1, true, false },
        { "shorter than I_min", { 20.0, 20.1 }, { 0, 0 }, false, 0, 1, false, false },
        { "two pins closer than I_min", { 20.0, 20.1 }, { 3, 3 }, false, 0, 1, true, false },
        { "a pin in between", { 20.0, 20.5, 21.0 }, { 0, 3, 0 }, false, 0, 2, false, false },
        { "in a span, no longer than pMax", { 1.0, 1.625 }, { 0, 0 }, false, 0, 1, false, false },
        { "in a span, longer than pMax", { 1.0, 1.75 }, { 0, 0 }, false, 0, 1, true, false },
        { "in a user span from a candidate with a follower at pMin", { 1.0, 1.5, 2.5 }, { 0, 0, 0 }, true, 0, 2, false, false },
        { "in a user span from a sparse candidate", { 1.0, 1.75, 2.5 }, { 0, 0, 0 }, true, 0, 1, true, true },
        { "in a user span from a candidate with a follower at pMax", { 1.0, 1.625, 2.5 }, { 0, 0, 0 }, true, 0, 2, false, false },
        { "in a user span from a candidate whose follower is too close", { 1.0, 1.25, 2.5 }, { 0, 0, 0 }, true, 0, 2, true, true },
        { "pins in a span are exempt", { 1.0, 1.25 }, { 3, 3 }, true, 0, 1, true, true },
    };
    for (const auto& c : cases)
    {
        BeatCandidates cand;
        for (std::size_t j = 0; j < c.times.size(); ++j)
            add_candidate (cand, c.times[j], c.kinds[j], 0);
        const BeatGraph graph (cand, { { 0.0, 10.0, 0.5, 0.625, c.user } }, params);
        EXPECT_EQ (graph.gap_allowed (c.k, c.i), c.allowed) << c.name;
        EXPECT_EQ (graph.is_sparse (c.k), c.sparse) << c.name;
    }
}

TEST (BeatGraph, ChainStepsInsideATempoSpanKeepItsIntervals)
{
    const auto params = search_params (4);
    // The first candidate is at 1.0 and both have the same kind. Both limits are inclusive: 0.5
    // and 0.625 pass, 0.4375 and 0.75 do not. Two pins 0.75 apart pass because the span's limits
    // do not apply to them.
    struct Case { const char* name; double second; std::int32_t kind; bool allowed; };
    const Case cases[] = {
        { "at pMin", 1.5, candidate_peak, true },
        { "at pMax", 1.625, candidate_peak, true },
        { "below pMin", 1.4375, candidate_peak, false },
        { "above pMax", 1.75, candidate_peak, false },
        { "pins are exempt", 1.75, candidate_pin, true },
    };
    for (const auto& c : cases)
    {
        BeatCandidates cand;
        add_candidate (cand, 1.0, c.kind, 0);
        add_candidate (cand, c.second, c.kind, 0);
        const BeatGraph graph (cand, { { 0.0, 10.0, 0.5, 0.625, true } }, params);
        EXPECT_EQ (graph.chain_allowed (0, 1), c.allowed) << c.name;
    }
}

} // namespace
} // namespace velmora
