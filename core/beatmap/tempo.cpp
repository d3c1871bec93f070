/*
 * Reads, writes and vets the tempo mode, its source and the segments. Writing does not test the
 * two texts, so check_writable has to run before the result of to_json is used: a default record
 * would otherwise yield an empty "mode", which the next reading refuses.
 */
#include "core/beatmap/tempo.h"

#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

namespace velmora
{

Json Tempo::to_json() const
{
    Json::Object o;
    add_member (o, "mode", Json (mode));
    add_member (o, "modeSrc", Json (modeSrc));
    add_member (o, "segments", write_list (segments));
    return append_kept_keys (std::move (o), extras);
}

Tempo tempo_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Tempo tempo;
    tempo.mode = r.one_of ("mode", tempo_mode_names);
    tempo.modeSrc = r.one_of ("modeSrc", tempo_mode_source_names);
    // Each element reaches tempo_segment_from_json through the read_record hook in
    // tempo_segment.h.
    tempo.segments = read_list (r, "segments", reader<TempoSegment>());
    tempo.extras = r.take_rest();
    return tempo;
}

void check_writable (const Tempo& tempo, std::string_view path)
{
    const std::string p (path);
    check_writable_name (tempo_mode_names, tempo.mode, p + ".mode");
    check_writable_name (tempo_mode_source_names, tempo.modeSrc, p + ".modeSrc");
    check_writable_list (tempo.segments, p + ".segments");
    check_writable_extras (tempo.extras, p);
}

} // namespace velmora
