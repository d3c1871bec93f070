#pragma once

// The option record and the small enumerations that travel with the editing commands.

#include <cstdint>
#include <optional>
#include <string>

namespace velmora
{

/** How the markers a command makes are coloured. The JSON words are the enumerators' names. */
enum class Colouring : std::int32_t
{
    none = 0,   ///< no colour
    one = 1,    ///< every new marker takes the form's colour
    source = 2, ///< each keeps the colour its source gives it
};

/** What happens at a place that already has a marker near it. */
enum class NearMarkers : std::int32_t
{
    skip = 0, ///< no new marker there; the place is counted
    add = 1,  ///< a marker all the same
};

/** How a run of drum hits becomes markers. */
enum class HitRuns : std::int32_t
{
    start = 0, ///< one marker at the run's first hit, named as a fill
    hits = 1,  ///< a marker for every hit of the run
};

/** How many cue suggestions to make. */
enum class CueDensity : std::int32_t
{
    few = 0,
    normal = 1,
    many = 2,
};

/** Where a command was made; travels beside a command, not inside it. */
enum class AddedAt : std::int32_t
{
    playhead = 0, ///< a marker added at the live playback position
    editor = 1,   ///< everything else
};

/** The form of the five marker-making commands: their JSON object "form". */
struct MarkerForm
{
    std::optional<double> t0;            ///< seconds; the range starts no earlier
    std::optional<double> t1;            ///< seconds; the range ends no later (inclusive)
    std::optional<std::int64_t> section; ///< limit the range to this section
    std::string pattern;                 ///< name pattern; empty takes the producer's own
    Colouring colouring = Colouring::source;
    std::optional<std::string> colour;   ///< the colour for Colouring::one
    NearMarkers near = NearMarkers::skip;
    double nearSeconds = 0.05;           ///< seconds; 0 to 10
    std::int64_t firstId = 0;            ///< id of the first new marker; 0 takes the next free one

    friend bool operator== (const MarkerForm&, const MarkerForm&) = default;
};

/** One place that a search for similar passages found. */
struct MatchPoint
{
    double t = 0.0;     ///< seconds
    double score = 0.0;

    friend bool operator== (const MatchPoint&, const MatchPoint&) = default;
};

} // namespace velmora
