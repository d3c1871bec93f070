/*
 * Converts a bar-and-beat position to and from its JSON object and checks its kept members for
 * writing; what the reader does not consume travels in extras and is written after the three named
 * members.
 */
#include "core/beatmap/grid_position.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

namespace velmora
{

Json GridPosition::to_json() const
{
    Json::Object o;
    add_member (o, "barId", Json (barId));
    add_member (o, "beat", Json (beat));
    add_member (o, "frac", Json (frac));
    return append_kept_keys (std::move (o), extras);
}

GridPosition grid_position_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    GridPosition position;
    position.barId = r.whole ("barId");
    position.beat = r.whole ("beat");
    position.frac = r.number ("frac");
    // Has to follow the three named reads, since it collects whatever they left over.
    position.extras = r.take_rest();
    return position;
}

void check_writable (const GridPosition& position, std::string_view path)
{
    check_writable_extras (position.extras, path);
}

} // namespace velmora
