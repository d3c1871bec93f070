/*
 * Compares where markers lie in two maps. Each map is first turned into a table from marker id to
 * displayed bar and beat, then the newer map's markers are looked up in both tables. Bars are
 * compared by displayed number, so a marker whose bar has another id but the same number has not
 * moved.
 */
#include "core/editing/moved_markers.h"

#include "core/beatmap/beat_map.h"
#include "core/export/bar_numbers.h"

#include <unordered_map>

namespace velmora
{
namespace
{

using Places = std::unordered_map<std::int64_t, std::optional<BarBeat>>;

Places places_of (const BeatMap& map)
{
    const auto numbers = display_bar_numbers (map);
    std::unordered_map<std::int64_t, std::int64_t> number_of_bar;
    // Bounded by both lists; a bar without a number gets no entry, so its markers count as having
    // no place.
    for (std::size_t i = 0; i < map.bars->size() && i < numbers.size(); ++i)
        number_of_bar.emplace ((*map.bars)[i].id, numbers[i]);

    Places places;
    for (const auto& cue : map.cues)
    {
        std::optional<BarBeat> place;
        if (cue.pos.has_value())
            if (const auto bar = number_of_bar.find (cue.pos->barId); bar != number_of_bar.end())
                place = BarBeat { bar->second, cue.pos->beat };
        places.emplace (cue.id, place);
    }
    return places;
}

bool same_place (const std::optional<BarBeat>& a, const std::optional<BarBeat>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return ! a.has_value() || (a->bar == b->bar && a->beat == b->beat);
}

} // namespace

std::vector<MovedMarker> moved_markers (const BeatMap& older, const BeatMap& newer)
{
    const Places before = places_of (older);
    const Places after = places_of (newer);
    std::vector<MovedMarker> moved;
    for (const auto& cue : newer.cues)
    {
        const auto was = before.find (cue.id);
        if (was == before.end())
            continue;
        // This cannot throw: places_of made an entry for every marker of newer, even those without
        // a place.
        const auto& now = after.at (cue.id);
        if (! same_place (was->second, now))
            moved.push_back (MovedMarker { cue.id, cue.name, was->second, now });
    }
    return moved;
}

} // namespace velmora
