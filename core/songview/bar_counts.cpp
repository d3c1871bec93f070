/*
 * Picks the uncertain bars of lowest confidence and counts flagged and marked bars for a song.
 * Marks are matched to bars by index, so both lists must keep the same order.
 */
#include "core/songview/bar_counts.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

int BarCounts::percent() const noexcept
{
    if (bars == 0)
        return 0;
    // Rounds to the nearest whole, halves up: 1 flagged bar of 8 gives 208 / 16 = 13.
    return static_cast<int> ((flagged * 200u + bars) / (2u * bars));
}

std::vector<std::uint8_t> least_sure_bars (const std::vector<ViewBar>& bars)
{
    const std::size_t n = bars.size();
    if (n == 0)
        return {};
    // A tenth of the bars, rounded up: 11 bars give 2.
    const std::size_t k = std::max<std::size_t> (1, (n + 9) / 10);

    std::vector<double> confs;
    confs.reserve (n);
    for (const ViewBar& bar : bars)
        confs.push_back (bar.conf);
    // NaN sorts last so the selection keeps a strict weak order; such a bar is never marked.
    const auto less = [] (double a, double b) { return std::isnan (b) ? ! std::isnan (a) : a < b; };
    std::nth_element (confs.begin(), confs.begin() + static_cast<std::ptrdiff_t> (k - 1), confs.end(), less);
    const double at_most = confs[k - 1];

    std::vector<std::uint8_t> marks (n, 0);
    // Ties with the k-th lowest value can push the marks above k; bars not flagged uncertain get
    // none, however low.
    for (std::size_t i = 0; i < n; ++i)
        marks[i] = bars[i].uncertain && bars[i].conf <= at_most ? 1 : 0;
    return marks;
}

BarCounts count_uncertain_bars (const std::vector<ViewBar>& bars, const std::vector<std::uint8_t>& marks)
{
    BarCounts counts;
    counts.bars = bars.size();
    for (const ViewBar& bar : bars)
        counts.flagged += bar.uncertain ? 1u : 0u;
    for (std::size_t i = 0; i < bars.size() && i < marks.size(); ++i)
        counts.marked += marks[i] != 0 ? 1u : 0u;
    return counts;
}

} // namespace velmora
