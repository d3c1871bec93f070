#include "core/editing/element_lookup.h"

#include "core/beatmap/beat_map.h"
#include "core/editing/refused.h"

#include <string>

namespace velmora
{

Cue& cue_by_id (BeatMap& map, std::int64_t id)
{
    for (auto& cue : map.cues)
        if (cue.id == id)
            return cue;
    throw Refused { "There is no marker with id " + std::to_string (id) + "." };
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
