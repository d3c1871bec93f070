#pragma once

// What the beat path search keeps while it runs and what it leaves for a later search of the
// same song: shared by the search and by its resumption from an earlier search.

#include "core/beats/beat_path_search.h"
#include "core/beats/span_gap_sources.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// The chain states of a run of candidates, as one search made them: candidate k of the store
// is candidate k - first of its lists. Read only once its search has ended.
struct ChainStore
{
    std::int64_t first = 0;
    std::vector<std::size_t> groups_from{ 0 }; // one more than the candidates it holds
    std::vector<ChainGroup> groups;
    std::vector<ChainSlot> slots;
};

// Where the chain states of the candidates from `first` to `end` - 1 live: candidate k is
// candidate k - delta of `store`, whose candidate indices read `moved` more here and whose
// reachable scores read `shift` more.
struct ChainPiece
{
    std::int64_t first = 0;
    std::int64_t end = 0;
    std::shared_ptr<const ChainStore> store;
    std::int64_t delta = 0;
    std::int64_t moved = 0;
    std::int64_t shift = 0;
};

// The chain states of one candidate as a search reads them.
struct ChainView
{
    const ChainGroup* begin = nullptr;
    const ChainGroup* end = nullptr;
    const ChainSlot* slots = nullptr;
    std::int64_t moved = 0;
    std::int64_t shift = 0;

    [[nodiscard]] std::size_t size() const noexcept { return static_cast<std::size_t> (end - begin); }
    [[nodiscard]] std::int64_t predecessor (std::size_t g) const noexcept { return begin[g].predecessor + moved; }
    [[nodiscard]] const ChainSlot& slot (std::size_t g, std::size_t c) const noexcept { return slots[begin[g].first_slot + c]; }
    [[nodiscard]] std::int64_t score (std::size_t g, std::size_t c) const noexcept
    {
        const auto score = slot (g, c).score;
        return is_reachable (score) ? score + shift : score;
    }
    [[nodiscard]] std::int64_t previous (std::size_t g, std::size_t c) const noexcept
    {
        const auto previous = slot (g, c).previous;
        return previous < 0 ? previous : previous + moved;
    }
};

// The programme's lists, one entry per candidate, and its chain states: a resumed search
// shares the earlier search's where it takes them, rather than copying them.
struct Programme
{
    std::vector<std::int64_t> start_or_gap; // V
    std::vector<std::int64_t> back;
    std::vector<std::int64_t> best;
    std::vector<std::int64_t> best_pred;
    std::vector<std::int64_t> best_slot;
    std::vector<ChainPiece> pieces; // in candidate order, covering every candidate stepped or taken

    [[nodiscard]] ChainView chains (std::int64_t k) const noexcept;
};

// The chain states of candidate k of the store, read `moved` and `shift` more.
[[nodiscard]] inline ChainView view_of (const ChainStore& store, std::int64_t k, std::int64_t moved, std::int64_t shift) noexcept
{
    const auto local = at (k - store.first);
    return { store.groups.data() + store.groups_from[local], store.groups.data() + store.groups_from[local + 1],
             store.slots.data(), moved, shift };
}

inline ChainView Programme::chains (std::int64_t k) const noexcept
{
    const auto piece = std::upper_bound (pieces.begin(), pieces.end(), k,
                                         [] (std::int64_t x, const ChainPiece& c) { return x < c.first; });
    if (piece == pieces.begin() || k >= std::prev (piece)->end)
        return {};
    const auto& c = *std::prev (piece);
    return view_of (*c.store, k - c.delta, c.moved, c.shift);
}

// The least candidate index a state refers to, or the highest index when none.
inline constexpr std::int64_t no_reference = std::numeric_limits<std::int64_t>::max();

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
    // Per candidate j (and the end), the least candidate index that its states or the pointers
    // before its step refer to, and the least of these from j on: a later search may take the
    // states from j on only where they refer to nothing before the part that agrees.
    std::vector<std::int64_t> lowest_reference;
    std::vector<std::int64_t> least_reference_after;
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
        if (keeping)
        {
            before_step.resize (at (n) + 1);
            lowest_reference.assign (at (n) + 1, no_reference);
            chosen_gap.assign (at (n), std::numeric_limits<std::int64_t>::max());
        }
    }

    BeatPath run();
    std::shared_ptr<const BeatSearchRecord> record();
    [[nodiscard]] const BeatSearchStats& stats() const noexcept { return counts; }

private:
    void step (std::int64_t i);
    std::int64_t take_prefix();
    void align();
    bool converged (std::int64_t i, std::int64_t& shift_score) const;
    bool splice (std::int64_t i, std::int64_t shift_score);
    BeatPath trace() const;
    [[nodiscard]] ChainView chains (std::int64_t k) const noexcept;
    void open_store (std::int64_t from);
    void close_store (std::int64_t end);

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
    std::shared_ptr<ChainStore> own; // the chain states this search makes, from own->first on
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
    std::vector<std::int64_t> lowest_reference;
    BeatSearchStats counts;
};

} // namespace path_search
} // namespace velmora
