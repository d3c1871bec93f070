#pragma once

// The generators behind the marker-making commands: markers at bar starts, at the hits that
// stand out, at the places find similar found, at section starts, and the cue suggestions.
// Each is a pure function of a map snapshot and its command; a refusal is the result's message.

#include "core/editing/command.h"
#include "core/markers/auto_marker_result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

struct BeatMap;
struct Cue;

/** By the command's kind: the generator of a marker command; an empty result for any other kind.
    Grid errors of a map that breaks the rule checks pass through. */
[[nodiscard]] AutoMarkerResult auto_markers (const BeatMap& map, const Command& command);

/** Markers on every so many bars counted from the first full bar, or where the signature changes. */
[[nodiscard]] AutoMarkerResult bar_start_markers (const BeatMap& map, const AddMarkersFromBars& command);
/** Markers on the hits and runs that stand out at the command's level in its lanes. */
[[nodiscard]] AutoMarkerResult hit_markers (const BeatMap& map, const AddMarkersFromHits& command);
/** Markers at each match, or copies of the query's markers at the same offsets; places
    outside the song are counted in outside. */
[[nodiscard]] AutoMarkerResult similar_match_markers (const BeatMap& map, const AddMarkersFromMatches& command);
/** Markers at the section starts in the range. */
[[nodiscard]] AutoMarkerResult section_start_markers (const BeatMap& map, const AddMarkersFromSections& command);

/** The map's markers with a - 1e-9 <= t < b - 1e-9, by time, equal times in the map's order.
    Valid while the map lives. */
[[nodiscard]] std::vector<const Cue*> markers_between (const BeatMap& map, double a, double b);

/** The name of a lone hit on the lane ("Kick" for "kick"). */
[[nodiscard]] std::string lane_display_name (std::string_view lane);
/** "#" and the lane's colour, or none for a lane without one. */
[[nodiscard]] std::optional<std::string> lane_colour (std::string_view lane);

} // namespace velmora
