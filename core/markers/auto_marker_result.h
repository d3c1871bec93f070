#pragma once

// What a marker generator proposes: the markers in time order, each flagged when a marker is
// already near its place, with counts, or one refusal sentence.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora
{

/** A proposed marker as the result keeps it. */
struct ProposedMarker
{
    double t = 0.0;                        ///< seconds
    std::string name;                      ///< the final name
    std::optional<std::string> colour;     ///< "#RRGGBB"
    std::string src;                       ///< "bars", "hits", "similar", "sections" or "suggested"
    std::optional<std::string> lane;       ///< the hit lane
    std::optional<double> salience;        ///< 0 to 1, of the hit or run
    std::optional<double> score;           ///< 0 to 1, of the similar match
    std::string note;                      ///< for the new marker; empty for none
    std::optional<std::string> suggestion; ///< the kind of a cue suggestion
    bool near = false;                     ///< a marker already lies near; it will not be added
};

/** A proposed marker before finishing, with the values its name is made from. */
struct MarkerCandidate : ProposedMarker
{
    std::string name_value;  ///< {name}
    std::string lane_value;  ///< {lane}
    std::string count_value; ///< {count}
    std::string score_value; ///< {score}
    std::optional<std::uint64_t> bar; ///< index in the map's bars
};

/** An earlier cue suggestion that a run of the suggestions removes. */
struct TakenAwaySuggestion
{
    std::int64_t id = 0;
    double t = 0.0; ///< seconds
    std::string name;
    std::optional<std::string> colour;
};

struct AutoMarkerResult
{
    std::vector<ProposedMarker> markers; ///< time order, the near ones included
    std::int64_t added = 0;              ///< not near: these will be added
    std::int64_t nearby = 0;             ///< near an existing marker
    std::int64_t outside = 0;            ///< similar-match places outside the song
    std::vector<TakenAwaySuggestion> taken_away; ///< cue suggestions only
    std::int64_t unchanged = 0;          ///< cue suggestions only: earlier ones made again
    bool no_sections = false;            ///< the five facts for the suggestions' report
    bool detected_sections = false;
    bool no_hit_lanes = false;
    bool no_vocals = false;
    bool vocals_uncertain = false;
    std::string message;                 ///< a refusal; when set, nothing else counts
    double t0 = 0.0;                     ///< seconds: the range used
    double t1 = 0.0;
};

/** The time range a generator works in. */
struct MarkerRange
{
    double t0 = 0.0; ///< seconds
    double t1 = 0.0; ///< seconds
    bool end_included = true;
    std::string error; ///< a refusal; empty when usable

    /** Within 1e-9 s: t at or after t0, and at or before t1 (before t1 when the end is not included). */
    [[nodiscard]] bool contains (double t) const noexcept;
};

/** The markers that count for the near rule. */
struct ExistingMarkers
{
    std::vector<double> times;         ///< ascending
    std::set<std::int64_t> excluded;   ///< ids not counted
};

} // namespace velmora
