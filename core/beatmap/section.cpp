/*
 * Turns a section into JSON and back, and vets it before writing. An absent colour or barId
 * travels as null rather than being left out, because the reader requires both members; null comes
 * back as absent. Nothing here works out barId or onGrid from t: they are carried as given.
 */
#include "core/beatmap/section.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

namespace velmora
{

Json Section::to_json() const
{
    Json::Object o;
    add_member (o, "id", Json (id));
    add_member (o, "t", Json (t));
    add_member (o, "name", Json (name));
    add_member (o, "colour", optional_json (colour));
    add_member (o, "src", Json (src));
    add_member (o, "barId", optional_json (barId));
    add_member (o, "onGrid", Json (onGrid));
    return append_kept_keys (std::move (o), extras);
}

Section section_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Section section;
    section.id = r.whole ("id");
    section.t = r.number ("t");
    section.name = r.text ("name");
    section.colour = r.text_or_null ("colour");
    section.src = r.one_of ("src", section_source_names);
    section.barId = r.whole_or_null ("barId");
    section.onGrid = r.boolean ("onGrid");
    // Must stay last: it hands over what no call above has consumed, so a member read after it
    // would already sit in extras.
    section.extras = r.take_rest();
    return section;
}

void check_writable (const Section& section, std::string_view path)
{
    const std::string p (path);
    check_writable_text (section.name, p + ".name");
    if (section.colour)
        check_writable_text (*section.colour, p + ".colour");
    check_writable_name (section_source_names, section.src, p + ".src");
    check_writable_extras (section.extras, p);
}

} // namespace velmora
