/*
 * Matches a re-decoded beat list against the list it replaces, so that beats and bars that stayed
 * put keep their ids. Each beat is reduced to an anchor time, and carry_ids walks both lists once
 * by that time, noting which final id each decode id became, then uses those notes to renumber the
 * bars. The pin lists have to be sorted because anchor_time bisects them, and the beats have to
 * come in ascending anchor order because the walk never turns back.
 */
#include "core/decoder/id_carry.h"

#include "core/beatmap/bar.h"
#include "core/beatmap/beat.h"
#include "core/beatmap/constraint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace velmora
{
namespace
{
// Two anchors this close (seconds) are the same beat.
constexpr double same_anchor = 0.0005;

// The first id a fresh element may take. A map's next free id lies above every id it holds;
// should an edited map's counter lag behind, counting on from its largest id keeps fresh ids
// from repeating a carried one.
template <typename T>
std::int64_t first_fresh_id (const std::vector<T>& old, std::int64_t next_free)
{
    std::int64_t fresh = next_free;
    // With a counter of 5 and old ids 3 and 9 the result is 10. An element holding the largest
    // 64-bit value is passed over, since adding 1 to it would overflow.
    for (const auto& element : old)
        if (element.id >= fresh && element.id < std::numeric_limits<std::int64_t>::max())
            fresh = element.id + 1;
    return fresh;
}
} // namespace

std::vector<double> pin_times (const std::vector<Constraint>& constraints)
{
    std::vector<double> times;
    for (const auto& c : constraints)
        if (c.kind == "PinBeat")
            times.push_back (c.t.value_or (0.0));
    std::sort (times.begin(), times.end());
    return times;
}

double anchor_time (const Beat& beat, const std::vector<double>& pins)
{
    if (beat.locked || ! beat.tModel)
        return beat.t;
    // The first pin at or above the lower edge is the only one that needs testing: if it lies
    // beyond the upper edge, so do those after it. A beat at 3.0 with a pin at 3.0004 counts as
    // pinned.
    const auto pin = std::lower_bound (pins.begin(), pins.end(), beat.t - same_anchor);
    if (pin != pins.end() && *pin <= beat.t + same_anchor)
        return beat.t;
    return *beat.tModel;
}

void carry_ids (const std::vector<Beat>& old_beats, std::vector<Beat>& new_beats, std::vector<Bar>& new_bars,
                const std::vector<Bar>& old_bars, std::int64_t next_beat_id, std::int64_t next_bar_id,
                const std::vector<double>& old_pins, const std::vector<double>& new_pins)
{
    std::unordered_map<std::int64_t, std::int64_t> final_beat_id;
    std::int64_t n_b = first_fresh_id (old_beats, next_beat_id);
    std::int64_t n_r = first_fresh_id (old_bars, next_bar_id);

    std::size_t i = 0;
    for (auto& beat : new_beats)
    {
        const double a = anchor_time (beat, new_pins);
        // Old beats that lie too early for this anchor are too early for the later ones as well.
        // With old anchors 1.0 and 2.0 and a new one at 2.0002, the walk drops 1.0 and matches
        // 2.0.
        while (i < old_beats.size() && anchor_time (old_beats[i], old_pins) < a - same_anchor)
            ++i;
        std::int64_t id = 0;
        if (i < old_beats.size() && std::abs (anchor_time (old_beats[i], old_pins) - a) <= same_anchor)
        {
            id = old_beats[i].id;
            ++i;
        }
        else
            id = n_b++;
        // The bars still name their start beats by the decode's ids, so the pairing must be noted
        // before the id is overwritten.
        final_beat_id[beat.id] = id;
        beat.id = id;
    }

    std::unordered_map<std::int64_t, std::int64_t> old_bar_of_start;
    for (const auto& bar : old_bars)
        old_bar_of_start[bar.startBeatId] = bar.id;

    for (auto& bar : new_bars)
    {
        const auto start = final_beat_id.find (bar.startBeatId);
        if (start == final_beat_id.end())
            throw std::logic_error ("carry_ids: a bar starts at a beat the decode does not have.");
        bar.startBeatId = start->second;
        if (const auto old = old_bar_of_start.find (bar.startBeatId); old != old_bar_of_start.end())
        {
            bar.id = old->second;
            // Taking the entry out keeps a second bar on the same start beat from getting the same
            // bar id.
            old_bar_of_start.erase (old);
        }
        else
            bar.id = n_r++;
    }
}

} // namespace velmora
