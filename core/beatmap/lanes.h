#pragma once

// The drum hits the analysis picked, one lane per instrument, and the runs of consecutive hits
// in a lane. A record without paramsId stands for "no lanes".

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora
{

class LaneStream;

/** One lane: parallel lists, entry i of each belonging to hit i. */
struct LaneHits
{
    std::string name;              ///< the lane's name, its key under "hits"
    std::vector<double> t;         ///< seconds, rising
    std::vector<double> strength;  ///< 0 to 1
    std::vector<double> salience;  ///< how much the hit stands out around it, 0 to 1
    KeptMembers extras;            ///< members the reader did not consume

    /** "t", "strength", "salience" (numbers with a fraction), then extras; the name is the
        caller's key. */
    [[nodiscard]] Json to_json() const;
};

/** A run of consecutive hits in one lane, such as a fill. */
struct Run
{
    std::string lane;       ///< the lane it lies in
    double t0 = 0.0;        ///< seconds; its first hit
    double t1 = 0.0;        ///< seconds; its last hit
    std::int64_t count = 0; ///< hits of the lane from t0 to t1, at least 2
    double salience = 0.0;  ///< 0 to 1
    KeptMembers extras;     ///< members the reader did not consume

    /** "lane", "t0", "t1", "count", "salience", then extras. */
    [[nodiscard]] Json to_json() const;
};

struct Lanes
{
    std::optional<std::string> paramsId; ///< the hit-picking rule set; present exactly when there is lane data
    Json params = Json::object();        ///< that rule set's parameters, an object kept as it stands
    std::vector<LaneHits> hits;          ///< the lanes in document order
    std::vector<Run> runs;               ///< in list order
    KeptMembers extras;                  ///< members the reader did not consume

    /** With paramsId: "paramsId", "params", "hits" (one member a lane, in order), "runs",
        then extras. Without: the extras alone ({} for the default record). */
    [[nodiscard]] Json to_json() const;

    /** The first lane whose name equals name byte for byte, or null. Valid while the record
        lives. */
    [[nodiscard]] const LaneHits* find (std::string_view name) const noexcept;
};

/** The first lane of each name of a lanes record, found in constant time: for the callers
    that look up a name per lane or per run. One flat table of the lanes' positions, probed in
    place, so that a look-up among hundreds of thousands of lanes costs one or two reads of
    memory rather than a walk through nodes allocated one by one. Valid while the record lives
    unchanged. */
class LaneIndex
{
public:
    explicit LaneIndex (const Lanes& lanes);

    /** The first lane whose name equals name byte for byte, or null. */
    [[nodiscard]] const LaneHits* find (std::string_view name) const noexcept;

    /** That lane's position among the lanes' hits. */
    [[nodiscard]] std::optional<std::size_t> position (std::string_view name) const noexcept;

    /** The position of the first lane of the name of the lane at position i (i itself unless
        an earlier lane has its name). i must be a position of the lanes. */
    [[nodiscard]] std::size_t first_of_name (std::size_t i) const noexcept;

private:
    static constexpr std::size_t no_lane = static_cast<std::size_t> (-1);

    struct Slot
    {
        std::size_t hash = 0;
        std::size_t lane = no_lane;
    };

    [[nodiscard]] std::size_t slot_of (std::string_view name, std::size_t hash) const noexcept;

    const Lanes* lanes;
    std::vector<Slot> slots; ///< a power of two, at most half of them taken
    /** (lane, the first lane of its name) for the lanes whose name an earlier lane has, by lane. */
    std::vector<std::pair<std::size_t, std::size_t>> repeats;
};

/** Reads one lane object ("lanes.hits.kick"); the name is left empty for the caller to set.
    @throws SchemaError */
[[nodiscard]] LaneHits lane_hits_from_json (Json value, std::string_view path);

/** As above for the lane that is the member name of the object at hits_path ("lanes.hits"),
    whose path is made only for a refusal. @throws SchemaError */
[[nodiscard]] LaneHits lane_hits_from_member (Json value, std::string_view hits_path, std::string_view name);

/** Reads a run ("lanes.runs[i]"). @throws SchemaError */
[[nodiscard]] Run run_from_json (Json value, std::string_view path);

/** Reads the document's "lanes" (path "lanes"). Without a member "hits" every member is kept
    in extras and nothing is refused; with it "paramsId", "params" (an object), "hits" (an
    object) and "runs" (a list) are required.
    @throws SchemaError */
[[nodiscard]] Lanes lanes_from_json (Json value, std::string_view path);

/** As above for a record whose text was parsed through streamed: when it took the record's
    "hits", the lanes are its own (value's "hits" is then an empty object) and its refusal is
    thrown where the lanes would be read. @throws SchemaError */
[[nodiscard]] Lanes lanes_from_json (Json value, std::string_view path, LaneStream& streamed);

/** Refuses lanes whose document would not give them back: hits, runs or parameters without a
    paramsId (they would be dropped from the file), a kept "hits" without a paramsId, params
    that are not an object, two lanes of one name, texts or kept members that are not UTF-8.
    @throws SchemaError "..., so the beat map cannot be written." */
void check_writable (const Lanes& lanes, std::string_view path);

/** The element reader hook for reader<Run>() (list_reader.h). */
[[nodiscard]] inline Run read_record (std::type_identity<Run>, Json value, std::string_view path)
{
    return run_from_json (std::move (value), path);
}

} // namespace velmora
