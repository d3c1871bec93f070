#include "core/editing/element_lookup.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/refused.h"

#include <algorithm>
#include <string>

namespace velmora
{

Cue& cue_by_id (BeatMap& map, std::int64_t id)
{
    // Found through the const list, so that only the marker given out leaves shared storage.
    const MapCues& cues = map.cues;
    const auto found = std::find_if (cues.begin(), cues.end(), [id] (const Cue& cue) { return cue.id == id; });
    if (found != cues.end())
        return map.cues[static_cast<std::size_t> (found - cues.begin())];
    throw Refused { "There is no marker with id " + std::to_string (id) + "." };
}

CueLookup::CueLookup (BeatMap& m, std::size_t named) : map (&m)
{
    // Below this many a plain search is cheaper than building the table.
    constexpr std::size_t table_from = 9;
    if (named < table_from)
        return;
    const MapCues& cues = m.cues;
    by_id.reserve (cues.size());
    std::size_t i = 0;
    for (const Cue& cue : cues)
        by_id.emplace (cue.id, i++);
}

Cue& CueLookup::operator() (std::int64_t id) const
{
    if (by_id.empty())
        return cue_by_id (*map, id);
    const auto found = by_id.find (id);
    if (found == by_id.end())
        return cue_by_id (*map, id);
    return map->cues[found->second];
}

Section& section_by_id (BeatMap& map, std::int64_t id)
{
    for (auto& section : map.sections)
        if (section.id == id)
            return section;
    throw Refused { "There is no section with id " + std::to_string (id) + "." };
}

const Section* find_section (const BeatMap& map, std::int64_t id) noexcept
{
    for (const auto& section : map.sections)
        if (section.id == id)
            return &section;
    return nullptr;
}

} // namespace velmora
