/*
 * Converts a bar's alternative reading, and the bars nested in it, to and from JSON. The outer
 * record hands its list to read_list and write_list, which work on one AltBar at a time, and both
 * levels keep their own unread members in extras. The checks follow the same nesting, so an error
 * can name the inner bar it came from.
 */
#include "core/beatmap/bar_alternative.h"

#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

namespace velmora
{

Json AltBar::to_json() const
{
    Json::Object o;
    add_member (o, "t", Json (t));
    add_member (o, "beatCount", Json (beatCount));
    return append_kept_keys (std::move (o), extras);
}

Json BarAlternative::to_json() const
{
    Json::Object o;
    add_member (o, "t0", Json (t0));
    add_member (o, "t1", Json (t1));
    add_member (o, "bars", write_list (bars));
    add_member (o, "deltaScore", Json (deltaScore));
    if (beats)
        add_member (o, "beats", list_json (*beats));
    return append_kept_keys (std::move (o), extras);
}

AltBar alt_bar_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    AltBar bar;
    bar.t = r.number ("t");
    bar.beatCount = r.whole ("beatCount");
    bar.extras = r.take_rest();
    return bar;
}

BarAlternative bar_alternative_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    BarAlternative alt;
    alt.t0 = r.number ("t0");
    alt.t1 = r.number ("t1");
    alt.bars = read_list (r, "bars", reader<AltBar>());
    alt.deltaScore = r.number ("deltaScore");
    // A missing "beats" stays nullopt, which is distinct from an empty list: the empty list is
    // written back as a member, nullopt is not.
    if (r.has ("beats"))
        alt.beats = r.number_list ("beats");
    alt.extras = r.take_rest();
    return alt;
}

void check_writable (const AltBar& bar, std::string_view path)
{
    check_writable_extras (bar.extras, path);
}

void check_writable (const BarAlternative& alt, std::string_view path)
{
    check_writable_list (alt.bars, std::string (path) + ".bars");
    // Only the absent case can clash. A kept "beats" would otherwise pass for the alternative's
    // own beat times when read again.
    if (! alt.beats)
        check_not_kept (alt.extras, "beats", path);
    check_writable_extras (alt.extras, path);
}

} // namespace velmora
