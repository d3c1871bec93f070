/*
 * Writes the record of the engine behind a map as JSON, reads it back and checks it before
 * writing. The model's id and hash may be absent, which the document shows as null. The parameter
 * set travels through as one JSON value whose members are not interpreted, and unknown members of
 * the record itself go to extras.
 */
#include "core/beatmap/engine.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

namespace velmora
{

Json Engine::to_json() const
{
    Json::Object o;
    add_member (o, "name", Json (name));
    add_member (o, "version", Json (version));
    add_member (o, "modelId", optional_json (modelId));
    add_member (o, "modelSha256", optional_json (modelSha256));
    add_member (o, "frontendVer", Json (frontendVer));
    add_member (o, "featuresVer", Json (featuresVer));
    add_member (o, "paramsId", Json (paramsId));
    add_member (o, "params", params);
    return append_kept_keys (std::move (o), extras);
}

Engine engine_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    Engine engine;
    engine.name = r.text ("name");
    engine.version = r.text ("version");
    engine.modelId = r.text_or_null ("modelId");
    engine.modelSha256 = r.text_or_null ("modelSha256");
    engine.frontendVer = r.text ("frontendVer");
    engine.featuresVer = r.text ("featuresVer");
    engine.paramsId = r.text ("paramsId");
    engine.params = r.object ("params");
    engine.extras = r.take_rest();
    return engine;
}

void check_writable (const Engine& engine, std::string_view path)
{
    const std::string p (path);
    check_writable_text (engine.name, p + ".name");
    check_writable_text (engine.version, p + ".version");
    if (engine.modelId)
        check_writable_text (*engine.modelId, p + ".modelId");
    // Checked apart from the id, since either of the two may be present without the other.
    if (engine.modelSha256)
        check_writable_text (*engine.modelSha256, p + ".modelSha256");
    check_writable_text (engine.frontendVer, p + ".frontendVer");
    check_writable_text (engine.featuresVer, p + ".featuresVer");
    check_writable_text (engine.paramsId, p + ".paramsId");
    // The reader takes params only as an object, but in memory the field is a plain Json value
    // that can be given another kind, so the kind is tested before the texts inside.
    if (engine.params.kind() != Json::Kind::object)
        throw unwritable (p + ".params", "the parameter set is not an object");
    check_writable_json (engine.params, p + ".params");
    check_writable_extras (engine.extras, p);
}

} // namespace velmora
