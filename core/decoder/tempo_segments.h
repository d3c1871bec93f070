#pragma once

// The tempo segments a decoded map shows: one per bar, from the bars' lengths in quarter notes.

#include "core/beatmap/tempo_segment.h"

#include <vector>

namespace velmora
{

struct Beat;
struct BeatMap;

/** One tempo segment per bar of every grid segment of more than one beat, in order: from the
    bar's start to its capped end, with the running median of three of the bars' seconds per
    quarter note and its beats a minute to two decimals; neither steady nor fixed. None for a
    map without bars.
    @throws std::invalid_argument from the Grid for bars that do not fit the beats. */
[[nodiscard]] std::vector<TempoSegment> tempo_segments_of (const BeatMap& map);

/** Output k is the median of inputs k - 1, k and k + 1 where they exist (the mean of the two
    at either end). */
[[nodiscard]] std::vector<double> running_median3 (const std::vector<double>& values);

/** The beats' times, in list order. */
[[nodiscard]] std::vector<double> beat_times (const std::vector<Beat>& beats);

} // namespace velmora
