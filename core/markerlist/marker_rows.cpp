#include "core/markerlist/marker_rows.h"

#include "core/export/bar_numbers.h"
#include "core/hits/lane_names.h"
#include "core/songview/song_view.h"
#include "core/text/clock_text.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace velmora
{

namespace
{

std::int32_t shown_beat (std::int64_t beat)
{
    return static_cast<std::int32_t> (std::clamp<std::int64_t> (beat, std::numeric_limits<std::int32_t>::min(),
                                                                std::numeric_limits<std::int32_t>::max()));
}

std::string two_digits (int value)
{
    return (value < 10 ? "0" : "") + std::to_string (value);
}

struct BarIndex
{
    std::vector<std::int64_t> numbers;
    std::unordered_map<std::int64_t, std::size_t> position; ///< bar id -> place in the map's bars
};

void place_in_grid (const BeatMap& map, const BarIndex& index, const Cue& cue, MarkerRow& row)
{
    if (! cue.pos)
        return;
    const auto found = index.position.find (cue.pos->barId);
    if (found == index.position.end())
        return;
    const Bar& bar = (*map.bars)[found->second];
    row.bar = index.numbers[found->second];
    row.beat = shown_beat (cue.pos->beat + pickup_beat_shift (bar));
    row.frac = cue.pos->frac;
    row.barBeatText = std::to_string (*row.bar) + "." + std::to_string (row.beat) + "." + two_digits (beat_hundredths (row.frac));
}

} // namespace

int beat_hundredths (double frac) noexcept
{
    // The comparison is false for NaN, which therefore stays at 0.
    const double h = std::floor (frac * 100.0 + 0.5);
    return h > 0.0 ? static_cast<int> (std::min (h, 99.0)) : 0;
}

std::string lane_marker_name (std::string_view lane)
{
    return hit_lane_name (lane);
}

std::string marker_source_label (const Cue& marker)
{
    const std::string& src = marker.src;
    if (src == "hits")
        return marker.lane ? "Hits (" + lane_marker_name (*marker.lane) + ")" : std::string ("Hits");
    if (src == "bars")
        return "Bars";
    if (src == "sections")
        return "Sections";
    if (src == "similar")
        return "Similar";
    if (src == "suggested")
        return "Suggested";
    return "You";
}

std::vector<MarkerRow> make_marker_rows (const BeatMap& map, const TimecodeSettings& settings, std::optional<double> offset)
{
    TimecodeSettings timecode = settings;
    timecode.offset += offset.value_or (map.source.projectOffsetSec);

    std::vector<const Cue*> cues;
    cues.reserve (map.cues.size());
    for (const Cue& cue : map.cues)
        cues.push_back (&cue);
    std::sort (cues.begin(), cues.end(), [] (const Cue* a, const Cue* b) { return a->t != b->t ? a->t < b->t : a->id < b->id; });

    std::vector<const Section*> sections;
    for (const Section& section : map.sections)
        sections.push_back (&section);
    std::stable_sort (sections.begin(), sections.end(), [] (const Section* a, const Section* b) { return a->t < b->t; });

    BarIndex index;
    if (! cues.empty() && ! map.bars->empty())
    {
        index.numbers = display_bar_numbers (map);
        for (std::size_t i = 0; i < map.bars->size(); ++i)
            index.position.try_emplace ((*map.bars)[i].id, i);
    }

    std::vector<MarkerRow> rows;
    rows.reserve (cues.size());
    for (const Cue* cue : cues)
    {
        MarkerRow row;
        row.id = cue->id;
        row.number = static_cast<std::int64_t> (rows.size() + 1);
        row.name = cue->name;
        row.t = cue->t;
        row.timeText = format_clock (cue->t, 3);
        row.timecodeText = format_time_as_timecode (cue->t, timecode);
        place_in_grid (map, index, *cue, row);

        // The last section starting at or before the marker; one exactly at its start is in it.
        const auto after = std::upper_bound (sections.begin(), sections.end(), cue->t,
                                             [] (double t, const Section* s) { return t < s->t; });
        if (after != sections.begin())
        {
            row.sectionId = (*(after - 1))->id;
            row.sectionName = (*(after - 1))->name;
        }

        row.colour = cue->colour.value_or ("");
        row.note = cue_note (*cue);
        row.src = cue->src;
        row.lane = cue->lane.value_or ("");
        row.salience = cue->salience;
        row.sourceLabel = marker_source_label (*cue);
        rows.push_back (std::move (row));
    }
    return rows;
}

} // namespace velmora
