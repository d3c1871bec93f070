/*
 * Picks marker ids by a test on each cue. The public functions differ just in the test they hand
 * to ids_where, which walks the cues once and so keeps their order.
 */
#include "core/editing/marker_selections.h"

#include "core/beatmap/beat_map.h"

namespace velmora
{
namespace
{

template <typename Keep>
std::vector<std::int64_t> ids_where (const BeatMap& map, Keep keep)
{
    std::vector<std::int64_t> ids;
    for (const auto& cue : map.cues)
        if (keep (cue))
            ids.push_back (cue.id);
    return ids;
}

// The section a time lies in: the last in the map's order starting at or before it.
const Section* section_at (const BeatMap& map, double t) noexcept
{
    // The walk goes on to the end because the last match in list order wins: with starts 10 then
    // 5, time 12 gives the section at 5.
    const Section* found = nullptr;
    for (const auto& section : map.sections)
        if (section.t <= t)
            found = &section;
    return found;
}

} // namespace

std::vector<std::int64_t> cue_ids_in_section (const BeatMap& map, std::optional<std::int64_t> section_id)
{
    return ids_where (map, [&map, section_id] (const Cue& cue) {
        const Section* section = section_at (map, cue.t);
        return section_id ? section != nullptr && section->id == *section_id : section == nullptr;
    });
}

std::vector<std::int64_t> cue_ids_in_lane (const BeatMap& map, std::string_view lane)
{
    // A marker without a lane never matches, not even an empty text.
    return ids_where (map, [lane] (const Cue& cue) { return cue.lane && *cue.lane == lane; });
}

std::vector<std::int64_t> cue_ids_from_source (const BeatMap& map, std::string_view source)
{
    return ids_where (map, [source] (const Cue& cue) { return cue.src == source; });
}

} // namespace velmora
