/*
 * Carries a locked bar between its record and its JSON object, and vets the record before it is
 * written. Whatever the reader does not name ends up in extras and goes back out behind the known
 * members, so a read and a write keep members this code does not know.
 */
#include "core/beatmap/lock_bar.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

namespace velmora
{

Json LockBar::to_json() const
{
    Json::Object o;
    add_member (o, "t", Json (t));
    add_member (o, "num", Json (num));
    add_member (o, "den", Json (den));
    add_member (o, "beatLengths", list_json (beatLengths));
    // Tests presence, not length: a grouping that is present but empty is still written.
    if (grouping)
        add_member (o, "grouping", list_json (*grouping));
    add_member (o, "subdiv", Json (subdiv));
    add_member (o, "partial", Json (partial));
    return append_kept_keys (std::move (o), extras);
}

LockBar lock_bar_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    LockBar bar;
    bar.t = r.number ("t");
    bar.num = r.whole ("num");
    bar.den = r.whole ("den");
    bar.beatLengths = r.whole_list ("beatLengths");
    if (r.has ("grouping"))
        bar.grouping = r.whole_list ("grouping");
    bar.subdiv = r.one_of ("subdiv", subdivision_names);
    bar.partial = r.one_of ("partial", partial_bar_names);
    bar.extras = r.take_rest();
    return bar;
}

void check_writable (const LockBar& bar, std::string_view path)
{
    const std::string p (path);
    // Without a grouping of its own, the bar would write a kept "grouping" from extras, and the
    // next reading would take that for the bar's real one.
    if (! bar.grouping)
        check_not_kept (bar.extras, "grouping", p);
    check_writable_name (subdivision_names, bar.subdiv, p + ".subdiv");
    check_writable_name (partial_bar_names, bar.partial, p + ".partial");
    check_writable_extras (bar.extras, p);
}

} // namespace velmora
