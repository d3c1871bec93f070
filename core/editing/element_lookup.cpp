#include "core/editing/element_lookup.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/command_outcome.h"
#include "core/editing/cue_index.h"
#include "core/editing/refused.h"

#include <algorithm>
#include <optional>
#include <string>

namespace velmora
{

Cue& cue_by_id (BeatMap& map, std::int64_t id)
{
    // Found through the const list, so that only the marker given out leaves shared storage.
    const MapCues& cues = map.cues;
    const auto found = std::find_if (cues.begin(), cues.end(), [id] (const Cue& cue) { return cue.id == id; });
    count_cue_lookup_reads (static_cast<std::uint64_t> (found - cues.begin()) + (found != cues.end() ? 1 : 0));
    if (found != cues.end())
        return map.cues[static_cast<std::size_t> (found - cues.begin())];
    throw Refused { "There is no marker with id " + std::to_string (id) + "." };
}

std::optional<std::size_t> indexed_place (const CommandOutcome& work, std::int64_t id)
{
    // Only the markers of a checked snapshot have ids that name one marker each.
    if (! work.markersChecked || work.cueIndex == nullptr)
        return std::nullopt;
    return work.cueIndex->place_of (work.map.cues, id);
}

Cue& cue_by_id (CommandOutcome& work, std::int64_t id)
{
    if (const auto place = indexed_place (work, id))
        return work.map.cues[*place];
    return cue_by_id (work.map, id);
}

CueLookup::CueLookup (BeatMap& m, std::size_t named) : map (&m)
{
    index_all (named);
}

CueLookup::CueLookup (CommandOutcome& work, std::span<const std::int64_t> ids) : map (&work.map)
{
    for (const auto id : ids)
    {
        const auto place = indexed_place (work, id);
        if (! place)
        {
            // A marker the index does not find: looked for as without an index.
            by_id.clear();
            index_all (ids.size());
            return;
        }
        by_id.emplace (id, *place);
    }
}

void CueLookup::index_all (std::size_t named)
{
    // Below this many a plain search is cheaper than building the table.
    constexpr std::size_t table_from = 9;
    if (named < table_from)
        return;
    const MapCues& cues = map->cues;
    by_id.reserve (cues.size());
    std::size_t i = 0;
    for (const Cue& cue : cues)
        by_id.emplace (cue.id, i++);
    count_cue_lookup_reads (cues.size());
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
