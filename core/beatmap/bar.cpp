/*
 * Turns a bar into a JSON object and back, and refuses a bar that could not be read again. Reading
 * takes the known members out of an ObjectReader and leaves the rest in extras; writing puts those
 * extras after the known members, so a round trip keeps them. to_json does not call
 * check_writable, so a caller that needs the refusal runs it first. A new member needs a line in
 * both directions, and one in the check when it is optional or limited to a name list.
 */
#include "core/beatmap/bar.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

#include <algorithm>

namespace velmora
{

Json Bar::to_json() const
{
    Json::Object o;
    add_member (o, "id", Json (id));
    add_member (o, "startBeatId", Json (startBeatId));
    add_member (o, "beatCount", Json (beatCount));
    add_member (o, "num", Json (num));
    add_member (o, "den", Json (den));
    add_member (o, "beatLengths", list_json (beatLengths));
    // An absent grouping leaves the key out instead of writing null, because the reader takes a
    // present key for a list.
    if (grouping)
        add_member (o, "grouping", list_json (*grouping));
    add_member (o, "subdiv", Json (subdiv));
    add_member (o, "partial", Json (partial));
    add_member (o, "conf", Json (conf));
    add_member (o, "meterSrc", Json (meterSrc));
    add_member (o, "sigConf", Json (sigConf));
    add_member (o, "flags", list_json (flags));
    if (alt)
        add_member (o, "alt", alt->to_json());
    return append_kept_keys (std::move (o), extras);
}

bool Bar::has_flag (std::string_view name) const noexcept
{
    return std::find (flags.begin(), flags.end(), name) != flags.end();
}

Bar bar_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Bar bar;
    bar.id = r.whole ("id");
    bar.startBeatId = r.whole ("startBeatId");
    bar.beatCount = r.whole ("beatCount");
    bar.num = r.whole ("num");
    bar.den = r.whole ("den");
    bar.beatLengths = r.whole_list ("beatLengths");
    if (r.has ("grouping"))
        bar.grouping = r.whole_list ("grouping");
    bar.subdiv = r.one_of ("subdiv", subdivision_names);
    bar.partial = r.one_of ("partial", partial_bar_names);
    bar.conf = r.number ("conf");
    bar.meterSrc = r.one_of ("meterSrc", meter_source_names);
    bar.sigConf = r.one_of ("sigConf", signature_confidence_names);
    bar.flags = r.each_of ("flags", bar_flag_names);
    if (r.has ("alt"))
        bar.alt = bar_alternative_from_json (r.take ("alt"), r.key_path ("alt"));
    // This comes after every named read: a member not yet consumed here would land in extras and
    // be written twice.
    bar.extras = r.take_rest();
    return bar;
}

void check_writable (const Bar& bar, std::string_view path)
{
    const std::string p (path);
    // With no grouping set, a kept "grouping" would be written from extras and come back as the
    // bar's own grouping on the next read.
    if (! bar.grouping)
        check_not_kept (bar.extras, "grouping", p);
    check_writable_name (subdivision_names, bar.subdiv, p + ".subdiv");
    check_writable_name (partial_bar_names, bar.partial, p + ".partial");
    check_writable_name (meter_source_names, bar.meterSrc, p + ".meterSrc");
    check_writable_name (signature_confidence_names, bar.sigConf, p + ".sigConf");
    check_writable_names (bar_flag_names, bar.flags, p + ".flags");
    if (bar.alt)
        check_writable (*bar.alt, p + ".alt");
    else
        check_not_kept (bar.extras, "alt", p);
    check_writable_extras (bar.extras, p);
}

} // namespace velmora
