/*
 * Brings a map's ids and its grid-dependent positions back in line with its beats and bars.
 * renumber_ids numbers beats before bars, because each bar names its start beat by id.
 * refresh_positions stores bar ids in the sections, so it has to run after any renumbering.
 */
#include "core/decoder/map_renumbering.h"

#include "core/editing/constraint_ids.h"
#include "core/grid/grid.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace velmora
{

void renumber_ids (BeatMap& map)
{
    auto& beats = detach (map.beats);
    auto& bars = detach (map.bars);

    // Beats 7, 9 and 12 become 1, 2 and 3, and a bar that started at 9 then starts at 2.
    std::unordered_map<std::int64_t, std::int64_t> new_ids;
    std::int64_t next = 1;
    for (auto& beat : beats)
    {
        new_ids[beat.id] = next;
        beat.id = next++;
    }

    next = 1;
    for (auto& bar : bars)
    {
        const auto found = new_ids.find (bar.startBeatId);
        if (found == new_ids.end())
            throw std::out_of_range ("invalid map<K, T> key");
        bar.startBeatId = found->second;
        bar.id = next++;
    }

    // User constraints keep their ids, and the engine's are numbered after the largest of them, so
    // the two cannot collide. Without user constraints the count starts from 0.
    std::int64_t user_max = 0;
    for (const auto& c : map.constraints)
        if (c.origin == "user")
            user_max = std::max (user_max, c.id);
    std::uint64_t step = 0;
    for (auto& c : map.constraints)
        if (c.origin == "engine")
        {
            // Refuses ids past the largest 64-bit value rather than wrapping round.
            c.id = constraint_id_after (user_max, ++step);
            c.seq = c.id;
        }
}

void refresh_positions (BeatMap& map)
{
    // Without bars there is nothing to place against, so old positions are cleared; a kept barId
    // would name a bar the map does not have.
    if (map.bars->empty())
    {
        for (auto& cue : map.cues)
            cue.pos.reset();
        for (auto& section : map.sections)
        {
            section.barId.reset();
            section.onGrid = false;
        }
        return;
    }

    const Grid grid (map);
    for (auto& cue : map.cues)
        cue.pos = grid.position_at (cue.t);
    for (auto& section : map.sections)
    {
        const auto nearest = grid.nearest_bar (section.t);
        // When no nearest bar is found, the section loses its bar id and counts as off the grid.
        section.barId = nearest ? std::optional<std::int64_t> (nearest->bar_id) : std::nullopt;
        section.onGrid = nearest && nearest->on_grid;
    }
}

} // namespace velmora
