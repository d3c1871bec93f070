#include "core/beatmap/lanes.h"

#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/text/utf8.h"

#include <cstddef>
#include <unordered_set>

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

const LaneHits* Lanes::find (std::string_view name) const noexcept
{
    for (const auto& lane : hits)
        if (lane.name == name)
            return &lane;
    return nullptr;
}

LaneIndex::LaneIndex (const Lanes& l)
    : lanes (&l)
{
    positions.reserve (l.hits.size());
    for (std::size_t i = 0; i < l.hits.size(); ++i)
        positions.try_emplace (l.hits[i].name, i);
}

const LaneHits* LaneIndex::find (std::string_view name) const noexcept
{
    const auto at = position (name);
    return at ? &lanes->hits[*at] : nullptr;
}

std::optional<std::size_t> LaneIndex::position (std::string_view name) const noexcept
{
    const auto found = positions.find (name);
    if (found == positions.end())
        return std::nullopt;
    return found->second;
}

LaneHits lane_hits_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    LaneHits lane;
    lane.t = r.number_list ("t");
    lane.strength = r.number_list ("strength");
    lane.salience = r.number_list ("salience");
    lane.extras = r.take_rest();
    return lane;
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

Lanes lanes_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Lanes lanes;
    // Without "hits" the object is "no lanes", whatever else it holds.
    if (r.has ("hits"))
    {
        lanes.paramsId = r.text ("paramsId");
        lanes.params = r.object ("params");
        Json hits = r.take ("hits");
        if (hits.kind() != Json::Kind::object)
            throw type_error (r, "hits", "an object", hits);
        const std::string hits_path = r.key_path ("hits");
        auto& members = hits.as_object();
        lanes.hits.reserve (members.size());
        for (auto& [key, member] : members)
        {
            if (! is_valid_utf8 (key))
                throw SchemaError (hits_path + ": a member name is not valid UTF-8.");
            LaneHits lane = lane_hits_from_json (std::move (member), hits_path + "." + key);
            lane.name = key;
            lanes.hits.push_back (std::move (lane));
        }
        lanes.runs = read_list (r, "runs", reader<Run>());
    }
    lanes.extras = r.take_rest();
    return lanes;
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
    std::unordered_set<std::string_view> names;
    names.reserve (lanes.hits.size());
    for (const auto& lane : lanes.hits)
    {
        if (! is_valid_utf8 (lane.name))
            throw unwritable (hits_path, "a lane name is not valid UTF-8");
        const std::string lane_path = hits_path + "." + lane.name;
        if (! names.insert (lane.name).second)
            throw unwritable (lane_path, "two lanes have this name and only one would be read back");
        check_writable_extras (lane.extras, lane_path);
    }
    for (std::size_t i = 0; i < lanes.runs.size(); ++i)
    {
        const std::string run_path = p + ".runs[" + std::to_string (i) + "]";
        check_writable_text (lanes.runs[i].lane, run_path + ".lane");
        check_writable_extras (lanes.runs[i].extras, run_path);
    }
    check_writable_extras (lanes.extras, p);
}

} // namespace velmora
