/*
 * Turns a detection's sections into beat map sections and decides whether they may replace the
 * ones already there. One helper filters the detected starts and ties them to the grid; the merge
 * then gives the survivors fresh ids, while the edit check runs the same filter over the stored
 * structure and compares. Because both go through that filter, a section dropped on the way in
 * does not later look like a user's deletion. Maps are taken by value and returned, so callers
 * keep their own.
 */
#include "core/structure/section_merging.h"

#include "core/grid/grid.h"
#include "core/params/params_of_map.h"
#include "core/structure/section_detection.h"
#include "core/structure/structure_features.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora
{

namespace
{
    // Detected sections closer than this to the song's end or to the section before are dropped.
    constexpr double closest_seconds = 0.01;
    constexpr std::int64_t largest_id = std::numeric_limits<std::int64_t>::max();

    [[noreturn]] void no_ids_left()
    {
        throw std::overflow_error ("This beat map has no section ids left, so the detected sections cannot be added.");
    }

    // The kept detected sections as the engine's, ids still 0.
    std::vector<Section> kept_sections (const BeatMap& map, const Structure& structure)
    {
        std::vector<Section> kept;
        if (structure.sections.empty())
            return kept;
        std::optional<Grid> grid;
        if (! map.bars->empty())
            grid.emplace (map);

        // With a duration of 180 s the last allowed start is 179.99. Spacing is measured from the
        // last section kept, not the last one seen: of starts 10.000, 10.006 and 10.012 the second
        // is dropped and the third stays.
        const double last_start = map.source.durationSec - closest_seconds;
        for (const DetectedSection& detected : structure.sections)
        {
            const double t = detected.t;
            if (t < 0.0 || t > last_start || (! kept.empty() && t < kept.back().t + closest_seconds))
                continue;
            Section section;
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
            kept.push_back (std::move (section));
        }
        return kept;
    }
} // namespace

std::vector<Section> sections_from_structure (const BeatMap& map, const Structure& structure, std::int64_t first_id)
{
    std::vector<Section> sections = kept_sections (map, structure);
    if (sections.empty())
        return sections;

    // With a next free id of 5, first_id 0 and existing ids 3 and 7, next ends at 8, so the new
    // sections get 8, 9 and so on.
    std::int64_t next = std::max (map.nextIds.sections, first_id);
    for (const Section& section : map.sections)
        if (section.id >= next)
        {
            // Adding one to the largest id would overflow, so this has to be tested before the
            // sum.
            if (section.id == largest_id)
                no_ids_left();
            next = section.id + 1;
        }
    for (Section& section : sections)
    {
        // The id given must leave room for the next free id above it.
        if (next == largest_id)
            no_ids_left();
        section.id = next++;
    }
    return sections;
}

BeatMap merge_detected_sections (BeatMap map, const Structure& structure, bool replace, std::int64_t first_id)
{
    // The old sections are still in the map while the new ones are made, so their ids are counted
    // and not given out again.
    if (replace && ! has_user_sections (map))
        map.sections = sections_from_structure (map, structure, first_id);
    map.structure = std::make_shared<const Structure> (structure);
    map.raise_next_ids();
    return map;
}

BeatMap redetect_sections (BeatMap map, const StructureFeatures& features, bool replace)
{
    if (features.frames == 0)
        return map;
    // Detection reads the map, so it must finish before the map is moved into the merge below.
    const SectionDetection detection = detect_sections (map, features, params_of_map (map));
    return merge_detected_sections (std::move (map), detection.structure, replace, 0);
}

bool has_user_sections (const BeatMap& map) noexcept
{
    return std::any_of (map.sections.begin(), map.sections.end(), [] (const Section& s) { return s.src != "engine"; });
}

bool sections_were_edited (const BeatMap& map)
{
    if (map.sections.empty())
        return false;
    if (has_user_sections (map))
        return true;
    if (map.structure->version <= 0)
        return false;
    // Ids are still 0 here, which is harmless as only start, name and colour are compared.
    const std::vector<Section> detected = kept_sections (map, *map.structure);
    if (detected.size() != map.sections.size())
        return true;
    for (std::size_t i = 0; i < detected.size(); ++i)
    {
        const Section& a = map.sections[i];
        const Section& b = detected[i];
        if (! (a.t == b.t) || a.name != b.name || a.colour != b.colour)
            return true;
    }
    return false;
}

} // namespace velmora
