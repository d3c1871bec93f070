/*
 * Tests single command fields and turns a bad value into a Refused sentence that can be shown as
 * it stands. The marker and section id checks share one template, which either accepts the wanted
 * id or picks the first free one; the other checks stand alone. Order matters inside several of
 * them, since a later test relies on what an earlier one has ruled out, such as a time that is not
 * a number or the largest id.
 */
#include "core/editing/field_checks.h"

#include "core/beatmap/beat_map.h"
#include "core/checks/hex_colour.h"
#include "core/editing/command_texts.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace velmora
{
namespace
{

constexpr std::int64_t largest_id = std::numeric_limits<std::int64_t>::max();

template <typename Elements>
std::int64_t check_new_id (const Elements& elements, std::int64_t next, std::int64_t wanted,
                           const std::string& kind, bool ids_below_next = false)
{
    // With every id below next, none is at or above it, and next is the first free: only a
    // wanted id below it needs the walk.
    std::int64_t highest = 0;
    // The walk finds both a duplicate and the highest id. When it is skipped, highest stays 0 and
    // next alone decides. Testing wanted > 0 keeps 0, the request for a fresh id, from matching an
    // element.
    if (! ids_below_next || (wanted > 0 && wanted < next))
        for (const auto& element : elements)
        {
            if (wanted > 0 && element.id == wanted)
                throw Refused { "There is already a " + kind + " with id " + std::to_string (wanted) + "." };
            highest = std::max (highest, element.id);
        }
    if (wanted < 0)
        throw Refused { "A " + kind + " cannot have the id " + std::to_string (wanted) + "; ids start at 1." };
    // An element holding the largest id leaves no id above it; a map read from elsewhere may
    // have one, and counting past it would overflow.
    if (highest == largest_id)
        throw Refused { "No new " + kind + " id is free: a " + kind + " of this song has the largest id there is ("
                        + std::to_string (largest_id) + ")." };
    // With next 5 and a highest id of 8 the first free id is 9: a wanted 0 gives 9, 12 is taken as
    // it is, and 7 is refused as used before. Since highest starts at 0, the result is at least 1
    // even for a negative next.
    const std::int64_t first_free = std::max (next, highest + 1);
    // The next id of the map must lie above every id in use, so the largest id can never be
    // given: a map whose next id is the largest has none left.
    if (wanted == largest_id)
        throw Refused { "A " + kind + " cannot have the id " + std::to_string (wanted)
                        + ", the largest there is, because the next id must lie above every id in use." };
    if (wanted == 0 && first_free == largest_id)
        throw Refused { "No new " + kind + " id is free: this song has given out every " + kind
                        + " id below the largest there is (" + std::to_string (largest_id) + ")." };
    if (wanted == 0)
        return first_free;
    if (wanted >= first_free)
        return wanted;
    throw Refused { "The id " + std::to_string (wanted) + " was given to a " + kind
                    + " of this song before (the next free one is " + std::to_string (first_free)
                    + "). An id is never used twice." };
}

} // namespace

void check_time (const BeatMap& map, double time_seconds, std::string_view subject)
{
    // Must come before the range test, because comparisons with NaN are false and it would pass as
    // inside the song.
    if (! std::isfinite (time_seconds))
        throw Refused { std::string (subject) + " needs a time, and what it was given is not a number." };
    const double length = map.source.durationSec;
    if (time_seconds < 0.0 || time_seconds > length)
        throw Refused { std::string (subject) + " would be at " + seconds_text (time_seconds) + ", outside the song (0 to "
                        + seconds_text (length) + ")." };
}

// Tests the upper end alone; a negative time or NaN is for check_time to refuse. In a song of 180
// s, 179.5 passes and 179.995 is refused.
void check_section_start (const BeatMap& map, double time_seconds)
{
    const double length = map.source.durationSec;
    if (time_seconds > length - 0.01)
        throw Refused { "A section cannot start at the end of the song (" + seconds_text (length)
                        + "): it would have no length. Put the playhead before the end first." };
}

void check_text (std::string_view text, std::string_view subject, std::size_t limit)
{
    if (! is_valid_utf8 (text))
        throw Refused { std::string (subject) + " is not readable text (it is not UTF-8)." };
    for (const char c : text)
    {
        // Where char is signed, the bytes of a multi-byte character are negative and would count
        // as below 32 without this cast.
        const auto byte = static_cast<unsigned char> (c);
        if (byte < 32 || byte == 127)
            throw Refused { std::string (subject) + " cannot hold a line break or another control character." };
    }
    if (utf8_length (text) > limit)
        throw Refused { std::string (subject) + " is longer than " + std::to_string (limit) + " characters." };
}

void check_colour (const std::optional<std::string>& colour)
{
    if (colour.has_value() && ! is_hex_colour (*colour))
        throw Refused { "'" + *colour + "' is not a colour. A colour is written #RRGGBB, for example #E69F00." };
}

std::int64_t check_marker_id (const MapCues& markers, std::int64_t next, std::int64_t wanted, bool ids_below_next)
{
    return check_new_id (markers, next, wanted, "marker", ids_below_next);
}

std::int64_t check_section_id (const std::vector<Section>& sections, std::int64_t next, std::int64_t wanted)
{
    return check_new_id (sections, next, wanted, "section");
}

std::vector<std::int64_t> check_named_markers (std::vector<std::int64_t> ids)
{
    if (ids.empty())
        throw Refused { "No marker is named." };
    // insert reports false for an id already in the set, so the list is checked in one pass and
    // keeps its order.
    std::unordered_set<std::int64_t> seen;
    for (const auto id : ids)
        if (! seen.insert (id).second)
            throw Refused { "Marker " + std::to_string (id) + " is named twice." };
    return ids;
}

} // namespace velmora
