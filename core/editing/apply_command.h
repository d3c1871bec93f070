#pragma once

// Applying one command to a snapshot: the command works on a copy, the copy is brought into
// order and checked against the beat map's rules, and the outcome is either the new map with
// the ids of what changed or a refusal with one sentence. The snapshot is never touched.

#include "core/editing/command.h"
#include "core/editing/command_outcome.h"

#include <cstdint>

namespace velmora
{

/** Applies the command to a copy of the snapshot. Never throws: a refusal, a failure inside
    the command or the checks ("The command could not be carried out: " and its text) and a
    broken rule ("The change would break a rule of the beat map and was not made. " and the
    first problem) all come back as the refusal, with an empty map and empty id lists.
    `snapshot_checked` tells that the snapshot is an outcome of apply_command (its counters
    raised since, nothing else changed): its markers are in time order and pass the marker
    rules, so only those the command changed are sorted and checked. The outcome is the same. */
[[nodiscard]] CommandOutcome apply_command (const BeatMap& snapshot, const Command& command, bool snapshot_checked = false) noexcept;

/** As above; with a checked snapshot the markers that the command names by id are found
    through `index`, which must describe the snapshot's markers (CueIndex::follow). */
[[nodiscard]] CommandOutcome apply_command (const BeatMap& snapshot, const Command& command, bool snapshot_checked,
                                            const CueIndex* index) noexcept;

/** Runs the applier of the command's kind on the working outcome.
    @throws Refused to refuse; a standard exception for a failure inside the command. */
void apply_to_map (CommandOutcome& work, const Command& command);

/** Sets the grid positions of the markers and sections the outcome added or changed (a
    marker's pos, a section's barId and onGrid); the others keep their stored ones. Nothing
    happens when nothing was added or changed.
    @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
void refresh_positions (BeatMap& map, const CommandOutcome& outcome);

/** A stable sort of the sections by start, ties by id. */
void sort_sections (BeatMap& map);

/** The highest marker id in the map; 0 without markers. */
[[nodiscard]] std::int64_t max_cue_id (const BeatMap& map) noexcept;

/** The highest section id in the map; 0 without sections. */
[[nodiscard]] std::int64_t max_section_id (const BeatMap& map) noexcept;

/** The user changed this marker: a "suggested" one becomes the user's and loses its
    suggestion; markers of any other source keep everything. */
void take_over (Cue& marker);

} // namespace velmora
