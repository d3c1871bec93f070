/*
 * Answers questions about a map's beats and bars by walking its lists, without changing the map.
 * Beats are passed around as indices into the beat list, so a result from beats_in_range can go
 * straight into median_beat_length or beat_runs, as long as the list stays the same in between.
 * Bars are tied to beats through bar_start_indices, on which bar_positions builds. The flags
 * "segment-start" and "bridged" decide where timing is not continuous.
 */
#include "core/editing/beat_queries.h"

#include "core/beatmap/beat_map.h"
#include "core/numbers/reference_numbers.h"

#include <cassert>

namespace velmora
{

std::vector<std::size_t> beats_in_range (const BeatMap& map, double a, double b)
{
    std::vector<std::size_t> indices;
    const auto& beats = *map.beats;
    for (std::size_t i = 0; i < beats.size(); ++i)
        if (a <= beats[i].t && beats[i].t <= b)
            indices.push_back (i);
    return indices;
}

std::optional<double> median_beat_length (const BeatMap& map, const std::vector<std::size_t>& indices)
{
    const auto& beats = *map.beats;
    std::vector<double> lengths;
    for (std::size_t k = 0; k + 1 < indices.size(); ++k)
    {
        const std::size_t i = indices[k];
        const std::size_t j = indices[k + 1];
        // Indices 3, 4, 6 give only the length from 3 to 4, since 4 and 6 are not neighbours. A
        // segment's first beat is left out because the step to it crosses a break.
        if (j == i + 1 && ! beats[j].has_flag ("segment-start"))
            lengths.push_back (beats[j].t - beats[i].t);
    }
    if (lengths.empty())
        return std::nullopt;
    return py_median (std::move (lengths));
}

std::vector<std::size_t> bar_start_indices (const BeatMap& map)
{
    const auto& beats = *map.beats;
    std::vector<std::size_t> starts;
    starts.reserve (map.bars->size());
    // The cursor is shared by all bars and never goes back, so bars must come in beat order. Once
    // a start beat is not found it stays at the end, and every later bar gets the beat count too.
    std::size_t cursor = 0;
    for (const auto& bar : *map.bars)
    {
        while (cursor < beats.size() && beats[cursor].id != bar.startBeatId)
            ++cursor;
        starts.push_back (cursor);
    }
    return starts;
}

std::vector<std::int64_t> bar_positions (const BeatMap& map)
{
    const auto& beats = *map.beats;
    const auto& bars = *map.bars;
    const auto starts = bar_start_indices (map);
    std::vector<std::int64_t> positions (beats.size(), 0);
    for (std::size_t i = 0; i < bars.size(); ++i)
    {
        const std::size_t cursor = starts[i];
        const bool pickup = bars[i].partial == "pickup";
        // A full bar of 4 beats gives 0, 1, 2, 3; a pickup of 2 gives -2, -1. The second condition
        // ends the loop at the last beat, and at once for a bar whose start was not found.
        for (std::int64_t j = 0; j < bars[i].beatCount && cursor + static_cast<std::size_t> (j) < beats.size(); ++j)
            positions[cursor + static_cast<std::size_t> (j)] = pickup ? j - bars[i].beatCount : j;
    }
    return positions;
}

std::vector<std::vector<std::size_t>> beat_runs (const BeatMap& map, const std::vector<std::size_t>& indices)
{
    const auto& beats = *map.beats;
    std::vector<std::vector<std::size_t>> runs;
    std::vector<std::size_t> open;
    const auto close = [&] {
        if (! open.empty())
            runs.push_back (std::move (open));
        // A moved-from vector has no specified content, so it is emptied before it is filled
        // again.
        open.clear();
    };
    // Indices 0 to 5 with beat 2 bridged and beat 4 starting a segment give the runs {0, 1}, {3}
    // and {4, 5}. Only these flags split a run; a gap between indices does not.
    for (const auto i : indices)
    {
        if (beats[i].has_flag ("bridged"))
        {
            close();
            continue;
        }
        if (beats[i].has_flag ("segment-start"))
            close();
        open.push_back (i);
    }
    close();
    return runs;
}

std::vector<double> segment_start_times (const BeatMap& map)
{
    const auto& beats = *map.beats;
    std::vector<double> times;
    // Starts at 1 because the first beat has no beat before it to be separated from.
    for (std::size_t i = 1; i < beats.size(); ++i)
        if (beats[i].has_flag ("segment-start"))
            times.push_back (beats[i].t);
    return times;
}

const Beat& beat_at (const std::vector<Beat>& beats, std::size_t index)
{
    // The assert disappears when NDEBUG is defined, so callers must guarantee the index
    // themselves.
    assert (index < beats.size());
    return beats[index];
}

} // namespace velmora
