/*
 * Turns a cue into JSON and back, checks one before it is written, and keeps the cue's note inside
 * its free data value. Reading takes the known members one by one and leaves the remainder in
 * extras, which writing appends after the known ones. The check follows the reader's rules, so
 * that a cue it accepts can be opened again.
 */
#include "core/beatmap/cue.h"

#include "core/document/document_texts.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"
#include "core/enums/name_lists.h"

namespace velmora
{

void Cue::set_note (std::string_view note)
{
    if (! note.empty())
    {
        // Data of another kind, such as a number or a list, is replaced and lost here, because the
        // note needs an object to live in.
        if (data.kind() != Json::Kind::object)
            data = Json::object();
        data.set ("note", Json (std::string (note)));
        return;
    }
    if (data.kind() != Json::Kind::object)
        return;
    data.erase ("note");
    // Other members keep data an object. Setting a note on null data and clearing it again goes
    // from null to an object with "note", to an empty object, and back to null.
    if (data.as_object().empty())
        data = Json();
}

std::string cue_note (const Cue& cue)
{
    const Json* note = cue.data.find ("note");
    return note != nullptr && note->kind() == Json::Kind::text ? note->as_text() : std::string();
}

Json Cue::to_json() const
{
    Json::Object o;
    add_member (o, "id", Json (id));
    add_member (o, "t", Json (t));
    add_member (o, "name", Json (name));
    add_member (o, "kind", Json (kind));
    add_member (o, "colour", optional_json (colour));
    add_member (o, "data", data);
    add_member (o, "src", Json (src));
    add_member (o, "lane", optional_json (lane));
    add_member (o, "salience", optional_json (salience));
    if (score)
        add_member (o, "score", Json (*score));
    if (suggestion)
        add_member (o, "suggestion", Json (*suggestion));
    add_member (o, "pos", pos ? pos->to_json() : Json());
    return append_kept_keys (std::move (o), extras);
}

Cue cue_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Cue cue;
    cue.id = r.whole ("id");
    cue.t = r.number ("t");
    cue.name = r.text ("name");
    cue.kind = r.text ("kind");
    cue.colour = r.text_or_null ("colour");
    cue.data = r.take ("data");
    // No typed read looks inside data, so its texts are checked separately here.
    check_document_texts (cue.data, r.key_path ("data"));
    cue.src = r.one_of ("src", cue_source_names);
    cue.lane = r.text_or_null ("lane");
    cue.salience = r.number_or_null ("salience");
    // A null score is read as absent, so writing leaves the member out instead of giving the null
    // back.
    if (r.has ("score"))
        cue.score = r.number_or_null ("score");
    if (r.has ("suggestion"))
        cue.suggestion = r.text_or_null ("suggestion");
    Json pos = r.take ("pos");
    if (pos.kind() != Json::Kind::null)
        cue.pos = grid_position_from_json (std::move (pos), r.key_path ("pos"));
    cue.extras = r.take_rest();
    return cue;
}

void check_writable (const Cue& cue, std::string_view path)
{
    const std::string p (path);
    check_writable_text (cue.name, p + ".name");
    check_writable_text (cue.kind, p + ".kind");
    if (cue.colour)
        check_writable_text (*cue.colour, p + ".colour");
    check_writable_json (cue.data, p + ".data");
    check_writable_name (cue_source_names, cue.src, p + ".src");
    if (cue.lane)
        check_writable_text (*cue.lane, p + ".lane");
    // An absent score is not written, so a kept member of that name would take its place and be
    // read back as the score.
    if (! cue.score)
        check_not_kept (cue.extras, "score", p);
    if (cue.suggestion)
        check_writable_text (*cue.suggestion, p + ".suggestion");
    else
        check_not_kept (cue.extras, "suggestion", p);
    if (cue.pos)
        check_writable (*cue.pos, p + ".pos");
    check_writable_extras (cue.extras, p);
}

} // namespace velmora
