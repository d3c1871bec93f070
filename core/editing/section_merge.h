#pragma once

// Taking a detected structure into a map: the sections it gives, and the merge that replaces
// the detected sections of a map while it leaves the user's own alone.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <vector>

namespace velmora
{

/** Whether any section of the map has a src other than "engine". */
[[nodiscard]] bool has_user_sections (const BeatMap& map) noexcept;

/** The sections the structure's detected sections give the map, with src "engine": each
    starting from 0 to the song's length minus 0.01 s and at least 0.01 s after the last one
    made; ids count up from the largest of the next free section id, the highest section id
    plus one and first_id; barId and onGrid from the map's grid.
    @throws std::overflow_error when the ids would pass the largest 64-bit id;
    std::invalid_argument from the Grid when the bars do not fit the beats. */
[[nodiscard]] std::vector<Section> sections_from_structure (const BeatMap& map, const Structure& structure,
                                                            std::int64_t first_id);

/** The map holding the structure; with replace and no section of the user's, its sections
    made anew by sections_from_structure. The next free ids are then raised above every id in
    use. @throws as sections_from_structure. */
[[nodiscard]] BeatMap merge_detected_sections (BeatMap map, const Structure& structure, bool replace, std::int64_t first_id);

} // namespace velmora
