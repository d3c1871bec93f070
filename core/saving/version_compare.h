#pragma once

// What differs between two versions of one beat map, as short sentences for the user.

#include "core/beatmap/beat_map.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora
{

/** The differences of b from a: marker lines, section lines (items matched by id, in a's order
    and then b's items that a lacks), then one line when the beats or bars differ. nameA and
    nameB name the versions in the sentences ("the project", "the file"). With no difference,
    the single line "The two versions hold the same markers, sections, beats and bars.". When
    limit is not 0 and more lines are found, the first limit lines and "... and <n> more.". */
[[nodiscard]] std::vector<std::string> compare_versions (const BeatMap& a, const BeatMap& b, const std::string& nameA,
                                                         const std::string& nameB, std::uint64_t limit);

} // namespace velmora
