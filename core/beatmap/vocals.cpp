/*
 * Reads, writes and vets the record of where someone sings. The version is read first, so a record
 * below 1 is refused before its other members are looked at. The singing curve goes through the
 * curve's own functions, and the elements of the two lists reach their readers through the
 * read_record overloads in the header, picked by element type. Each level keeps its own unknown
 * members, so those of a passage stay with that passage.
 */
#include "core/beatmap/vocals.h"

#include "core/beatmap/record_version.h"
#include "core/document/list_reader.h"
#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

#include <cstddef>

namespace velmora
{

Json VocalPassage::to_json() const
{
    Json::Object o;
    add_member (o, "t0", Json (t0));
    add_member (o, "t1", Json (t1));
    return append_kept_keys (std::move (o), extras);
}

Json PartVocals::to_json() const
{
    Json::Object o;
    add_member (o, "t", Json (t));
    add_member (o, "sung", Json (sung));
    return append_kept_keys (std::move (o), extras);
}

Json Vocals::to_json() const
{
    Json::Object o;
    // Version 0 would be written too, though vocals_from_json refuses it; the caller has to leave
    // such a record out.
    add_member (o, "version", Json (version));
    add_member (o, "model", Json (model));
    add_member (o, "modelId", Json (modelId));
    add_member (o, "modelSha256", Json (modelSha256));
    add_member (o, "rules", Json (rules));
    add_member (o, "singing", singing.to_json());
    add_member (o, "passages", write_list (passages));
    add_member (o, "parts", write_list (parts));
    add_member (o, "sure", Json (sure));
    return append_kept_keys (std::move (o), extras);
}

VocalPassage vocal_passage_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    VocalPassage passage;
    passage.t0 = r.number ("t0");
    passage.t1 = r.number ("t1");
    passage.extras = r.take_rest();
    return passage;
}

PartVocals part_vocals_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    PartVocals part;
    part.t = r.number ("t");
    part.sung = r.number ("sung");
    part.extras = r.take_rest();
    return part;
}

Vocals vocals_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Vocals vocals;
    vocals.version = read_record_version (r);
    vocals.model = r.text ("model");
    // Not compared with the start of modelSha256: both texts are kept as found.
    vocals.modelId = r.text ("modelId");
    vocals.modelSha256 = r.text ("modelSha256");
    vocals.rules = r.text ("rules");
    // Taking the curve out of the reader keeps it from turning up in extras as well; it gets its
    // full path, "vocals.singing", for its own refusals.
    vocals.singing = curve_from_json (r.take ("singing"), r.key_path ("singing"));
    vocals.passages = read_list (r, "passages", reader<VocalPassage>());
    vocals.parts = read_list (r, "parts", reader<PartVocals>());
    vocals.sure = r.number ("sure");
    vocals.extras = r.take_rest();
    return vocals;
}

void check_writable (const Vocals& vocals, std::string_view path)
{
    const std::string p (path);
    check_writable_text (vocals.model, p + ".model");
    check_writable_text (vocals.modelId, p + ".modelId");
    check_writable_text (vocals.modelSha256, p + ".modelSha256");
    check_writable_text (vocals.rules, p + ".rules");
    check_writable (vocals.singing, p + ".singing");
    // Passages and parts hold only numbers besides their kept members, so extras are all there is
    // to vet in them. The index names the element, counted from 0: the third passage is
    // "vocals.passages[2]".
    for (std::size_t i = 0; i < vocals.passages.size(); ++i)
        check_writable_extras (vocals.passages[i].extras, p + ".passages[" + std::to_string (i) + "]");
    for (std::size_t i = 0; i < vocals.parts.size(); ++i)
        check_writable_extras (vocals.parts[i].extras, p + ".parts[" + std::to_string (i) + "]");
    check_writable_extras (vocals.extras, p);
}

} // namespace velmora
