#pragma once

#include "core/json/json.h"
#include "core/json/kept_members.h"

#include <string>
#include <string_view>

namespace velmora
{

/** Which document and which revision of it a map is. */
struct DocIdentity
{
    std::string docId;      ///< random UUID v4 (lower case), given once and kept by every edit and save
    std::string revisionId; ///< a new UUID of the same form for every edit
    std::string modified;   ///< UTC, "YYYY-MM-DDThh:mm:ssZ"
    std::string appVersion; ///< version text of the program that built the map
    KeptMembers extras;     ///< members the reader did not consume

    /** "docId", "revisionId", "modified", "appVersion", then extras. */
    [[nodiscard]] Json to_json() const;
};

/** Reads the document's "doc" (path "doc"); every member is required text, valid UTF-8, and
    is taken as it stands (the forms of the UUIDs and the time are not judged).
    @throws SchemaError */
[[nodiscard]] DocIdentity doc_from_json (Json value, std::string_view path);

/** Refuses texts or kept members that are not UTF-8. @throws SchemaError */
void check_writable (const DocIdentity& doc, std::string_view path);

} // namespace velmora
