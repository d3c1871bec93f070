#pragma once

// The facts panel's rows of a song view; used by make_song_view only.

#include "core/songview/song_view.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace velmora
{

/** What the rows need beyond the view's lists. */
struct SummaryFacts
{
    std::string_view songName;
    std::string_view shownBy;
    std::map<std::uint64_t, std::uint64_t> completeBars; ///< beat count -> bars, complete bars only
    std::vector<std::int64_t> barNumbers;                ///< displayed, one per bar
};

/** The rows in their fixed order, each only under its condition. view.map must be set. */
[[nodiscard]] std::vector<SummaryRow> summary_rows (const SongView& view, const SummaryFacts& facts);

} // namespace velmora
