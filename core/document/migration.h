#pragma once

// Documents of schema versions 1 and 2 are brought to version 3 by editing their JSON, step
// by step, before the reader sees them. Migration knows nothing of the records: whatever a
// step leaves that version 3 does not accept is refused later by the reader.

#include "core/json/json.h"

#include <cstdint>

namespace velmora
{

/** The schema id every beat-map document names under "schema". */
inline constexpr const char* beat_map_schema_id = "velmora.beatmap";

/** The schema version this program writes and the highest it reads. */
inline constexpr std::int64_t beat_map_schema_version = 3;

/** The parsed document brought to version 3: checks that it is an object, its "schema" and
    its "schemaVersion", then runs the steps from its version on. A version-3 document comes
    back unchanged.
    @throws SchemaError "file: expected an object, found <kind>.", the "file.schema: expected
    "velmora.beatmap", found <found>. This is not a Velmora beat map." refusal, or one of the
    "file.schemaVersion: ..." refusals (a newer version, no known migration, not a whole
    number). */
[[nodiscard]] Json migrate_beat_map_json (Json document);

/** Whether migrate_beat_map_json takes document as it is and leaves its "lanes" as they stand:
    an object of this schema at version 2 or 3. For a reader that reads the lanes before the
    document is migrated. Never throws. */
[[nodiscard]] bool migration_keeps_lanes (const Json& document) noexcept;

/** A version-2 document object at version 3: "schemaVersion" set to 3 in place; "nextIds"
    built from the ids in use and appended when missing; each cue object given "src": "user",
    "lane": null and "salience": null where it lacks them. Never throws; the caller has made
    sure of the schema and the version. */
[[nodiscard]] Json migrate_v2_to_v3 (Json document);

} // namespace velmora
