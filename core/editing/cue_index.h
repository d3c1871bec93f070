#pragma once

// Where a marker of a snapshot lies, found by its id without looking at every marker. The index
// keeps each id's time, and a snapshot's markers lie in time order (ties by id), so a search by
// that time finds the marker. An edit moves it on by the markers the edit changed; any other
// snapshot it follows by the chunks their marker lists do not share. Message thread only.

#include "core/beatmap/cue.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora
{

struct BeatMap;

class CueIndex
{
public:
    /** Makes the index describe the snapshot's markers: nothing to do for the one it describes,
        the chunks their lists do not share for one that the snapshot it describes is still
        alive to compare with, every marker otherwise. */
    void follow (const std::shared_ptr<const BeatMap>& snapshot);

    /** Makes the index describe `snapshot`, made from the one it describes by an edit that
        took away the markers `removed` and added or moved those of `changed` (id and time). */
    void advance (const std::shared_ptr<const BeatMap>& snapshot, const std::vector<std::int64_t>& removed,
                  const std::vector<std::pair<std::int64_t, double>>& changed);

    /** Where the marker with that id lies in `cues`, a list of the markers described, in time
        order, or one made from it by changing markers in place; none when the index does not
        find it there (the caller then looks at every marker). */
    [[nodiscard]] std::optional<std::size_t> place_of (const MapCues& cues, std::int64_t id) const;

private:
    std::weak_ptr<const BeatMap> described;
    std::unordered_map<std::int64_t, double> timeOfId;
};

/** How many markers the look-ups by id (CueIndex::place_of, cue_by_id, CueLookup) have read
    on the calling thread: their cost, for tests. */
[[nodiscard]] std::uint64_t cue_lookup_reads() noexcept;

/** Adds to cue_lookup_reads; for the look-ups. */
void count_cue_lookup_reads (std::uint64_t markers) noexcept;

} // namespace velmora
