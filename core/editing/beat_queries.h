#pragma once

// Questions the tempo commands ask of a map's beats and bars. Beats are named by their index
// in the map's beat list.

#include "core/beatmap/beat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora
{

struct BeatMap;

/** The indices of the beats with a <= t <= b (both ends included), in map order. */
[[nodiscard]] std::vector<std::size_t> beats_in_range (const BeatMap& map, double a, double b);

/** The median of the time differences of the neighbouring pairs in indices (the second index
    one above the first) whose second beat does not start a segment; none without such a pair. */
[[nodiscard]] std::optional<double> median_beat_length (const BeatMap& map, const std::vector<std::size_t>& indices);

/** The index in the beat list of every bar's first beat, in bar order, found by startBeatId
    with a cursor that only moves forward; the beat count for a bar whose beat is not found. */
[[nodiscard]] std::vector<std::size_t> bar_start_indices (const BeatMap& map);

/** One place in its bar per beat: 0 for a bar's first beat, counting up; the beats of a pickup
    bar count back to -1 on its last beat; 0 for beats no bar covers. */
[[nodiscard]] std::vector<std::int64_t> bar_positions (const BeatMap& map);

/** The unbroken runs of beats among indices, in order: a "bridged" beat ends the open run and
    is left out, a "segment-start" beat ends it and opens the next one. */
[[nodiscard]] std::vector<std::vector<std::size_t>> beat_runs (const BeatMap& map, const std::vector<std::size_t>& indices);

/** The times of the beats after the first that are flagged "segment-start", in map order. */
[[nodiscard]] std::vector<double> segment_start_times (const BeatMap& map);

/** The beat at an index; the index must be one of the list's. */
[[nodiscard]] const Beat& beat_at (const std::vector<Beat>& beats, std::size_t index);

} // namespace velmora
