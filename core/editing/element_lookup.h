#pragma once

// Finding the marker or section a command names by its id, for changing it in the working copy.

#include "core/beatmap/cue.h"
#include "core/beatmap/section.h"

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>

namespace velmora
{

struct BeatMap;
struct CommandOutcome;

/** The marker with that id. @throws Refused "There is no marker with id 12." */
[[nodiscard]] Cue& cue_by_id (BeatMap& map, std::int64_t id);

/** Where the snapshot's index of a command's working map puts the marker with that id; none
    without an index or where it does not find the marker. */
[[nodiscard]] std::optional<std::size_t> indexed_place (const CommandOutcome& work, std::int64_t id);

/** As above, in a command's working map: found through the snapshot's index when the command
    has one, so that a line naming one marker does not look at every marker. */
[[nodiscard]] Cue& cue_by_id (CommandOutcome& work, std::int64_t id);

/** Finds the markers a command names by id, as cue_by_id does, in one pass over the map's
    markers once a command names many, so that a bulk command stays linear. Valid while the
    map's marker list keeps its elements in place. */
class CueLookup
{
public:
    CueLookup (BeatMap& map, std::size_t named);
    /** For a command's working map, the named markers found at once through the snapshot's
        index when it has one: valid while the markers keep their places. */
    CueLookup (CommandOutcome& work, std::span<const std::int64_t> ids);

    /** @throws Refused "There is no marker with id 12." */
    [[nodiscard]] Cue& operator() (std::int64_t id) const;

private:
    BeatMap* map;
    std::unordered_map<std::int64_t, std::size_t> by_id; ///< index in the map's cues; empty when few are named

    void index_all (std::size_t named);
};

/** The section with that id. @throws Refused "There is no section with id 12." */
[[nodiscard]] Section& section_by_id (BeatMap& map, std::int64_t id);

/** The section with that id, or nullptr; never refuses. */
[[nodiscard]] const Section* find_section (const BeatMap& map, std::int64_t id) noexcept;

} // namespace velmora
