#pragma once

// The read-only bar and beat index over one beat map: where bars start and end, how
// long a beat lasts where the map has no next beat, which bar and beat a time falls
// in, and which bar start lies nearest a time. Built in one pass; keeps a pointer to
// the map, which must outlive it.

#include "core/beatmap/grid_position.h"
#include "core/grid/note_length.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora
{

struct BeatMap;

class Grid
{
public:
    /** A run of bars; a new one begins at every bar whose first beat carries "segment-start".
        All four are positions in the map's lists; last_beat is the last beat of last_bar. */
    struct Segment
    {
        std::uint64_t first_bar = 0;
        std::uint64_t last_bar = 0;
        std::uint64_t first_beat = 0;
        std::uint64_t last_beat = 0;
    };

    /** The bar nearest a time, and whether it lies within the map's delta_c. */
    struct NearestBar
    {
        std::int64_t bar_id = 0;
        bool on_grid = false;
    };

    /** @throws std::invalid_argument when a bar starts at a beat the map does not have, or
        holds more beats than the map has. */
    explicit Grid (const BeatMap& map);

    //==============================================================================
    // Positions passed in are places in the map's lists, valid for the map.

    [[nodiscard]] double bar_start (std::uint64_t bar) const;
    /** The next bar's start within the segment; past a segment's last bar, its last beat's end. */
    [[nodiscard]] double bar_end (std::uint64_t bar) const;
    /** As bar_end, but a segment's last bar ends no later than the next segment's start. */
    [[nodiscard]] double bar_end_capped (std::uint64_t bar) const;
    [[nodiscard]] std::uint64_t last_beat_of_bar (std::uint64_t bar) const;
    /** @throws std::invalid_argument when the beat lengths do not sum within 64 bits. */
    [[nodiscard]] NoteLength bar_length (std::uint64_t bar) const;

    /** Seconds. A segment's first beat takes its length from the nearest tempo segment;
        any other beat scales the interval before it by the ratio of their written lengths.
        @throws std::out_of_range when the bar has no beat-length entry for the beat. */
    [[nodiscard]] double beat_length (std::uint64_t beat) const;
    /** The next beat's time inside a segment; a segment's last beat ends after its length,
        but never later than the next beat. */
    [[nodiscard]] double beat_end (std::uint64_t beat) const;

    [[nodiscard]] double segment_start (std::uint64_t segment) const;
    [[nodiscard]] double segment_end (std::uint64_t segment) const;
    [[nodiscard]] double segment_end_capped (std::uint64_t segment) const;

    /** The bar, beat and fraction at a time; none before the first beat, in a gap between
        segments, after the last beat's end, or on a map without bars. */
    [[nodiscard]] std::optional<GridPosition> position_at (double seconds) const;

    /** The bar whose start lies nearest (the earlier on a tie); none without bars. A search
        where the bars start in time order, a scan of every bar otherwise. */
    [[nodiscard]] std::optional<NearestBar> nearest_bar (double seconds) const;

    //==============================================================================
    const BeatMap* map;
    std::unordered_map<std::int64_t, std::uint64_t> beat_index;
    std::vector<std::uint64_t> bar_first_beat;
    std::vector<std::uint64_t> beat_bar;
    std::vector<Segment> segments;
    std::vector<std::uint64_t> bar_segment;
    bool bars_in_time_order = true; ///< every bar start finite and none before the one ahead of it

private:
    [[nodiscard]] NoteLength beat_note_length (std::uint64_t beat) const;
    [[nodiscard]] bool is_last_beat_of_segment (std::uint64_t beat) const;
};

/** How many bar starts nearest_bar has read on the calling thread: its cost, for tests. */
[[nodiscard]] std::uint64_t nearest_bar_reads() noexcept;

/** The map's tolerance in seconds for matching a time to a bar start: a positive finite
    "delta_c" number in the engine parameters, else 0.035. */
[[nodiscard]] double delta_c (const BeatMap& map) noexcept;

} // namespace velmora
