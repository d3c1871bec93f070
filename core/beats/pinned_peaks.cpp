/*
 * Turns lock, forbid and pin constraints into the peaks that survive and a list of pin times.
 * Peaks are filtered while the pins are still gathered in arrival order; the final sort puts
 * neighbours side by side for the spacing test.
 */
#include "core/beats/pinned_peaks.h"

#include <algorithm>
#include <cmath>

namespace velmora
{
namespace
{
void add_pin (std::vector<double>& pins, double t)
{
    // The list is unsorted at this point, so it is searched from the start; the first time stored
    // wins: after 1.0000, a 1.0004 is dropped.
    for (const double pin : pins)
        if (std::fabs (pin - t) <= same_time_tolerance)
            return;
    pins.push_back (t);
}
} // namespace

PinnedPeaks apply_pins (std::span<const BeatPeak> peaks, const StageAConstraints& constraints,
                        const DecoderParams& params)
{
    PinnedPeaks result;

    for (const auto& peak : peaks)
        if (! in_lock_span (constraints, peak.time))
            result.peaks.push_back (peak);

    for (const auto& lock : constraints.lock_spans)
        for (const double t : lock.beats)
            add_pin (result.pins, t);

    std::erase_if (result.peaks, [&] (const BeatPeak& peak) { return in_forbid_span (constraints, peak.time); });

    for (const double t : constraints.pin_times)
    {
        add_pin (result.pins, t);
        if (in_forbid_span (constraints, t))
            result.warnings.emplace_back ("W_PIN_IN_FORBID");
    }

    // Works from the PinBeat times, not the merged pins, so a lock's beats clear no peaks outside
    // their span.
    for (const double t : constraints.pin_times)
        std::erase_if (result.peaks, [&] (const BeatPeak& peak) { return std::fabs (peak.time - t) <= params.delta_pin; });

    std::sort (result.pins.begin(), result.pins.end());
    for (std::size_t i = 1; i < result.pins.size(); ++i)
        if (result.pins[i] - result.pins[i - 1] < params.I_min - 1e-9)
        {
            result.warnings.emplace_back ("W_PINS_CLOSE");
            break;
        }

    return result;
}

} // namespace velmora
