#pragma once

// Which bars of a song view the user should check first, and how many there are.

#include "core/songview/song_view.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct BarCounts
{
    std::uint64_t bars = 0;    ///< song-view bars
    std::uint64_t flagged = 0; ///< of them uncertain
    std::uint64_t marked = 0;  ///< of them marked as least sure

    /** flagged as a whole percent of bars, halves away from zero; 0 without bars. */
    [[nodiscard]] int percent() const noexcept;
};

/** One byte per bar, 1 for the least sure: an uncertain bar whose conf is at most the k-th
    smallest conf of all bars, k a tenth of the bars rounded up (at least 1). Ties at that conf
    are all marked, so more than k may be. Empty for no bars. */
[[nodiscard]] std::vector<std::uint8_t> least_sure_bars (const std::vector<ViewBar>& bars);

/** The counts of the bars, marked counting the nonzero bytes of marks at positions below both
    sizes (marks as least_sure_bars makes them). */
[[nodiscard]] BarCounts count_uncertain_bars (const std::vector<ViewBar>& bars, const std::vector<std::uint8_t>& marks);

} // namespace velmora
