#pragma once

// The lanes of a lanes record read one at a time as its text is parsed: the tree of one lane is
// built, turned into its LaneHits and dropped before the next is read, so that a record of
// hundreds of thousands of lanes costs the lanes themselves rather than their whole tree
// (a tree costs about four times the lanes it makes, an empty lane over 400 bytes).

#include "core/beatmap/lanes.h"
#include "core/document/schema_error.h"
#include "core/json/json_reader.h"
#include "core/json/member_sink.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora
{

class ReadBudget;

/** Takes the members of a lanes record's "hits" while the record's text is parsed
    (Json::parse with a sink), for lanes_from_json to take in turn. The refusals are those of
    reading the whole tree, in the same order: the first one met among the lanes is kept and
    thrown when lanes_from_json comes to "hits", after what it reads before them. What it keeps
    is charged, as it grows, to the ReadBudget current on the thread when "hits" begins, under the
    place "hits"; that budget must outlive take_lanes. */
class LaneStream final : public JsonMemberSink
{
public:
    /** path names the lanes record in refusals ("lanes"). */
    explicit LaneStream (std::string path);

    bool streams (std::string_view key) override;
    bool wants (std::string_view name) override;
    void take (std::string name, Json value) override;

    /** Whether a "hits" object was read through this stream. */
    [[nodiscard]] bool used() const noexcept { return streaming; }

    /** The lanes taken, in document order, the first of each name.
        @throws SchemaError the first refusal among them. */
    [[nodiscard]] std::vector<LaneHits> take_lanes();

private:
    /** position is the lane's position + 1; 0 for an empty slot. */
    using Slot = JsonReader::KeyIndex::Slot;

    [[nodiscard]] Slot& slot_of (std::string_view name, std::uint32_t hash) noexcept;
    void make_room();
    void charge (std::uint64_t bytes);
    void hold (std::uint64_t bytes);
    void release (std::uint64_t bytes) noexcept;
    void drop_names() noexcept;

    std::string hits_path;
    std::string place; ///< what a charge names: the record's member "hits"
    bool streaming = false;
    ReadBudget* budget = nullptr; ///< the reading's, from when the stream began
    std::vector<LaneHits> lanes;
    /** The positions of the lanes by name, at most half full; held while the record is read.
        Probed here against the lanes' names, not with its find, which looks into an object. */
    JsonReader::KeyIndex names;
    std::optional<SchemaError> refusal;
    static constexpr std::size_t no_slot = static_cast<std::size_t> (-1);
    /** The hash of the name wants was last asked about, and its free slot (no_slot when the
        table was empty or has grown since). */
    std::uint32_t wanted_hash = 0;
    std::size_t wanted_slot = no_slot;
};

} // namespace velmora
