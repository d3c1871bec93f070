/*
 * Compares the beats and bars a lock recorded with those the map now has in the lock's range. Both
 * comparisons work alike: walk the map in order, pair each beat or bar in range with the next
 * recorded one, and report V9 if a pair differs or the counts do. The bar starts come from the
 * grid, the beat times from the map itself.
 */
#include "core/checks/lock_check.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/grid/grid.h"

#include <cmath>

namespace velmora
{

namespace
{
    constexpr double match_seconds = 1e-6;

    bool bar_is_kept (const Bar& bar, double start, const LockBar& kept) noexcept
    {
        return std::abs (start - kept.t) <= match_seconds && bar.num == kept.num && bar.den == kept.den
               && bar.beatLengths == kept.beatLengths && bar.grouping == kept.grouping && bar.subdiv == kept.subdiv
               && bar.partial == kept.partial;
    }
} // namespace

void check_locked_range (const Grid& grid, const Constraint& lock, const std::string& label,
                         std::vector<MapProblem>& problems)
{
    const BeatMap& map = *grid.map;
    const double t0 = lock.t0.value_or (0.0);
    const double t1 = lock.t1.value_or (0.0);
    // The end is left out, so for a lock from 10 to 20 a beat at 10 counts and one at 20 does not.
    // With both ends absent the range is empty.
    const auto holds = [t0, t1] (double t) { return t0 <= t && t < t1; };
    const std::string range = " for " + six_decimals (t0) + " s to " + six_decimals (t1) + " s";

    static const std::vector<double> no_beats;
    const auto& kept_beats = lock.beats ? *lock.beats : no_beats;
    std::size_t found_beats = 0;
    bool beats_agree = true;
    for (const auto& beat : *map.beats)
    {
        if (! holds (beat.t))
            continue;
        // The size test comes first so that kept_beats is not read past its end. Counting goes on
        // after a mismatch, as the problem gives the full number found.
        if (found_beats >= kept_beats.size() || std::abs (beat.t - kept_beats[found_beats]) > match_seconds)
            beats_agree = false;
        ++found_beats;
    }
    // Both tests are needed: a moved beat can leave the counts equal, while 3 matching beats found
    // for 4 recorded ones agree pair by pair and differ only in number.
    if (! beats_agree || found_beats != kept_beats.size())
        add_problem (problems, "V9", label + " holds " + std::to_string (kept_beats.size()) + " beats" + range
                                         + ", but the map's beats in that range are not exactly those ("
                                         + std::to_string (found_beats) + " beats found).");

    static const std::vector<LockBar> no_bars;
    const auto& kept_bars = lock.bars ? *lock.bars : no_bars;
    const auto& bars = *map.bars;
    std::size_t found_bars = 0;
    bool bars_agree = true;
    for (std::uint64_t k = 0; k < bars.size(); ++k)
    {
        const double start = grid.bar_start (k);
        // A bar belongs to the range by its start alone; one that begins earlier and reaches into
        // it is not compared.
        if (! holds (start))
            continue;
        if (found_bars >= kept_bars.size() || ! bar_is_kept (bars[k], start, kept_bars[found_bars]))
            bars_agree = false;
        ++found_bars;
    }
    if (! bars_agree || found_bars != kept_bars.size())
        add_problem (problems, "V9", label + " holds " + std::to_string (kept_bars.size()) + " bars" + range
                                         + ", but the map's bars in that range are not exactly those ("
                                         + std::to_string (found_bars) + " bars found).");
}

} // namespace velmora
