/*
 * Moves a map's document identity to and from JSON and checks its texts before writing. None of
 * the four members is optional, so writing gives each one unconditionally, and reading takes each
 * one before the remainder goes to extras. The check concerns encoding alone: a malformed id or
 * time passes through reading and writing as it stands.
 */
#include "core/beatmap/doc_identity.h"

#include "core/document/object_reader.h"
#include "core/document/record_writer.h"
#include "core/document/write_checks.h"

namespace velmora
{

Json DocIdentity::to_json() const
{
    Json::Object o;
    add_member (o, "docId", Json (docId));
    add_member (o, "revisionId", Json (revisionId));
    add_member (o, "modified", Json (modified));
    add_member (o, "appVersion", Json (appVersion));
    return append_kept_keys (std::move (o), extras);
}

DocIdentity doc_from_json (Json value, std::string_view path)
{
    ObjectReader r (std::move (value), std::string (path));
    DocIdentity doc;
    doc.docId = r.text ("docId");
    doc.revisionId = r.text ("revisionId");
    doc.modified = r.text ("modified");
    doc.appVersion = r.text ("appVersion");
    doc.extras = r.take_rest();
    return doc;
}

void check_writable (const DocIdentity& doc, std::string_view path)
{
    const std::string p (path);
    check_writable_text (doc.docId, p + ".docId");
    check_writable_text (doc.revisionId, p + ".revisionId");
    check_writable_text (doc.modified, p + ".modified");
    check_writable_text (doc.appVersion, p + ".appVersion");
    check_writable_extras (doc.extras, p);
}

} // namespace velmora
