#include "core/editing/cue_index.h"

#include <algorithm>

namespace velmora
{

namespace
{

thread_local std::uint64_t reads = 0;

} // namespace

void CueIndex::follow (const MapCues& cues)
{
    // Without a list in common the chunks held by both are none, and every marker is read.
    if (described.empty() || cues.empty())
        timeOfId.clear();
    described.for_each_unshared (cues, [this] (std::size_t, const Cue& cue) { timeOfId.erase (cue.id); });
    cues.for_each_unshared (described, [this] (std::size_t, const Cue& cue) { timeOfId.insert_or_assign (cue.id, cue.t); });
    described = cues;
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
