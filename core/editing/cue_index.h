#pragma once

// Where a marker of a snapshot lies, found by its id without looking at every marker. The index
// keeps each id's time, and a snapshot's markers lie in time order (ties by id), so a search by
// that time finds the marker. It follows one snapshot after another by the chunks their marker
// lists do not share, so keeping it costs what the edits changed. Message thread only.

#include "core/beatmap/cue.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace velmora
{

class CueIndex
{
public:
    /** Makes the index describe these markers: a list made from the one described before by a
        few edits costs their chunks, any other list every marker. */
    void follow (const MapCues& cues);

    /** Where the marker with that id lies in `cues`, a list of the markers followed last, in
        time order, or one made from it by changing markers in place; none when the index does
        not find it there (the caller then looks at every marker). */
    [[nodiscard]] std::optional<std::size_t> place_of (const MapCues& cues, std::int64_t id) const;

private:
    MapCues described;
    std::unordered_map<std::int64_t, double> timeOfId;
};

/** How many markers the look-ups by id (CueIndex::place_of, cue_by_id, CueLookup) have read
    on the calling thread: their cost, for tests. */
[[nodiscard]] std::uint64_t cue_lookup_reads() noexcept;

/** Adds to cue_lookup_reads; for the look-ups. */
void count_cue_lookup_reads (std::uint64_t markers) noexcept;

} // namespace velmora
