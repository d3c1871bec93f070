#pragma once

// The points of a map that a time on the timeline can snap to: bar starts, beats, the
// subdivisions of each beat and the hits of the shown lanes, sorted once and then searched by
// bisection, so a drag that snaps on every mouse move stays cheap.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora
{

struct BeatMap;
class LaneIndex;

/** One snap point. */
struct TimelineTick
{
    std::int32_t kind = 4; ///< 0 bar start, 1 beat, 2 subdivision, 3 hit; 4 only in a snap that found nothing
    double t = 0.0;        ///< seconds
    std::int64_t beat = 0; ///< the beat's index in the map (kinds 0 to 2); 0 for hits
    std::int32_t sub = 0;  ///< subdivisions: which point of the beat, 1 to of - 1; else 0
    std::int32_t of = 0;   ///< subdivisions: into how many equal parts the beat is cut; else 0
    std::int64_t lane = 0; ///< hits: the lane's index in the map's lanes; else 0

    /** Whether this tick is nearer x than other: by more than 1e-9 s, or, within that, of the
        lower kind, or of the same kind and earlier. So a bar start beats a hit at its place, and
        the earlier of two equally distant points wins. */
    [[nodiscard]] bool closer_than (const TimelineTick& other, double x) const noexcept;
};

/** What a snap query found. */
struct SnapResult
{
    double time = 0.0;  ///< seconds: the point's time, or the time asked when nothing was found
    bool found = false;
    TimelineTick tick;  ///< kind 4 and zeros when nothing was found
};

/** Snap modes, as the editor model and the settings keep them: 0 off, 1 beats, 2 beats and
    subdivisions, 3 hits, 4 beats and hits. */
struct TimelineTicks
{
    std::vector<TimelineTick> grid; ///< bar starts, beats, subdivisions: by time, then kind
    std::vector<TimelineTick> hits; ///< by time, then lane index

    /** The point nearest time for the mode, when it lies within radius seconds; nothing for
        mode 0 or a mode above 4, a time that is not finite, or a radius that is not at least 0. */
    [[nodiscard]] SnapResult snap (double time, std::int32_t mode, double radius) const;

    /** Replaces best (when empty, or when closer) by the grid ticks either side of time;
        subdivision ticks only count withSubdivisions. */
    void nearest_grid_tick (double time, bool withSubdivisions, std::optional<TimelineTick>& best) const;
};

/** The snap points of a map within 0 to its durationSec: every beat with its subdivisions
    (from its bar's beatLengths, capped at 64 parts, else from its subdiv), and the hits that
    lanes_after keeps at sensitivity in the lanes named in shownLanes.
    @throws std::invalid_argument from Grid when the bars do not fit the beats. */
[[nodiscard]] TimelineTicks timeline_ticks (const BeatMap& map, const std::vector<std::string>& shownLanes, double sensitivity);

/** The same, the hits of lanes told by position: shownLanes holds one flag per lane of the map's
    lanes (nonzero: shown), and index is an index of those lanes the caller keeps. */
[[nodiscard]] TimelineTicks timeline_ticks (const BeatMap& map, const LaneIndex& index, const std::vector<std::uint8_t>& shownLanes,
                                            double sensitivity);

/** The snap mode the snap key steps to: 0, 1, 2, 3, 4, then 0 again. */
[[nodiscard]] std::int32_t next_snap_mode (std::int32_t mode) noexcept;

} // namespace velmora
