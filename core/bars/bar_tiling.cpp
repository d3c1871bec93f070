/*
 * Finds the best-scoring division of a segment into bars by dynamic programming over start beat
 * and meter entry. Start beats are visited in ascending order, so a whole bar that ends at beat f
 * already has its score when f is reached. Whole bars live in one table and can be followed by
 * further bars; bars cut by the segment's end live in another and can only close a tiling. A
 * stored score carries a back pointer, and once the best end is chosen the pointers are walked
 * backwards and the bars reversed.
 */
#include "core/bars/bar_tiling.h"

#include "core/bars/bar_lattice.h"

#include <algorithm>
#include <stdexcept>

namespace velmora
{

namespace
{
    constexpr std::int64_t impossible = -(std::int64_t (1) << 60);

    // The threshold lies halfway to the sentinel, so an impossible score shifted by ordinary
    // amounts still reads as impossible. Real totals must therefore stay above -2^59.
    bool possible (std::int64_t score) { return score > -(std::int64_t (1) << 59); }

    /** Where an entry's best score came from. */
    struct BackPointer
    {
        bool from_start = false;  // the bar follows the pickup
        std::int32_t entry = 0;   // meter entry of the previous bar
        std::int32_t state = 0;   // state of the previous bar, 1 or 2
    };

    /** A candidate score with its back pointer. */
    struct Candidate
    {
        std::int64_t score = impossible;
        BackPointer back;

        [[nodiscard]] bool is_possible() const { return possible (score); }

        /** Takes `other` only when it is strictly better, so the first of equals stays. */
        void take_if_better (const Candidate& other)
        {
            if (other.is_possible() && (! is_possible() || other.score > score))
                *this = other;
        }
    };

    /** The dynamic programme's tables, flat, for n beats and M meter entries. */
    class Tables
    {
    public:
        Tables (std::int64_t n, std::size_t m)
            : entries (m),
              full (static_cast<std::size_t> (n) * m * 2),
              final_bar (static_cast<std::size_t> (n) * m)
        {
        }

        // State 1 is a bar that opens a run, after the pickup or a meter change; state 2 is a bar
        // whose predecessor had the same meter. The index interleaves both states: with 3 entries,
        // f = 2, c = 1, s = 2 gives (2 * 3 + 1) * 2 + 1 = 15.
        Candidate& full_at (std::int64_t f, std::size_t c, std::int32_t s)
        {
            return full[(static_cast<std::size_t> (f) * entries + c) * 2 + static_cast<std::size_t> (s - 1)];
        }
        Candidate& final_at (std::int64_t f, std::size_t c) { return final_bar[static_cast<std::size_t> (f) * entries + c]; }

    private:
        std::size_t entries;
        std::vector<Candidate> full;
        std::vector<Candidate> final_bar;
    };
} // namespace

BarTiling search_bars (const BarLattice& lattice)
{
    const std::int64_t n = lattice.size;
    if (n == 0)
        return {};

    const auto& meters = lattice.meters;
    const std::size_t entries = meters.size();
    Tables tables (n, entries);

    for (std::int64_t f = 0; f < n; ++f)
    {
        for (std::size_t c = 0; c < entries; ++c)
        {
            const std::int32_t e = meters[c];
            if (! lattice.allows (f, e))
                continue;
            // A bar ending exactly at n is still whole. With n = 10 and e = 4, f = 6 is whole,
            // while f = 7 is cut and holds g = 3 beats.
            const bool is_final = f + e > n;
            const std::int64_t g = is_final ? n - f : e;

            Candidate start;
            // The pickup must be shorter than the first bar; f = 0 gives an empty pickup.
            if (f < e)
                start = { lattice.up_prefix[static_cast<std::size_t> (f)], { true, 0, 0 } };

            Candidate same;
            if (f >= e)
            {
                for (std::int32_t s = 1; s <= 2; ++s)
                    same.take_if_better ({ tables.full_at (f - e, c, s).score, { false, static_cast<std::int32_t> (c), s } });
                // The repeat score does not depend on the previous state, so it can be added after
                // the better state is picked.
                if (same.is_possible())
                    same.score += lattice.repeat_score (f, e, g);
            }

            Candidate change;
            for (std::size_t k = 0; k < entries; ++k)
            {
                const std::int32_t mk = meters[k];
                if (mk == e || f < mk)
                    continue;
                for (std::int32_t s = 1; s <= 2; ++s)
                {
                    const auto& before = tables.full_at (f - mk, k, s);
                    if (! before.is_possible())
                        continue;
                    // The penalty depends on the previous state, so it has to come off before
                    // comparing: 500 less 200 loses to 450 less 50.
                    const std::int64_t u = before.score - lattice.switch_penalty (f, e, s);
                    if (! change.is_possible() || u > change.score)
                        change = { u, { false, static_cast<std::int32_t> (k), s } };
                }
            }

            const std::int64_t t = lattice.bar_score (f, e, g);
            if (is_final)
            {
                Candidate pick = start;
                pick.take_if_better (same);
                pick.take_if_better (change);
                if (pick.is_possible())
                    tables.final_at (f, c) = { t + pick.score, pick.back };
            }
            else
            {
                // Both ways of opening a run compete for state 1, but the repeated bar is kept
                // apart in state 2. Merging them would lose the state that a later switch penalty
                // needs.
                Candidate first = start;
                first.take_if_better (change);
                if (first.is_possible())
                    tables.full_at (f, c, 1) = { t + first.score, first.back };
                if (same.is_possible())
                    tables.full_at (f, c, 2) = { t + same.score, same.back };
            }
        }
    }

    // The end of the tiling: whole bars ending at the last beat (state 2 first), then cut bars.
    Candidate best;
    std::int64_t last_start = 0;
    std::size_t last_entry = 0;
    bool last_is_final = false;
    const auto consider = [&] (const Candidate& end, std::int64_t f, std::size_t c, bool is_final)
    {
        if (end.is_possible() && (! best.is_possible() || end.score > best.score))
        {
            best = end;
            last_start = f;
            last_entry = c;
            last_is_final = is_final;
        }
    };
    for (std::size_t c = 0; c < entries; ++c)
        if (n - meters[c] >= 0)
            for (std::int32_t s = 2; s >= 1; --s)
                consider (tables.full_at (n - meters[c], c, s), n - meters[c], c, false);
    for (std::int64_t f = 0; f < n; ++f)
        for (std::size_t c = 0; c < entries; ++c)
            consider (tables.final_at (f, c), f, c, true);

    // A tiling without bars is open only to segments shorter than the largest meter: with a
    // largest meter of 4, three beats qualify and four do not. The prefix is read at n, so it
    // needs n + 1 values.
    const bool bar_less_allowed = entries > 0 && n < *std::max_element (meters.begin(), meters.end());
    const std::int64_t bar_less = lattice.up_prefix[static_cast<std::size_t> (n)];
    if (bar_less_allowed && (! best.is_possible() || bar_less > best.score))
        return { n, {}, bar_less };
    if (! best.is_possible())
        throw std::logic_error ("search_bars: no tiling was found.");

    BarTiling tiling;
    tiling.score = best.score;
    const std::int32_t last_meter = meters[last_entry];
    tiling.bars.push_back ({ last_start, last_meter, last_is_final ? n - last_start : last_meter });
    BackPointer back = best.back;
    std::int64_t start = last_start;
    // The previous bar ends where the current one starts, so its own meter is subtracted first.
    // Only the whole-bar table is read, as a cut bar has no successor. For n = 11, pickup 1 and
    // meter 4, the starts come out as 9 (cut to 2 beats), 5, 1.
    while (! back.from_start)
    {
        const auto entry = static_cast<std::size_t> (back.entry);
        const std::int32_t m = meters[entry];
        start -= m;
        tiling.bars.push_back ({ start, m, m });
        back = tables.full_at (start, entry, back.state).back;
    }
    std::reverse (tiling.bars.begin(), tiling.bars.end());
    tiling.pickup = tiling.bars.front().start;
    return tiling;
}

} // namespace velmora
