/*
 * Builds segments for the bar tests and provides a slow but plain reference for the bar search.
 * The enumeration walks through every pickup and every allowed chain of bars, and each finished
 * tiling is given a score from the lattice's own score functions and a key that ranks it among
 * equals. The choice of the best then needs only these two values: the highest score, and among
 * equal scores the smallest key.
 */
#include "bars_test_support.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace bars_test
{

velmora::BarSegment segment_of (std::vector<double> times, std::vector<std::int64_t> ld1, std::vector<std::int64_t> ld0,
                                std::int64_t first)
{
    velmora::BarSegment segment;
    segment.first = first;
    // Evidence and bridged take their size from times, so they must be filled before times is
    // moved away.
    segment.evidence.assign (times.size(), 1);
    segment.bridged.assign (times.size(), 0);
    segment.times = std::move (times);
    segment.LD1 = std::move (ld1);
    segment.LD0 = std::move (ld0);
    return segment;
}

// The downbeats are counted from the start of this segment, 0 to n - 1, whatever `first` is. The
// strong and weak codes are indices into the LD1 and LD0 tables, and one outside them throws.
velmora::BarSegment coded_segment (const velmora::DecoderParams& params, std::int64_t n, const std::vector<std::int64_t>& downbeats,
                                   double beat, double start, std::int64_t first, int strong, int weak)
{
    std::vector<double> times;
    std::vector<std::int64_t> ld1, ld0;
    for (std::int64_t i = 0; i < n; ++i)
    {
        const bool down = std::find (downbeats.begin(), downbeats.end(), i) != downbeats.end();
        const auto code = static_cast<std::size_t> (down ? strong : weak);
        times.push_back (start + static_cast<double> (i) * beat);
        ld1.push_back (params.LD1.at (code));
        ld0.push_back (params.LD0.at (code));
    }
    return segment_of (std::move (times), std::move (ld1), std::move (ld0), first);
}

velmora::DecoderParams full_params()
{
    return velmora::DecoderParams::builtin ("stage-ab-6");
}

namespace
{
    // Gives 1 for the first bar of a run of one meter and 2 for later ones: meters 3, 3, 4 give 1,
    // 2, 1.
    std::int32_t state_of (const velmora::BarLattice& lattice, const std::vector<BruteBar>& bars, std::size_t j)
    {
        return j == 0 || lattice.meters[bars[j].entry] != lattice.meters[bars[j - 1].entry] ? 1 : 2;
    }

    BruteTiling finish (const velmora::BarLattice& lattice, std::int64_t pickup, const std::vector<BruteBar>& bars)
    {
        const auto& meters = lattice.meters;
        const auto entries = static_cast<std::int64_t> (meters.size());
        const std::int64_t n = lattice.size;
        BruteTiling tiling { pickup, bars, lattice.up_prefix[static_cast<std::size_t> (pickup)], {} };

        for (std::size_t j = 0; j < bars.size(); ++j)
        {
            const auto& bar = bars[j];
            const std::int32_t m = meters[bar.entry];
            // A cut bar is scored with its full meter and its shorter length.
            tiling.score += lattice.bar_score (bar.start, m, bar.length);
            if (j == 0)
                continue;
            // A repeated meter adds its score. A change subtracts a penalty that also depends on
            // whether the bar before was the first of its run.
            if (meters[bars[j - 1].entry] == m)
                tiling.score += lattice.repeat_score (bar.start, m, bar.length);
            else
                tiling.score -= lattice.switch_penalty (bar.start, m, state_of (lattice, bars, j - 1));
        }

        if (bars.empty())
        {
            // One cut bar can reach at most 2 * entries + n * entries - 1, so this key is larger
            // than all others and a tiling without bars loses every tie.
            tiling.key = { 2 * entries + n * entries + 1 };
            return tiling;
        }
        const auto& last = bars.back();
        const bool last_cut = last.length != meters[last.entry];
        const auto last_entry = static_cast<std::int64_t> (last.entry);
        // Whole last bars take the numbers below 2 * entries and so beat cut ones. Among whole
        // bars the lower entry wins, then a repeated meter over a new one.
        if (last_cut)
            tiling.key.push_back (2 * entries + last.start * entries + last_entry);
        else
            tiling.key.push_back (2 * last_entry + (state_of (lattice, bars, bars.size() - 1) == 2 ? 0 : 1));

        // The key is built from the last bar back to the first, so ties are settled by the latest
        // bars.
        for (std::size_t j = bars.size(); j-- > 0;)
        {
            if (j == 0)
            {
                tiling.key.push_back (0);
                break;
            }
            const auto previous_entry = static_cast<std::int64_t> (bars[j - 1].entry);
            const std::int64_t previous_state = state_of (lattice, bars, j - 1);
            const bool cut = bars[j].length != meters[bars[j].entry];
            const bool same = meters[bars[j - 1].entry] == meters[bars[j].entry];
            // The first number does not tell whether a cut bar repeats its meter, so the two cases
            // are kept apart here: 1 or 2 for a repeat, 3 and up for a change. For a whole bar the
            // number before already tells, so the ranges may overlap.
            if (cut)
                tiling.key.push_back (same ? previous_state : 3 + 2 * previous_entry + previous_state - 1);
            else if (same)
                tiling.key.push_back (previous_state - 1);
            else
                tiling.key.push_back (1 + 2 * previous_entry + previous_state - 1);
        }
        return tiling;
    }
} // namespace

std::vector<BruteTiling> all_tilings (const velmora::BarLattice& lattice)
{
    const std::int64_t n = lattice.size;
    const auto& meters = lattice.meters;
    std::vector<BruteTiling> tilings;
    std::vector<BruteBar> bars;

    // Tries each meter at beat `at` and goes on from the end of that bar; the shared list of bars
    // always holds the current path.
    std::function<void (std::int64_t, std::int64_t)> extend = [&] (std::int64_t pickup, std::int64_t at)
    {
        for (std::size_t c = 0; c < meters.size(); ++c)
        {
            const std::int32_t e = meters[c];
            if (! lattice.allows (at, e))
                continue;
            // A pickup as long as the first bar would be a bar of its own.
            if (bars.empty() && e <= pickup)
                continue;
            // A run of one meter stays on one entry of the list.
            if (! bars.empty() && meters[bars.back().entry] == e && bars.back().entry != c)
                continue;
            // The last bar is cut at the end: meter 3 at beat 6 of 7 gets length 1.
            bars.push_back ({ at, c, std::min<std::int64_t> (e, n - at) });
            if (at + e >= n)
                tilings.push_back (finish (lattice, pickup, bars));
            else
                extend (pickup, at + e);
            bars.pop_back();
        }
    };

    for (std::int64_t p = 0; p < n; ++p)
        extend (p, p);
    // All beats may be pickup only if some meter is longer than the segment. With no beats this is
    // the sole tiling.
    if (! meters.empty() && n < *std::max_element (meters.begin(), meters.end()))
        tilings.push_back (finish (lattice, n, {}));
    return tilings;
}

// Returns a reference into the given list, which must outlive it.
const BruteTiling& expected_best (const std::vector<BruteTiling>& tilings)
{
    if (tilings.empty())
        throw std::logic_error ("no tiling to choose from");
    const BruteTiling* best = &tilings.front();
    for (const auto& tiling : tilings)
        if (tiling.score > best->score || (tiling.score == best->score && tiling.key < best->key))
            best = &tiling;
    return *best;
}

} // namespace bars_test
