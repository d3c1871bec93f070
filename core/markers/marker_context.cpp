/*
 * Prepares lookups from a time to the bar or section there. The constructor sorts the sections
 * and, when the map has bars, builds the grid and an index from bar id to position; without bars,
 * bar_at finds nothing. The map is held by pointer and must outlive the context.
 */
#include "core/markers/marker_context.h"

#include "core/beatmap/beat_map.h"
#include "core/export/bar_numbers.h"

#include <algorithm>

namespace velmora
{

// The pointers lead into map.sections, so changing that vector can invalidate them.
std::vector<const Section*> sections_by_time (const BeatMap& map)
{
    std::vector<const Section*> sections;
    sections.reserve (map.sections.size());
    for (const Section& section : map.sections)
        sections.push_back (&section);
    std::stable_sort (sections.begin(), sections.end(), [] (const Section* a, const Section* b) { return a->t < b->t; });
    return sections;
}

MarkerContext::MarkerContext (const BeatMap& m) : map (&m), sections (sections_by_time (m))
{
    if (m.bars->empty())
        return;
    grid.emplace (m);
    bar_numbers = display_bar_numbers (m);
    for (std::uint64_t i = 0; i < m.bars->size(); ++i)
        bar_index_by_id.emplace ((*m.bars)[i].id, i);
}

std::optional<std::uint64_t> MarkerContext::bar_at (double t) const
{
    if (! grid)
        return std::nullopt;
    const auto position = grid->position_at (t);
    if (! position)
        return std::nullopt;
    // The grid answers with a bar's id, while callers need its index in the map's bars.
    const auto found = bar_index_by_id.find (position->barId);
    if (found == bar_index_by_id.end())
        return std::nullopt;
    return found->second;
}

// Names set in section_names take over completely from the map's sections. With starts at 0 and
// 30, t = 30 gives the second name, and a time before the first gives "".
std::string MarkerContext::section_name_at (double t) const
{
    if (! section_names.empty())
    {
        const auto after = std::upper_bound (section_names.begin(), section_names.end(), t,
                                             [] (double x, const std::pair<double, std::string>& entry) { return x < entry.first; });
        return after == section_names.begin() ? std::string() : std::prev (after)->second;
    }
    const auto after = std::upper_bound (sections.begin(), sections.end(), t, [] (double x, const Section* s) { return x < s->t; });
    return after == sections.begin() ? std::string() : (*std::prev (after))->name;
}

std::string MarkerContext::signature_of (std::optional<std::uint64_t> bar) const
{
    if (! bar)
        return {};
    // The index is not checked here, so it must come from this map, as bar_at's does.
    const Bar& b = (*map->bars)[*bar];
    return std::to_string (b.num) + "/" + std::to_string (b.den);
}

} // namespace velmora
