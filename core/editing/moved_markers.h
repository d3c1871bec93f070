#pragma once

// Which markers now lie on another bar or beat, as a change of the grid under them leaves them.

#include "core/text/text_helpers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;

/** A marker whose place in the bars differs between two maps. */
struct MovedMarker
{
    std::int64_t id = 0;
    std::string name;              ///< its name in the newer map
    std::optional<BarBeat> before; ///< displayed bar number and beat; none off the grid
    std::optional<BarBeat> after;
};

/** The markers of newer, in its order, that older holds too (by id) and whose displayed bar
    number or beat differs, or that have a place in one map only; the fraction of the beat is
    not compared. A place whose bar is not in its map counts as none. */
[[nodiscard]] std::vector<MovedMarker> moved_markers (const BeatMap& older, const BeatMap& newer);

} // namespace velmora
