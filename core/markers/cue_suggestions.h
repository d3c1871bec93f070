#pragma once

// Cue suggestions for a show: section starts, the fills that lead into them, big single hits
// and where singing starts or stops after a long pause, spread out by a density rule. A run
// over a range replaces the suggestions earlier runs left there: those it would make again
// stay and count as unchanged, the others are listed in taken_away.

#include "core/editing/command.h"
#include "core/markers/auto_marker_result.h"

#include <optional>
#include <string_view>

namespace velmora
{

struct BeatMap;

/** The suggestions of the command on the map; changes nothing. A refusal is the message. */
[[nodiscard]] AutoMarkerResult suggest_cues (const BeatMap& map, const SuggestCues& command);

/** "few", "normal" or "many", exactly; none for any other text. */
[[nodiscard]] std::optional<CueDensity> parse_cue_density (std::string_view text);

} // namespace velmora
