/*
 * Writes a whole beat map as one JSON document, checks that it can be read back, and keeps the id
 * counters ahead of the ids in use. Both public writers go through map_document and differ only in
 * whether lanes and evidence are filled in. The shared parts are dereferenced without a test, so
 * this code relies on their never being null. After elements with ids of their own are added,
 * raise_next_ids has to run before a new id is taken from nextIds.
 */
#include "core/beatmap/beat_map.h"

#include "core/document/migration.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

#include <limits>

namespace velmora
{
namespace
{

// Moves the counter past one id. With next at 5, id 9 gives 10, id 5 gives 6 and id 3 changes
// nothing, so the order in which ids are seen does not matter.
void raise_by (std::int64_t& next, std::int64_t id) noexcept
{
    // The largest id is passed over so that the counter cannot overflow.
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    if (id >= next && id < largest)
        next = id + 1;
}

template <typename List>
void raise_counter (std::int64_t& next, const List& elements) noexcept
{
    for (const auto& element : elements)
        raise_by (next, element.id);
}

Json map_document (const BeatMap& map, bool with_lanes_and_evidence)
{
    Json::Object o;
    add_member (o, "schema", Json (beat_map_schema_id));
    add_member (o, "schemaVersion", Json (map.schemaVersion));
    add_member (o, "doc", map.doc.to_json());
    add_member (o, "nextIds", map.nextIds.to_json());
    add_member (o, "source", map.source.to_json());
    add_member (o, "engine", map.engine->to_json());
    add_member (o, "tempo", map.tempo->to_json());
    add_member (o, "sections", write_list (map.sections));
    add_member (o, "cues", write_list (map.cues));
    add_member (o, "bars", write_list (*map.bars));
    add_member (o, "beats", write_list (*map.beats));
    add_member (o, "constraints", write_list (map.constraints));
    // The key stays in place with a null value when the part is left out, so both forms of the
    // document have the same members in the same order.
    add_member (o, "lanes", with_lanes_and_evidence ? map.lanes->to_json() : Json());
    add_member (o, "evidence", with_lanes_and_evidence ? map.evidence->to_json() : Json());
    // Version 0 marks a part the map does not have, and its key is then omitted. check_writable
    // tests the same condition, and the two must stay in step.
    if (map.structure->version > 0)
        add_member (o, "structure", map.structure->to_json());
    if (map.vocals->version > 0)
        add_member (o, "vocals", map.vocals->to_json());
    return append_kept_keys (std::move (o), map.extras);
}

} // namespace

Json NextIds::to_json() const
{
    Json::Object o;
    add_member (o, "beats", Json (beats));
    add_member (o, "bars", Json (bars));
    add_member (o, "sections", Json (sections));
    add_member (o, "cues", Json (cues));
    add_member (o, "constraints", Json (constraints));
    return append_kept_keys (std::move (o), extras);
}

void BeatMap::raise_next_ids() noexcept
{
    raise_counter (nextIds.beats, *beats);
    raise_counter (nextIds.bars, *bars);
    raise_counter (nextIds.sections, sections);
    raise_counter (nextIds.cues, cues);
    raise_counter (nextIds.constraints, constraints);
}

void BeatMap::raise_next_ids (const BeatMap& before)
{
    // The shortcut below rests on shared cues lying under this map's counter. If before's counter
    // is 40 and this one is 10, a shared cue with id 25 would be skipped and its id could be given
    // out again, so every cue is scanned instead.
    if (nextIds.cues < before.nextIds.cues)
        return raise_next_ids();
    raise_counter (nextIds.beats, *beats);
    raise_counter (nextIds.bars, *bars);
    raise_counter (nextIds.sections, sections);
    // Only cues in chunks that before does not hold are visited. With both counters at 40, a new
    // cue with id 57 raises this one to 58, while the shared cues are all below 40 already.
    cues.for_each_unshared (before.cues, [this] (std::size_t, const Cue& cue) { raise_by (nextIds.cues, cue.id); });
    raise_counter (nextIds.constraints, constraints);
}

Json BeatMap::to_json() const
{
    return map_document (*this, true);
}

Json BeatMap::to_json_without_lanes_and_evidence() const
{
    return map_document (*this, false);
}

void check_writable (const BeatMap& map)
{
    check_writable (map.doc, "doc");
    check_writable_extras (map.nextIds.extras, "nextIds");
    check_writable (map.source, "source");
    check_writable (*map.engine, "engine");
    check_writable (*map.tempo, "tempo");
    check_writable_list (map.sections, "sections");
    check_writable_list (map.cues, "cues");
    check_writable_list (*map.bars, "bars");
    check_writable_list (*map.beats, "beats");
    check_writable_list (map.constraints, "constraints");
    check_writable (*map.lanes, "lanes");
    check_writable (*map.evidence, "evidence", map.source.durationSec);
    // A part that is not written must not have a namesake in extras, or the reader would take the
    // kept member for the real part.
    if (map.structure->version > 0)
        check_writable (*map.structure, "structure");
    else
        check_not_kept (map.extras, "structure", "file");
    if (map.vocals->version > 0)
        check_writable (*map.vocals, "vocals");
    else
        check_not_kept (map.extras, "vocals", "file");
    check_writable_extras (map.extras, "file");
}

} // namespace velmora
