#pragma once

// Naming markers for a command by where they lie: in a section, on a hit lane, from a source.
// Each gives ids in the map's marker order.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The markers in the section: a marker lies in the last section (in the map's order) that
    starts at or before its time. Without an id, the markers before the first section, or every
    marker of a map without sections. */
[[nodiscard]] std::vector<std::int64_t> cue_ids_in_section (const BeatMap& map, std::optional<std::int64_t> section_id);

/** The markers whose lane is exactly the text. */
[[nodiscard]] std::vector<std::int64_t> cue_ids_in_lane (const BeatMap& map, std::string_view lane);

/** The markers whose src is exactly the text. */
[[nodiscard]] std::vector<std::int64_t> cue_ids_from_source (const BeatMap& map, std::string_view source);

} // namespace velmora
