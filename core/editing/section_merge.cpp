/*
 * Turns detected sections into map sections and merges them in. merge_detected_sections replaces
 * the list only if every section there came from the engine, but stores the structure in either
 * case. New ids start above those in use, so a replaced section's id is not given out again.
 */
#include "core/editing/section_merge.h"

#include "core/editing/apply_command.h"
#include "core/editing/id_runs.h"
#include "core/grid/grid.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora
{
namespace
{

constexpr double least_apart_seconds = 0.01;

} // namespace

bool has_user_sections (const BeatMap& map) noexcept
{
    return std::any_of (map.sections.begin(), map.sections.end(), [] (const Section& s) { return s.src != "engine"; });
}

std::vector<Section> sections_from_structure (const BeatMap& map, const Structure& structure, std::int64_t first_id)
{
    const std::int64_t highest = max_section_id (map);
    // Must be tested before highest + 1 below, which would overflow.
    if (highest == std::numeric_limits<std::int64_t>::max())
        throw std::overflow_error ("This beat map has no section ids left, so the detected sections cannot be added.");
    // With a next free id of 4, a highest id of 7 and a first_id of 6, counting starts at 8.
    const std::int64_t first = std::max ({ map.nextIds.sections, highest + 1, first_id });
    // Checked for all detected sections, though those skipped below use up no id.
    if (! run_fits (first, structure.sections.size()))
        throw std::overflow_error ("This beat map has no section ids left, so the detected sections cannot be added.");

    // Without bars no grid is built, and barId and onGrid keep their defaults.
    std::optional<Grid> grid;
    if (! map.bars->empty())
        grid.emplace (map);
    std::vector<Section> sections;
    for (const auto& detected : structure.sections)
    {
        const double t = detected.t;
        if (t < 0.0 || t > map.source.durationSec - least_apart_seconds)
            continue;
        // Measured from the last section kept, not the last detected: of 10, 10.005 and 10.012 the
        // second is dropped and the third stays. A start earlier than the last kept is dropped
        // too, so the result is in time order.
        if (! sections.empty() && t < sections.back().t + least_apart_seconds)
            continue;
        Section section;
        // Counted from first, not incremented past the last, which may be the largest id.
        section.id = first + static_cast<std::int64_t> (sections.size());
        section.t = t;
        section.name = detected.name;
        section.colour = detected.colour;
        section.src = "engine";
        if (grid)
            if (const auto nearest = grid->nearest_bar (t))
            {
                section.barId = nearest->bar_id;
                section.onGrid = nearest->on_grid;
            }
        sections.push_back (std::move (section));
    }
    return sections;
}

BeatMap merge_detected_sections (BeatMap map, const Structure& structure, bool replace, std::int64_t first_id)
{
    // A structure without usable sections empties the list here.
    if (replace && ! has_user_sections (map))
        map.sections = sections_from_structure (map, structure, first_id);
    map.structure = std::make_shared<const Structure> (structure);
    // Has to follow the new sections, so that their ids are counted.
    map.raise_next_ids();
    return map;
}

} // namespace velmora
