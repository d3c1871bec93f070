/*
 * Works out how wide beats and bars are on screen and from that which grid lines, numbers and
 * labels have room. The widths are averages over the bars that touch the window, found with the
 * model's bar search, or over its beats when no bar gives a length. The thresholds are then
 * applied to those averages, so one window gets one setting throughout. The model is only read.
 */
#include "core/editor/grid_density.h"

#include "core/editor/editor_model.h"

#include <algorithm>

namespace velmora
{

namespace
{
    constexpr double beat_line_pixels = 7.0;
    constexpr double beat_number_pixels = 18.0;
    constexpr double bar_number_pixels = 22.0;
    constexpr double bar_label_pixels = 8.0;
    constexpr std::uint64_t widest_label_step = std::uint64_t { 1 } << 20;
} // namespace

GridDensity EditorModel::grid_density() const
{
    return grid_density_for (viewStart, visibleSeconds, widthPixels);
}

GridDensity EditorModel::grid_density_for (double a, double b, double w) const
{
    GridDensity density;
    // Without a view or anything to measure, the full width stands in for both sizes.
    density.beatPixels = w;
    density.barPixels = w;
    if (! view || ! (b > 0.0))
        return density;

    const double pps = w / b;
    const auto& bars = view->bars;
    // The search gives the first bar starting at or after a, so a bar already running at the left
    // edge needs one step back.
    std::uint64_t k = bar_lower_bound (a);
    if (k > 0 && a < bars[k - 1].end)
        --k;

    std::uint64_t beat_sum = 0;
    std::uint64_t bar_count = 0;
    double length_sum = 0.0;
    for (; k < bars.size() && bars[k].start < a + b; ++k)
    {
        beat_sum += bars[k].beatCount;
        ++bar_count;
        length_sum += std::max (0.0, bars[k].end - bars[k].start);
    }

    if (bar_count > 0 && length_sum > 0.0)
    {
        // Four bars of 2 seconds with 4 beats each, at 50 pixels a second, give 100 pixels a bar
        // and 25 a beat.
        density.barPixels = length_sum / static_cast<double> (bar_count) * pps;
        if (beat_sum != 0)
            density.beatPixels = length_sum / static_cast<double> (beat_sum) * pps;
    }
    else
    {
        const std::uint64_t i = beat_lower_bound (a);
        const std::uint64_t j = beat_lower_bound (a + b);
        // Beats i to j - 1 enclose one interval fewer than their number, so at least two beats are
        // needed.
        if (i + 1 < j)
            density.beatPixels = (view->beats[j - 1].t - view->beats[i].t) / static_cast<double> (j - i - 1) * pps;
    }

    density.beatLines = density.beatPixels >= beat_line_pixels;
    density.beatNumbers = density.beatPixels > beat_number_pixels;
    density.barNumbers = density.barPixels >= bar_number_pixels;
    // The step doubles until labels are 8 pixels apart: bars of 3 pixels need a step of 4. The cap
    // ends the loop for extremely narrow bars.
    if (density.barPixels > 0.0 && density.barPixels < bar_label_pixels)
        while (static_cast<double> (density.barLabelStep) * density.barPixels < bar_label_pixels && density.barLabelStep < widest_label_step)
            density.barLabelStep *= 2;

    const auto full = std::find_if (bars.begin(), bars.end(), [] (const ViewBar& bar) { return ! bar.pickup; });
    // An index of 0 means either that the first bar is full or that no bar is.
    density.firstFullBar = full == bars.end() ? 0 : static_cast<std::uint64_t> (full - bars.begin());
    return density;
}

} // namespace velmora
