/*
 * Edits a parsed beat-map document until it has schema version 3, before records are read from it.
 * migrate_beat_map_json first refuses what is not an object, then a wrong schema, then a version
 * outside 1 to 3. After that the steps run in ascending order, each taking the document by value
 * and returning it, so one tree is moved along the chain. migration_keeps_lanes repeats the schema
 * and version tests as a yes or no answer and has to change together with them.
 */
#include "core/document/migration.h"

#include "core/document/object_reader.h"
#include "core/document/schema_error.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmora
{
namespace
{

// The largest id is left out when the highest is sought, so that adding 1 to the result cannot
// overflow.
constexpr std::int64_t largest_id = std::numeric_limits<std::int64_t>::max();

// Takes the version as text because a number too large for 64 bits, held as digits, is quoted
// through here too.
std::string newer_version (const std::string& version)
{
    return "file.schemaVersion: this file has schema version " + version
           + ", written by a newer Velmora. This version reads up to schema version "
           + std::to_string (beat_map_schema_version) + ".";
}

std::string no_migration (const std::string& version)
{
    return "file.schemaVersion: no migration from schema version " + version + " is known.";
}

void check_schema (const Json& document)
{
    const Json* schema = document.find ("schema");
    if (schema != nullptr && schema->kind() == Json::Kind::text && schema->as_text() == beat_map_schema_id)
        return;
    // A missing "schema" is reported in the same words as an explicit null.
    std::string found = "null";
    if (schema != nullptr)
    {
        try
        {
            found = schema->dump_ascii();
        }
        catch (const std::domain_error&)
        {
            // Only a value built in memory can hold a number JSON cannot show.
            found = std::string (kind_name (*schema));
        }
    }
    throw SchemaError (std::string ("file.schema: expected \"") + beat_map_schema_id + "\", found " + found
                       + ". This is not a Velmora beat map.");
}

// The document's version, refused unless it is 1, 2 or 3.
std::int64_t checked_version (const Json& document)
{
    const Json* version = document.find ("schemaVersion");
    if (version != nullptr && version->kind() == Json::Kind::whole)
    {
        const std::int64_t v = version->as_int();
        if (v > beat_map_schema_version)
            throw SchemaError (newer_version (std::to_string (v)));
        if (v <= 0)
            throw SchemaError (no_migration (std::to_string (v)));
        return v;
    }
    if (version != nullptr && version->kind() == Json::Kind::big_whole)
    {
        // A number held as digits lies outside the 64-bit range, so its sign alone decides:
        // negative has no migration, positive is newer.
        const auto& digits = version->as_big_integer();
        throw SchemaError (digits.starts_with ("-") ? no_migration (digits) : newer_version (digits));
    }
    // A fraction ends here as well: version 3.0 is refused, although an id of 3.0 is counted by
    // counted_id.
    throw SchemaError ("file.schemaVersion: expected a whole number.");
}

// Sets lanes with content aside under "lanesV1" and leaves an empty object in their place. Lanes
// that are missing, empty or not an object stay as they are.
Json migrate_v1_to_v2 (Json document)
{
    document.set ("schemaVersion", Json (std::int64_t { 2 }));
    const Json* lanes = document.find ("lanes");
    if (lanes != nullptr && lanes->kind() == Json::Kind::object && ! lanes->as_object().empty())
    {
        // A copy, because lanes points into the document that the next two calls change.
        Json old_lanes = *lanes;
        document.set ("lanesV1", std::move (old_lanes));
        document.set ("lanes", Json::object());
    }
    return document;
}

// The id an entry counts with, or nothing when it is ignored.
std::optional<std::int64_t> counted_id (const Json& entry)
{
    const Json* id = entry.find ("id");
    if (id == nullptr)
        return std::nullopt;
    if (id->kind() == Json::Kind::whole)
        return id->as_int();
    if (id->kind() == Json::Kind::fraction)
    {
        // 7.0 counts as 7, while 7.5 is ignored. The bound lies below 2^63 (about 9.22e18), so the
        // cast is defined; it also stops infinity, which equals its own floor.
        const double d = id->as_double();
        if (d == std::floor (d) && std::fabs (d) < 9e18)
            return static_cast<std::int64_t> (d);
    }
    return std::nullopt;
}

// One more than the highest counted id. The search starts from 0, so negative ids have no effect
// and a missing or empty list gives 1. Ids 4, 9.0 and 12.5 give 10.
std::int64_t next_free_id (const Json* list)
{
    std::int64_t highest = 0;
    if (list != nullptr && list->kind() == Json::Kind::list)
        for (const auto& entry : list->as_list())
            if (const auto id = counted_id (entry))
                if (*id > highest && *id < largest_id)
                    highest = *id;
    return highest + 1;
}

} // namespace

Json migrate_v2_to_v3 (Json document)
{
    document.set ("schemaVersion", Json (beat_map_schema_version));

    // Existing "nextIds" are kept without being compared with the ids in use.
    if (document.find ("nextIds") == nullptr)
    {
        Json::Object next_ids;
        for (const char* key : { "beats", "bars", "sections", "cues", "constraints" })
            next_ids.emplace_back (key, Json (next_free_id (document.find (key))));
        document.set ("nextIds", Json (std::move (next_ids)));
    }

    if (Json* cues = document.find ("cues"); cues != nullptr && cues->kind() == Json::Kind::list)
    {
        for (auto& cue : cues->as_list())
        {
            // An entry that is not an object cannot be given members; it stays in the list
            // unchanged.
            if (cue.kind() != Json::Kind::object)
                continue;
            if (cue.find ("src") == nullptr)
                cue.set ("src", Json ("user"));
            if (cue.find ("lane") == nullptr)
                cue.set ("lane", Json());
            if (cue.find ("salience") == nullptr)
                cue.set ("salience", Json());
        }
    }
    return document;
}

bool migration_keeps_lanes (const Json& document) noexcept
{
    // Only version 1 moves the lanes; every other document the migration takes it leaves them.
    const Json* schema = document.find ("schema");
    const Json* version = document.find ("schemaVersion");
    // Each kind is tested before the value is read as that kind. The order matters doubly here,
    // since an exception leaving a noexcept function ends the program.
    return schema != nullptr && schema->kind() == Json::Kind::text && schema->as_text() == beat_map_schema_id
           && version != nullptr && version->kind() == Json::Kind::whole && version->as_int() >= 2
           && version->as_int() <= beat_map_schema_version;
}

Json migrate_beat_map_json (Json document)
{
    if (document.kind() != Json::Kind::object)
        throw SchemaError ("file: expected an object, found " + std::string (kind_name (document)) + ".");
    check_schema (document);
    // Read once, before the steps overwrite "schemaVersion". The variable keeps the starting
    // version, so a document of version 1 meets both conditions below and goes from 1 to 2 to 3.
    const std::int64_t version = checked_version (document);
    if (version == 1)
        document = migrate_v1_to_v2 (std::move (document));
    if (version <= 2)
        document = migrate_v2_to_v3 (std::move (document));
    return document;
}

} // namespace velmora
