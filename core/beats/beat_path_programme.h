#pragma once

// What the beat path search keeps while it runs and what it leaves for a later search of the
// same song: shared by the search and by its resumption from an earlier search.

#include "core/beats/beat_path_search.h"
#include "core/beats/span_gap_sources.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace velmora
{
namespace path_search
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

[[nodiscard]] inline std::size_t at (std::int64_t i) noexcept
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
} // namespace path_search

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

    path_search::Programme programme;
    std::vector<path_search::Pointers> before_step; // the pointers as candidate i's step began
    // Per candidate whose step could start afresh, the gap value it chose over a fresh start
    // (the lowest score when it started afresh); the highest score for the others.
    std::vector<std::int64_t> chosen_gap;
    // Per candidate j, the least over j' >= j (whose step could start afresh) of the gap value
    // the step chose over a fresh start; the lowest score when it started afresh, the highest
    // past the end. A shifted programme keeps its choices while this stays above -shift.
    std::vector<std::int64_t> least_gap_after;
};

namespace path_search
{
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

} // namespace path_search
} // namespace velmora
