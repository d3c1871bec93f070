#pragma once

// Finding the marker or section a command names by its id, for changing it in the working copy.

#include "core/beatmap/cue.h"
#include "core/beatmap/section.h"

#include <cstdint>
#include <unordered_map>

namespace velmora
{

struct BeatMap;

/** The marker with that id. @throws Refused "There is no marker with id 12." */
[[nodiscard]] Cue& cue_by_id (BeatMap& map, std::int64_t id);

/** Finds the markers a command names by id, as cue_by_id does, in one pass over the map's
    markers once a command names many, so that a bulk command stays linear. Valid while the
    map's marker list keeps its elements in place. */
class CueLookup
{
public:
    CueLookup (BeatMap& map, std::size_t named);

    /** @throws Refused "There is no marker with id 12." */
    [[nodiscard]] Cue& operator() (std::int64_t id) const;

private:
    BeatMap* map;
    std::unordered_map<std::int64_t, std::size_t> by_id; ///< index in the map's cues; empty when few are named
};

/** The section with that id. @throws Refused "There is no section with id 12." */
[[nodiscard]] Section& section_by_id (BeatMap& map, std::int64_t id);

/** The section with that id, or nullptr; never refuses. */
[[nodiscard]] const Section* find_section (const BeatMap& map, std::int64_t id) noexcept;

} // namespace velmora
