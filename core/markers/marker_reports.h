#pragma once

// The sentences the user reads about automatic markers: why a marker command added nothing,
// the preview's summary, and the report after the markers were added.

#include "core/editing/command.h"
#include "core/markers/auto_marker_result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora
{

/** Why a marker command adds nothing: the result's message, the suggestions being up to date,
    nothing found for the command's kind, or every place having a marker near already.
    command may be null (no command known). */
[[nodiscard]] std::string nothing_added_text (const AutoMarkerResult& result, const Command* command);

/** The automatic-markers panel's summary of a preview. vocals_reason: 1 finding vocals is off
    in the settings, 2 the song has a notice about its vocals, 0 otherwise. */
[[nodiscard]] std::string preview_summary_text (const AutoMarkerResult& result, const Command& command, int vocals_reason);

/** The summary of a cue-suggestion preview, with its notes. */
[[nodiscard]] std::string suggestion_summary_text (const AutoMarkerResult& result, std::string_view near_text, int vocals_reason);

/** "2 section starts, 1 fill, 3 Vocals in": the proposed markers not near a marker, by kind. */
[[nodiscard]] std::string suggested_kinds_text (const AutoMarkerResult& result);

/** Appends ", " (when text is not empty) and the count text; nothing for a count of 0. */
void append_count (std::string& text, std::uint64_t count, std::string_view singular, std::string_view plural);

/** "From the lanes Kick, Snare and Full mix." for AddMarkersFromHits; empty for other commands. */
[[nodiscard]] std::string hit_lanes_text (const Command& command);

/** The report after a marker command was applied, ending with its undo hint. */
[[nodiscard]] std::string added_markers_text (const Command& command, std::uint64_t added, std::uint64_t nearby, std::uint64_t taken_away);

} // namespace velmora
