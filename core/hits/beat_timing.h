#pragma once

// The beat grid as the hit picker reads it, and where a time lies in it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora
{

struct BeatMap;

/** One entry per beat of a map, in map order. A segment is a run of consecutive beats that
    starts at the first beat or at a beat flagged "segment-start". */
struct BeatTiming
{
    std::vector<double> times;                ///< beat times, seconds
    std::vector<std::size_t> segment_start;   ///< index of the first beat of the beat's segment
    std::vector<std::size_t> segment_last;    ///< index of the last beat of the beat's segment
    std::vector<std::int64_t> bar_beats;      ///< beats per bar of the bar holding the beat; 1 outside bars
    double median_interval = 0.5;             ///< seconds; median beat interval inside segments, 0.5 without one
};

/** Where a time lies in the grid. position and beat are both present (on the grid) or both
    absent (off the grid). */
struct BeatPosition
{
    std::optional<double> position;  ///< fractional beat index, measured from beat
    std::optional<std::size_t> beat; ///< the beat the position is measured from
    double interval = 0.5;           ///< seconds; the local beat interval, off the grid the median one
};

/** The grid of map's beats and bars. A bar whose start beat the map lacks is skipped; a later
    bar overwrites an earlier one where they overlap. */
[[nodiscard]] BeatTiming beat_timing (const BeatMap& map);

/** Where time (seconds) lies: measured from the beat at or before it inside its segment, or
    extrapolated with the neighbouring interval up to one interval before a segment's first
    beat or less than one interval after its last; off the grid otherwise. */
[[nodiscard]] BeatPosition beat_position (double time, const BeatTiming& timing);

} // namespace velmora
