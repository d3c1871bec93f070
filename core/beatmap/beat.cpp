/*
 * Maps a beat to its JSON object and back, carrying unread members along in extras, and checks
 * that its enumerated texts are ones the reader accepts. The same name lists serve beat_from_json
 * and check_writable, so a name added to a list is accepted by both.
 */
#include "core/beatmap/beat.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

#include <algorithm>

namespace velmora
{

Json Beat::to_json() const
{
    Json::Object o;
    add_member (o, "id", Json (id));
    add_member (o, "t", Json (t));
    // This key is written even without a value, as null, and number_or_null reads it back. That is
    // why the check has no test for a kept "tModel".
    add_member (o, "tModel", optional_json (tModel));
    add_member (o, "conf", Json (conf));
    add_member (o, "src", Json (src));
    add_member (o, "locked", Json (locked));
    add_member (o, "flags", list_json (flags));
    return append_kept_keys (std::move (o), extras);
}

bool Beat::has_flag (std::string_view name) const noexcept
{
    return std::find (flags.begin(), flags.end(), name) != flags.end();
}

Beat beat_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Beat beat;
    beat.id = r.whole ("id");
    beat.t = r.number ("t");
    beat.tModel = r.number_or_null ("tModel");
    beat.conf = r.number ("conf");
    beat.src = r.one_of ("src", beat_source_names);
    beat.locked = r.boolean ("locked");
    beat.flags = r.each_of ("flags", beat_flag_names);
    beat.extras = r.take_rest();
    return beat;
}

void check_writable (const Beat& beat, std::string_view path)
{
    const std::string p (path);
    check_writable_name (beat_source_names, beat.src, p + ".src");
    check_writable_names (beat_flag_names, beat.flags, p + ".flags");
    check_writable_extras (beat.extras, p);
}

} // namespace velmora
