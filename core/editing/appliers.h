#pragma once

// The appliers of the command kinds, one overload per kind, each working on the outcome's map
// and appending to its id lists. Each refuses by throwing Refused; what it changed before a
// refusal is dropped with the working copy.

#include "core/editing/command.h"
#include "core/editing/command_outcome.h"
#include "core/markers/auto_marker_result.h"

#include <cstdint>

namespace velmora
{

void apply_kind (CommandOutcome& work, const AddMarker& command);
void apply_kind (CommandOutcome& work, const MoveMarker& command);
void apply_kind (CommandOutcome& work, const MoveMarkers& command);
void apply_kind (CommandOutcome& work, const RenameMarker& command);
void apply_kind (CommandOutcome& work, const RecolourMarkers& command);
void apply_kind (CommandOutcome& work, const SetMarkerNote& command);
void apply_kind (CommandOutcome& work, const DeleteMarkers& command);
void apply_kind (CommandOutcome& work, const AddSection& command);
void apply_kind (CommandOutcome& work, const MoveSection& command);
void apply_kind (CommandOutcome& work, const RenameSection& command);
void apply_kind (CommandOutcome& work, const RecolourSection& command);
void apply_kind (CommandOutcome& work, const DeleteSection& command);
void apply_kind (CommandOutcome& work, const RenameMarkers& command);
void apply_kind (CommandOutcome& work, const AddMarkersFromHits& command);
void apply_kind (CommandOutcome& work, const AddMarkersFromBars& command);
void apply_kind (CommandOutcome& work, const AddMarkersFromSections& command);
void apply_kind (CommandOutcome& work, const AddMarkersFromMatches& command);
void apply_kind (CommandOutcome& work, const DetectSections& command);
void apply_kind (CommandOutcome& work, const SuggestCues& command);
void apply_kind (CommandOutcome& work, const DoubleTempo& command);
void apply_kind (CommandOutcome& work, const HalveTempo& command);

/** Adds the proposals of a generator's result that are not near as new markers, with ids
    counting up from check_marker_id of first_id, and takes the result's near count over.
    @throws Refused the result's message; nothing_added_text when it adds nothing; the id
    refusals, also when the ids would pass the largest 64-bit id; "A marker ..." for a time
    outside the song and "The note ..." for a note that cannot be stored. */
void add_auto_markers (BeatMap& map, CommandOutcome& work, const AutoMarkerResult& result, const Command& command,
                       std::int64_t first_id);

} // namespace velmora
