#pragma once

// The machinery every marker generator shares: the form check, the range, the markers that
// count as near, and the finishing step that orders, colours, names and counts.

#include "core/markers/auto_marker_result.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;
struct MarkerContext;
struct MarkerForm;

/** The most code points a name pattern or a made name may hold. */
inline constexpr std::uint64_t most_name_characters = 200;

/** The first broken rule of the form as a sentence (the near distance, the name pattern, the
    colour asked for, the first id); empty when the form is fine. */
[[nodiscard]] std::string check_marker_form (const MarkerForm& form);

/** The song (0 to its recorded length), narrowed to the form's section (which ends before
    the next one starts) and its t0 and t1; the error says why there is none. */
[[nodiscard]] MarkerRange resolve_range (const BeatMap& map, const MarkerForm& form);

/** The times of the map's markers whose ids are not excluded, ascending. */
[[nodiscard]] ExistingMarkers existing_markers (const BeatMap& map, const std::set<std::int64_t>& excluded = {});

/** Orders the candidates by time (stably), applies the near rule and the colouring, names
    each by the form's pattern (or default_pattern when that is empty) and counts them. A name
    past 200 code points refuses the whole run. */
[[nodiscard]] AutoMarkerResult finish_markers (const BeatMap& map, const MarkerForm& form, std::string_view default_pattern,
                                               std::vector<MarkerCandidate> candidates, const MarkerContext& context,
                                               const MarkerRange& range, const ExistingMarkers& existing);

/** A result that holds only the refusal. */
[[nodiscard]] AutoMarkerResult refused_result (std::string message);

} // namespace velmora
