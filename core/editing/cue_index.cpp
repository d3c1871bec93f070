/*
 * Finds a marker's place by id without scanning: the index remembers each id's time, and place_of
 * uses it for a binary search of a list sorted by time and id. follow or advance must first bring
 * the index to the snapshot being searched.
 */
#include "core/editing/cue_index.h"

#include "core/beatmap/beat_map.h"

#include <algorithm>

namespace velmora
{

namespace
{

thread_local std::uint64_t reads = 0;

} // namespace

void CueIndex::follow (const std::shared_ptr<const BeatMap>& snapshot)
{
    const auto was = described.lock();
    if (was == snapshot)
        return;
    // The snapshot described before is gone, so there is nothing to compare with and the index is
    // rebuilt.
    if (was == nullptr)
    {
        timeOfId.clear();
        for (const Cue& cue : snapshot->cues)
            timeOfId.insert_or_assign (cue.id, cue.t);
    }
    else
    {
        // Erasing comes first: a moved marker can turn up in both walks, and the other order would
        // lose its new time.
        was->cues.for_each_unshared (snapshot->cues, [this] (std::size_t, const Cue& cue) { timeOfId.erase (cue.id); });
        snapshot->cues.for_each_unshared (was->cues, [this] (std::size_t, const Cue& cue) { timeOfId.insert_or_assign (cue.id, cue.t); });
    }
    described = snapshot;
}

void CueIndex::advance (const std::shared_ptr<const BeatMap>& snapshot, const std::vector<std::int64_t>& removed,
                        const std::vector<std::pair<std::int64_t, double>>& changed)
{
    for (const auto id : removed)
        timeOfId.erase (id);
    for (const auto& [id, t] : changed)
        timeOfId.insert_or_assign (id, t);
    described = snapshot;
}

std::optional<std::size_t> CueIndex::place_of (const MapCues& cues, std::int64_t id) const
{
    const auto found = timeOfId.find (id);
    if (found == timeOfId.end())
        return std::nullopt;
    const double t = found->second;
    // By time, then id, as the snapshots keep their markers.
    const auto at = std::lower_bound (cues.begin(), cues.end(), id, [t] (const Cue& cue, std::int64_t wanted) {
        ++reads;
        return cue.t < t || (cue.t == t && cue.id < wanted);
    });
    // A remembered time that does not match cues can land on another marker, so the id is checked.
    if (at == cues.end() || at->id != id)
        return std::nullopt;
    return static_cast<std::size_t> (at - cues.begin());
}

std::uint64_t cue_lookup_reads() noexcept
{
    return reads;
}

void count_cue_lookup_reads (std::uint64_t markers) noexcept
{
    reads += markers;
}

} // namespace velmora
