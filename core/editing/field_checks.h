#pragma once

// The checks that the command appliers run on a command's fields. Each refuses by throwing
// Refused with its sentence and changes nothing itself. The subject is the caller's text that
// starts the sentence ("The marker", "The name", "Marker 7 ('Drop')" ...).

#include "core/beatmap/cue.h"
#include "core/beatmap/section.h"
#include "core/editing/refused.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;

/** A time inside the song: finite and from 0 to the song's length (the map's source
    duration), both ends allowed.
    @throws Refused "<subject> needs a time, and what it was given is not a number." or
    "<subject> would be at 200.000 s, outside the song (0 to 180.000 s)." */
void check_time (const BeatMap& map, double time_seconds, std::string_view subject);

/** A section start that leaves the section some length: not later than the song's length
    minus 0.01 s.
    @throws Refused "A section cannot start at the end of the song (180.000 s): it would have no
    length. Put the playhead before the end first." */
void check_section_start (const BeatMap& map, double time_seconds);

/** A text to store: valid UTF-8, no byte below 32 or equal to 127, at most limit code points.
    @throws Refused "<subject> is not readable text (it is not UTF-8).",
    "<subject> cannot hold a line break or another control character." or
    "<subject> is longer than <limit> characters." */
void check_text (std::string_view text, std::string_view subject, std::size_t limit);

/** No colour, or "#RRGGBB" in either case.
    @throws Refused "'<colour>' is not a colour. A colour is written #RRGGBB, for example
    #E69F00." */
void check_colour (const std::optional<std::string>& colour);

/** The id a new marker takes: wanted when it is at or above the first free id (the larger of
    next and the highest id in use plus one), the first free id for a wanted 0.
    @throws Refused "There is already a marker with id 3.", "A marker cannot have the id -2;
    ids start at 1.", "The id 7 was given to a marker of this song before (the next free one
    is 9). An id is never used twice." or, when a marker already holds the largest 64-bit id
    so that no id above it exists, "No new marker id is free: a marker of this song has the
    largest id there is (9223372036854775807)." `ids_below_next` tells that the markers' ids
    are unique and all below next, so that only a wanted id below next is looked for. */
[[nodiscard]] std::int64_t check_marker_id (const MapCues& markers, std::int64_t next, std::int64_t wanted,
                                            bool ids_below_next = false);

/** As check_marker_id, for sections, with "section" in the sentences. */
[[nodiscard]] std::int64_t check_section_id (const std::vector<Section>& sections, std::int64_t next,
                                             std::int64_t wanted);

/** A list of marker ids that names at least one marker and none twice; returned unchanged.
    @throws Refused "No marker is named." or "Marker 4 is named twice." (the first id met a
    second time). */
[[nodiscard]] std::vector<std::int64_t> check_named_markers (std::vector<std::int64_t> ids);

} // namespace velmora
