#pragma once

// Putting a map's ids and positions in order after the relevel pass changed its grid.

#include "core/beatmap/beat_map.h"

#include <memory>
#include <vector>

namespace velmora
{

/** Points list at a new list of its own, copied from the one it shared, and returns that list
    for changing. Other snapshots keep the old list unchanged. */
template <typename T>
[[nodiscard]] std::vector<T>& detach (std::shared_ptr<const std::vector<T>>& list)
{
    // Always a fresh object: the old one may have been made const, and changing it through a
    // cast would be undefined even when nothing else holds it.
    auto own = std::make_shared<std::vector<T>> (*list);
    list = own;
    return *own;
}

/** Numbers the beats and the bars 1, 2, ... in list order, maps each bar's startBeatId to the
    new beat ids, and gives the engine constraints, in order, ids and seq numbers following the
    largest id among the user's constraints; others keep theirs. The map's beat and bar lists
    become its own.
    @throws std::out_of_range "invalid map<K, T> key" when a bar starts at a beat id the map
    does not have, and std::overflow_error "This beat map has no constraint ids left, so the
    tempo change cannot be recorded." when the engine's ids would pass the largest 64-bit
    value (the map is then partly renumbered). */
void renumber_ids (BeatMap& map);

/** Re-anchors cues and sections to the map's bars: each cue's position becomes the grid's
    position at its time (none outside the beats), each section's barId and onGrid the grid's
    nearest bar to its start. Without bars every position is cleared.
    @throws std::invalid_argument from the Grid when the bars do not fit the beats. */
void refresh_positions (BeatMap& map);

} // namespace velmora
