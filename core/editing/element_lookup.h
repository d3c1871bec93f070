#pragma once

// Finding the marker or section a command names by its id, for changing it in the working copy.

#include "core/beatmap/cue.h"
#include "core/beatmap/section.h"

#include <cstdint>

namespace velmora
{

struct BeatMap;

/** The marker with that id. @throws Refused "There is no marker with id 12." */
[[nodiscard]] Cue& cue_by_id (BeatMap& map, std::int64_t id);

/** The section with that id. @throws Refused "There is no section with id 12." */
[[nodiscard]] Section& section_by_id (BeatMap& map, std::int64_t id);

/** The section with that id, or nullptr; never refuses. */
[[nodiscard]] const Section* find_section (const BeatMap& map, std::int64_t id) noexcept;

} // namespace velmora
