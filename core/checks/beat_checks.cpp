/*
 * Walks a map's beats and bars and appends a problem for each time or confidence that is out of
 * bounds, going on after a breach so that later ones are found too. The map is only read. Both
 * functions dereference map.beats, and the second also map.bars, without a test, so those lists
 * must be present before the calls. They share nothing but the problems list, so their order
 * decides only the order of the messages.
 */
#include "core/checks/beat_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/check_texts.h"
#include "core/checks/unit_value.h"
#include "core/numbers/reference_numbers.h"

#include <string>

namespace velmora
{

namespace
{
    // 10 ms less 1e-12 s, so that beats exactly 10 ms apart pass despite rounding.
    constexpr double least_beat_spacing_seconds = 0.009999999999;
} // namespace

void check_beat_times (const BeatMap& map, std::vector<MapProblem>& problems)
{
    const auto& beats = *map.beats;
    // Starting at 1 means that an empty list or a single beat has no pair to compare and gives no
    // problem.
    for (std::size_t i = 1; i < beats.size(); ++i)
    {
        const Beat& earlier = beats[i - 1];
        const Beat& later = beats[i];
        // Equal times count as out of order. This test comes first so that a negative gap never
        // reaches the spacing branch: 2.000 s followed by 1.995 s is reported as an order problem,
        // not as beats -5 ms apart.
        if (earlier.t >= later.t)
            add_problem (problems, "V2", "Beat " + std::to_string (later.id) + " at " + six_decimals (later.t)
                                             + " s does not come after beat " + std::to_string (earlier.id) + " at "
                                             + six_decimals (earlier.t) + " s. Beats must be in time order.");
        else if (later.t - earlier.t < least_beat_spacing_seconds)
            add_problem (problems, "V2", "Beats " + std::to_string (earlier.id) + " and " + std::to_string (later.id) + " are "
                                             + py_fixed ((later.t - earlier.t) * 1000.0, 3)
                                             + " ms apart. Neighbouring beats must be at least 10 ms apart.");
    }

    const double duration = map.source.durationSec;
    // A tModel of exactly 0 or exactly the duration passes, and a beat without one is skipped.
    for (const auto& beat : beats)
        if (beat.tModel && (*beat.tModel < 0.0 || *beat.tModel > duration))
            add_problem (problems, "V2", "Beat " + std::to_string (beat.id) + " has tModel " + six_decimals (*beat.tModel)
                                             + " s, outside the track (0 to " + six_decimals (duration) + " s).");
}

void check_confidences (const BeatMap& map, std::vector<MapProblem>& problems)
{
    for (const auto& beat : *map.beats)
        if (! is_unit_value (beat.conf))
            add_problem (problems, "V12", "Beat " + std::to_string (beat.id) + " has conf " + py_repr (beat.conf)
                                              + "; it must be from 0 to 1.");
    for (const auto& bar : *map.bars)
        if (! is_unit_value (bar.conf))
            add_problem (problems, "V12", "Bar " + std::to_string (bar.id) + " has conf " + py_repr (bar.conf)
                                              + "; it must be from 0 to 1.");
}

} // namespace velmora
