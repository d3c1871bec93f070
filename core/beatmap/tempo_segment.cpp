/*
 * Carries one tempo segment to JSON and back, member by member, and vets its kept members before
 * writing.
 */
#include "core/beatmap/tempo_segment.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

namespace velmora
{

Json TempoSegment::to_json() const
{
    Json::Object o;
    add_member (o, "t0", Json (t0));
    add_member (o, "t1", Json (t1));
    add_member (o, "q", Json (q));
    add_member (o, "bpm", Json (bpm));
    add_member (o, "steady", Json (steady));
    add_member (o, "fixed", Json (fixed));
    return append_kept_keys (std::move (o), extras);
}

TempoSegment tempo_segment_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    TempoSegment segment;
    segment.t0 = r.number ("t0");
    segment.t1 = r.number ("t1");
    // q and bpm are read separately and not compared: a q of 0.5 s means 60 / 0.5 = 120 bpm, yet a
    // segment that says 90 is taken as it stands.
    segment.q = r.number ("q");
    segment.bpm = r.number ("bpm");
    segment.steady = r.boolean ("steady");
    segment.fixed = r.boolean ("fixed");
    segment.extras = r.take_rest();
    return segment;
}

void check_writable (const TempoSegment& segment, std::string_view path)
{
    // The segment has no text member of its own, so extras are all there is to vet.
    check_writable_extras (segment.extras, path);
}

} // namespace velmora
