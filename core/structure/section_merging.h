#pragma once

// What of a section detection enters the beat map. Detected sections replace the map's only
// while every section is still the engine's; the detected structure is always stored, so that
// a later look can tell whether the map's sections are still the detected ones. New sections
// take ids the song never used. Pure: maps in, new maps or values out.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <vector>

namespace velmora
{

struct StructureFeatures;

/** The sections made from the structure's detected sections, in order, as the engine's: those
    before 0, within 0.01 s of the map's duration or past it, or within 0.01 s after the last
    one made are dropped; each kept one gets the next id, counting from the largest of the
    map's next free section id, one above every section id of the map and first_id (0 for
    none), and, when the map has bars, the grid's nearest bar.
    @throws std::overflow_error "This beat map has no section ids left, so the detected
    sections cannot be added." when an id would pass the largest 64-bit value, and
    std::invalid_argument from the Grid when the bars do not fit the beats. */
[[nodiscard]] std::vector<Section> sections_from_structure (const BeatMap& map, const Structure& structure,
                                                            std::int64_t first_id);

/** The map with the structure stored as a new shared copy and, when replace is set and no
    section is the user's, its sections made again from it; next free ids raised.
    @throws as sections_from_structure. */
[[nodiscard]] BeatMap merge_detected_sections (BeatMap map, const Structure& structure, bool replace, std::int64_t first_id);

/** The map with a fresh detection (its own parameter set) merged in with first id 0; the map
    unchanged when the features have no frames.
    @throws as detect_sections and sections_from_structure. */
[[nodiscard]] BeatMap redetect_sections (BeatMap map, const StructureFeatures& features, bool replace);

/** Whether any section's src is other than "engine" (an empty one included). */
[[nodiscard]] bool has_user_sections (const BeatMap& map) noexcept;

/** Whether the map's sections differ from those its stored structure gives, by count or by
    any section's start, name or colour (ids and bar positions are not compared). False
    without sections or without a structure, true with a section of the user's.
    @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
[[nodiscard]] bool sections_were_edited (const BeatMap& map);

} // namespace velmora
