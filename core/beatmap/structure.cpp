/*
 * Reads, writes and vets the detected form of the song. The structure's functions lead: they hand
 * the energy curve to the curve's own functions and go through the sections one by one, each with
 * a path extended by its place, so that a refusal names the exact member. On the way in, version
 * is read first, and a version below 1 ends the reading before the curve or a section is touched.
 */
#include "core/beatmap/structure.h"

#include "core/beatmap/record_version.h"
#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

#include <cstddef>

namespace velmora
{

Json DetectedSection::to_json() const
{
    Json::Object o;
    add_member (o, "t", Json (t));
    add_member (o, "name", Json (name));
    add_member (o, "colour", optional_json (colour));
    add_member (o, "cluster", Json (cluster));
    add_member (o, "energy", Json (energy));
    return append_kept_keys (std::move (o), extras);
}

Json Structure::to_json() const
{
    Json::Object o;
    // Writes version as it stands, 0 included, which structure_from_json would refuse; a record
    // that stands for "no structure" must therefore be left out by the caller.
    add_member (o, "version", Json (version));
    add_member (o, "energy", energy.to_json());
    add_member (o, "sections", write_list (sections));
    return append_kept_keys (std::move (o), extras);
}

DetectedSection detected_section_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    DetectedSection section;
    section.t = r.number ("t");
    section.name = r.text ("name");
    section.colour = r.text_or_null ("colour");
    section.cluster = r.text ("cluster");
    section.energy = r.number ("energy");
    section.extras = r.take_rest();
    return section;
}

Structure structure_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Structure structure;
    structure.version = read_record_version (r);
    structure.energy = curve_from_json (r.take ("energy"), r.key_path ("energy"));
    structure.sections = read_list (r, "sections", reader<DetectedSection>());
    structure.extras = r.take_rest();
    return structure;
}

void check_writable (const Structure& structure, std::string_view path)
{
    const std::string p (path);
    check_writable (structure.energy, p + ".energy");
    for (std::size_t i = 0; i < structure.sections.size(); ++i)
    {
        const auto& section = structure.sections[i];
        // For i = 1 and the path "structure" this gives "structure.sections[1]", and a bad name
        // there is refused under "structure.sections[1].name".
        const std::string sp = p + ".sections[" + std::to_string (i) + "]";
        check_writable_text (section.name, sp + ".name");
        if (section.colour)
            check_writable_text (*section.colour, sp + ".colour");
        check_writable_text (section.cluster, sp + ".cluster");
        check_writable_extras (section.extras, sp);
    }
    check_writable_extras (structure.extras, p);
}

} // namespace velmora
