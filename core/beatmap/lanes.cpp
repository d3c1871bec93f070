/*
 * Reads a lanes record from JSON, writes it back, finds lanes by name and refuses records that
 * would lose data when written. Lanes come either from the "hits" tree or from a LaneStream that
 * took them during the parse, and both ways build a lane through lane_hits_from_member. An unset
 * paramsId stands for a record without lanes, of which only the kept members are written. to_json
 * makes no checks of its own, so check_writable belongs before it.
 */
#include "core/beatmap/lanes.h"

#include "core/beatmap/lane_stream.h"

#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/text/utf8.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace velmora
{

Json LaneHits::to_json() const
{
    Json::Object o;
    add_member (o, "t", list_json (t));
    add_member (o, "strength", list_json (strength));
    add_member (o, "salience", list_json (salience));
    return append_kept_keys (std::move (o), extras);
}

Json Run::to_json() const
{
    Json::Object o;
    add_member (o, "lane", Json (lane));
    add_member (o, "t0", Json (t0));
    add_member (o, "t1", Json (t1));
    add_member (o, "count", Json (count));
    add_member (o, "salience", Json (salience));
    return append_kept_keys (std::move (o), extras);
}

Json Lanes::to_json() const
{
    // Hits, runs and params are left out here without any error; check_writable is what refuses a
    // record that still holds them.
    if (! paramsId)
        return Json (extras);
    Json::Object lanes_object;
    lanes_object.reserve (hits.size());
    for (const auto& lane : hits)
        add_member (lanes_object, lane.name, lane.to_json());
    Json::Object o;
    add_member (o, "paramsId", Json (*paramsId));
    add_member (o, "params", params);
    add_member (o, "hits", Json (std::move (lanes_object)));
    add_member (o, "runs", write_list (runs));
    return append_kept_keys (std::move (o), extras);
}

// Scans the lanes in order, so the first of a repeated name wins, as in LaneIndex. The pointer
// leads into hits and is valid only while that vector is unchanged.
const LaneHits* Lanes::find (std::string_view name) const noexcept
{
    for (const auto& lane : hits)
        if (lane.name == name)
            return &lane;
    return nullptr;
}

// Keeps a pointer to the lanes and positions into hits, so the record must outlive the index and
// its lanes must not be renamed, added or removed meanwhile.
LaneIndex::LaneIndex (const Lanes& l)
    : lanes (&l)
{
    const std::size_t n = l.hits.size();
    if (n == 0)
        return;
    // The size must be a power of two, because slot_of wraps with a mask, and at least 2 * n: 5
    // lanes double it from 2 through 4 and 8 to 16.
    std::size_t size = 2;
    while (size < 2 * n)
        size *= 2;
    slots.resize (size);
    const std::hash<std::string_view> hasher;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::string_view name = l.hits[i].name;
        const std::size_t hash = hasher (name);
        Slot& slot = slots[slot_of (name, hash)];
        // The first lane of a name owns the slot and later ones are noted as repeats: names a, b,
        // a leave the pair (2, 0). As i only rises, repeats stays sorted, which the binary search
        // in first_of_name needs.
        if (slot.lane == no_lane)
            slot = { hash, i };
        else
            repeats.emplace_back (i, slot.lane);
    }
}

// Returns the slot that holds name, or the free one where it would go. The table must not be
// empty: the mask would wrap round, and the loop ends only at a free slot or a match.
std::size_t LaneIndex::slot_of (std::string_view name, std::size_t hash) const noexcept
{
    // Linear probing: the table is at most half full, so a free slot or the name is near.
    const std::size_t mask = slots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask)
    {
        const Slot& slot = slots[at];
        if (slot.lane == no_lane || (slot.hash == hash && lanes->hits[slot.lane].name == name))
            return at;
    }
}

const LaneHits* LaneIndex::find (std::string_view name) const noexcept
{
    const auto at = position (name);
    return at ? &lanes->hits[*at] : nullptr;
}

std::optional<std::size_t> LaneIndex::position (std::string_view name) const noexcept
{
    // An index of no lanes has no table, so slot_of must not be reached.
    if (slots.empty())
        return std::nullopt;
    const Slot& slot = slots[slot_of (name, std::hash<std::string_view> {} (name))];
    if (slot.lane == no_lane)
        return std::nullopt;
    return slot.lane;
}

std::size_t LaneIndex::first_of_name (std::size_t i) const noexcept
{
    if (repeats.empty())
        return i;
    // A pair with second 0 sorts before or equal to any entry for i, so the search lands on that
    // entry if there is one. With repeats (2, 0) and (5, 1), lane 2 gives 0, while lane 3 lands on
    // (5, 1) and gives itself.
    const auto found = std::lower_bound (repeats.begin(), repeats.end(), std::pair { i, std::size_t (0) });
    return found != repeats.end() && found->first == i ? found->second : i;
}

namespace
{

// Leaves name empty, since it is the member's key in "hits" and not part of the lane's object;
// whoever stores the lane sets it.
LaneHits read_lane (ObjectReader& r)
{
    LaneHits lane;
    lane.t = r.number_list ("t");
    lane.strength = r.number_list ("strength");
    lane.salience = r.number_list ("salience");
    lane.extras = r.take_rest();
    return lane;
}

} // namespace

LaneHits lane_hits_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    return read_lane (r);
}

LaneHits lane_hits_from_member (Json value, std::string_view hits_path, std::string_view name)
{
    ObjectReader r (std::move (value), hits_path, name);
    return read_lane (r);
}

Run run_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Run run;
    run.lane = r.text ("lane");
    run.t0 = r.number ("t0");
    run.t1 = r.number ("t1");
    run.count = r.whole ("count");
    run.salience = r.number ("salience");
    run.extras = r.take_rest();
    return run;
}

namespace
{

Lanes read_lanes (Json value, std::string_view path, LaneStream* streamed)
{
    ObjectReader r (std::move (value), std::string (path));
    Lanes lanes;
    // Without "hits" the object is "no lanes", whatever else it holds.
    if (r.has ("hits"))
    {
        // The order of these reads decides which refusal is reported when several members are
        // wrong.
        lanes.paramsId = r.text ("paramsId");
        lanes.params = r.object ("params");
        Json hits = r.take ("hits");
        if (hits.kind() != Json::Kind::object)
            throw type_error (r, "hits", "an object", hits);
        // A stream that met "hits" holds the lanes itself, so the value taken above serves only
        // for the kind check. A refusal the stream kept is thrown here, at the same point as one
        // from the tree.
        if (streamed != nullptr && streamed->used())
        {
            lanes.hits = streamed->take_lanes();
        }
        else
        {
            const std::string hits_path = r.key_path ("hits");
            auto& members = hits.as_object();
            lanes.hits.reserve (members.size());
            for (auto& [key, member] : members)
            {
                if (! is_valid_utf8 (key))
                    throw SchemaError (hits_path + ": a member name is not valid UTF-8.");
                // The key is still needed for the lane's path in refusals, so it may be moved from
                // only after this call.
                LaneHits lane = lane_hits_from_member (std::move (member), hits_path, key);
                // The object is this reader's own, so its names are taken rather than copied.
                lane.name = std::move (key);
                lanes.hits.push_back (std::move (lane));
            }
        }
        lanes.runs = read_list (r, "runs", reader<Run>());
    }
    // For an object without "hits" this keeps everything, even a "paramsId" or "runs", and with
    // paramsId unset to_json writes it all back.
    lanes.extras = r.take_rest();
    return lanes;
}

} // namespace

Lanes lanes_from_json (Json value, std::string_view path)
{
    return read_lanes (std::move (value), path, nullptr);
}

Lanes lanes_from_json (Json value, std::string_view path, LaneStream& streamed)
{
    return read_lanes (std::move (value), path, &streamed);
}

void check_writable (const Lanes& lanes, std::string_view path)
{
    const std::string p (path);
    if (! lanes.paramsId)
    {
        // Without a paramsId only the kept members are written: anything else would be lost,
        // and a kept "hits" would be read back as lane data.
        const std::string where = p + ".paramsId";
        if (! lanes.hits.empty())
            throw unwritable (where, "the member is absent while the lanes hold hits");
        if (! lanes.runs.empty())
            throw unwritable (where, "the member is absent while the lanes hold runs");
        // Only an empty object counts as no parameters; a null or a list is refused too.
        if (! (lanes.params.kind() == Json::Kind::object && lanes.params.as_object().empty()))
            throw unwritable (where, "the member is absent while the lanes hold parameters");
        check_not_kept (lanes.extras, "hits", p);
        check_writable_extras (lanes.extras, p);
        return;
    }
    check_writable_text (*lanes.paramsId, p + ".paramsId");
    if (lanes.params.kind() != Json::Kind::object)
        throw unwritable (p + ".params", "the parameters are not an object");
    check_writable_json (lanes.params, p + ".params");
    const std::string hits_path = p + ".hits";
    // Paths are made only for a lane or run that has something to check or refuse: hundreds of
    // thousands of lanes would otherwise cost a string each.
    const LaneIndex index (lanes);
    for (std::size_t i = 0; i < lanes.hits.size(); ++i)
    {
        const LaneHits& lane = lanes.hits[i];
        if (! is_valid_utf8 (lane.name))
            throw unwritable (hits_path, "a lane name is not valid UTF-8");
        // With names a, b, a the lane at 2 has its first at 0 and is refused, while the lane at 0
        // is its own first and passes.
        if (index.first_of_name (i) != i)
            throw unwritable (hits_path + "." + lane.name, "two lanes have this name and only one would be read back");
        if (! lane.extras.empty())
            check_writable_extras (lane.extras, hits_path + "." + lane.name);
    }
    for (std::size_t i = 0; i < lanes.runs.size(); ++i)
    {
        const Run& run = lanes.runs[i];
        // The condition covers both checks below, so a run that skips them has nothing they could
        // refuse.
        if (! is_valid_utf8 (run.lane) || ! run.extras.empty())
        {
            const std::string run_path = p + ".runs[" + std::to_string (i) + "]";
            check_writable_text (run.lane, run_path + ".lane");
            check_writable_extras (run.extras, run_path);
        }
    }
    check_writable_extras (lanes.extras, p);
}

} // namespace velmora
