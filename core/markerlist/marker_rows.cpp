#include "core/markerlist/marker_rows.h"

#include "core/export/bar_numbers.h"
#include "core/hits/lane_names.h"
#include "core/markerlist/replace_range.h"
#include "core/songview/song_view.h"
#include "core/text/clock_text.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace velmora
{

struct MarkerBarIndex
{
    std::vector<std::int64_t> numbers;
    std::unordered_map<std::int64_t, std::size_t> position; ///< bar id -> place in the map's bars
};

namespace
{

using BarIndex = MarkerBarIndex;

std::int32_t shown_beat (std::int64_t beat)
{
    return static_cast<std::int32_t> (std::clamp<std::int64_t> (beat, std::numeric_limits<std::int32_t>::min(),
                                                                std::numeric_limits<std::int32_t>::max()));
}

std::string two_digits (int value)
{
    return (value < 10 ? "0" : "") + std::to_string (value);
}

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

bool cue_before (const Cue& a, const Cue& b) noexcept
{
    return a.t != b.t ? a.t < b.t : a.id < b.id;
}

bool in_time_order (const Cue* a, const Cue* b) noexcept
{
    return cue_before (*a, *b);
}

struct CuesInOrder
{
    std::vector<const Cue*> cues;
    bool asStored = true; ///< cues[i] is &map.cues[i]: the map holds them in time order
};

CuesInOrder cues_in_time_order (const BeatMap& map)
{
    CuesInOrder order;
    std::vector<const Cue*>& cues = order.cues;
    cues.reserve (map.cues.size());
    for (const Cue& cue : map.cues)
        cues.push_back (&cue);
    // An edited map keeps its cues in this order already, and a check is far cheaper than a sort.
    if (! std::is_sorted (cues.begin(), cues.end(), in_time_order))
    {
        std::sort (cues.begin(), cues.end(), in_time_order);
        order.asStored = false;
    }
    return order;
}

/** Makes the row of one marker of a map; the bar grid's numbers are worked out on first need. */
class RowMaker
{
public:
    /** known: the bar index of a map whose grid is this one's, or null. */
    RowMaker (const BeatMap& m, const TimecodeSettings& settings, std::optional<double> offset,
              std::shared_ptr<const BarIndex> known = nullptr)
        : map (m), timecode (settings), index (std::move (known))
    {
        timecode.offset += offset.value_or (map.source.projectOffsetSec);
        for (const Section& section : map.sections)
            sections.push_back (&section);
        std::stable_sort (sections.begin(), sections.end(), [] (const Section* a, const Section* b) { return a->t < b->t; });
    }

    MarkerRow make (const Cue& cue, std::int64_t number)
    {
        MarkerRow row;
        row.id = cue.id;
        row.number = number;
        row.name = cue.name;
        row.t = cue.t;
        row.timeText = format_clock (cue.t, 3);
        row.timecodeText = format_time_as_timecode (cue.t, timecode);
        if (cue.pos && ! map.bars->empty())
            place_in_grid (map, bar_index(), cue, row);

        // The last section starting at or before the marker; one exactly at its start is in it.
        const auto after = std::upper_bound (sections.begin(), sections.end(), cue.t,
                                             [] (double t, const Section* s) { return t < s->t; });
        if (after != sections.begin())
        {
            row.sectionId = (*(after - 1))->id;
            row.sectionName = (*(after - 1))->name;
        }

        row.colour = cue.colour.value_or ("");
        row.note = cue_note (cue);
        row.src = cue.src;
        row.lane = cue.lane.value_or ("");
        row.salience = cue.salience;
        row.sourceLabel = marker_source_label (cue);
        return row;
    }

    /** The bar index the rows were placed with, or null when none needed one. */
    [[nodiscard]] std::shared_ptr<const BarIndex> bar_index_made() const { return index; }

private:
    const BarIndex& bar_index()
    {
        // Numbering the bars reads the whole grid, which an edit of markers leaves alone.
        if (! index)
        {
            auto made = std::make_shared<BarIndex>();
            made->numbers = display_bar_numbers (map);
            for (std::size_t i = 0; i < map.bars->size(); ++i)
                made->position.try_emplace ((*map.bars)[i].id, i);
            index = std::move (made);
        }
        return *index;
    }

    const BeatMap& map;
    TimecodeSettings timecode;
    std::vector<const Section*> sections;
    std::shared_ptr<const BarIndex> index;
};

bool same_bits (double a, double b) noexcept
{
    return a == b && std::signbit (a) == std::signbit (b);
}

bool same_position (const std::optional<GridPosition>& a, const std::optional<GridPosition>& b) noexcept
{
    if (! a || ! b)
        return ! a && ! b;
    return a->barId == b->barId && a->beat == b->beat && same_bits (a->frac, b->frac);
}

// Whether every part of the two maps a row reads besides its own marker is the same: the grid
// that places and numbers the bars, the project offset of the timecodes and the sections.
bool same_row_context (const BeatMap& a, const BeatMap& b) noexcept
{
    if (a.engine != b.engine || a.beats != b.beats || a.bars != b.bars || a.tempo != b.tempo
        || ! same_bits (a.source.projectOffsetSec, b.source.projectOffsetSec) || a.sections.size() != b.sections.size())
        return false;
    for (std::size_t i = 0; i < a.sections.size(); ++i)
        if (a.sections[i].id != b.sections[i].id || ! same_bits (a.sections[i].t, b.sections[i].t) || a.sections[i].name != b.sections[i].name)
            return false;
    return true;
}

// Whether the two markers give the same row, their place in time order aside.
bool same_row_fields (const Cue& a, const Cue& b)
{
    return a.id == b.id && same_bits (a.t, b.t) && a.name == b.name && a.colour == b.colour && a.src == b.src && a.lane == b.lane
        && a.salience == b.salience && same_position (a.pos, b.pos) && (a.data == b.data || cue_note (a) == cue_note (b));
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

namespace
{

RemadeMarkerRows made_rows (const BeatMap& map, const TimecodeSettings& settings, std::optional<double> offset,
                            std::size_t earlier_size)
{
    const CuesInOrder order = cues_in_time_order (map);
    RowMaker maker (map, settings, offset);
    RemadeMarkerRows made;
    std::vector<MarkerRow>& rows = made.rows;
    // Room for markers added later, which a remake then puts in without moving the rest.
    rows.reserve (order.cues.size() + order.cues.size() / 8 + 16);
    for (const Cue* cue : order.cues)
        rows.push_back (maker.make (*cue, static_cast<std::int64_t> (rows.size() + 1)));
    made.change = { 0, earlier_size, rows.size() };
    made.inTimeOrder = order.asStored;
    made.bars = maker.bar_index_made();
    return made;
}

// The remake for maps of which one or both may hold their markers out of time order: both are
// put in time order by pointers, and the rows after the first change are moved or made.
RemadeMarkerRows remake_in_sorted_order (const BeatMap& map, const BeatMap& before, std::vector<MarkerRow>& earlier, RowMaker& maker)
{
    const CuesInOrder earlier_order = cues_in_time_order (before);
    const std::vector<const Cue*>& earlier_cues = earlier_order.cues;
    const CuesInOrder order = cues_in_time_order (map);
    const std::vector<const Cue*>& cues = order.cues;
    // When both maps hold their markers in time order, the chunks they share hold the very same
    // markers and are passed over unread.
    std::size_t same = 0;
    if (order.asStored && earlier_order.asStored)
        same = before.cues.first_difference (map.cues, same_row_fields);
    else
        while (same < cues.size() && same < earlier_cues.size() && same_row_fields (*earlier_cues[same], *cues[same]))
            ++same;
    std::vector<MarkerRow> tail;
    tail.reserve (cues.size() - same);
    std::size_t j = same;
    for (std::size_t i = same; i < cues.size(); ++i)
    {
        const Cue* cue = cues[i];
        const auto number = static_cast<std::int64_t> (i + 1);
        while (j < earlier_cues.size() && in_time_order (earlier_cues[j], cue))
            ++j;
        if (j < earlier_cues.size() && same_row_fields (*earlier_cues[j], *cue))
        {
            tail.push_back (std::move (earlier[j++]));
            tail.back().number = number;
        }
        else
            tail.push_back (maker.make (*cue, number));
    }
    RemadeMarkerRows remade;
    remade.rows = std::move (earlier);
    std::vector<MarkerRow>& rows = remade.rows;
    rows.erase (rows.begin() + static_cast<std::ptrdiff_t> (same), rows.end());
    rows.insert (rows.end(), std::make_move_iterator (tail.begin()), std::make_move_iterator (tail.end()));
    remade.change = { same, earlier_cues.size(), rows.size() };
    remade.inTimeOrder = order.asStored;
    remade.bars = maker.bar_index_made();
    return remade;
}

} // namespace

bool markers_in_time_order (const BeatMap& map)
{
    const MapCues& cues = map.cues;
    return std::is_sorted (cues.begin(), cues.end(), cue_before);
}

std::vector<MarkerRow> make_marker_rows (const BeatMap& map, const TimecodeSettings& settings, std::optional<double> offset)
{
    return made_rows (map, settings, offset, 0).rows;
}

std::vector<MarkerRow> remake_marker_rows (const BeatMap& map, const TimecodeSettings& settings, std::optional<double> offset,
                                           const BeatMap& before, std::vector<MarkerRow>& earlier)
{
    return remake_changed_marker_rows (map, settings, offset, before, { markers_in_time_order (before), nullptr }, earlier).rows;
}

RemadeMarkerRows remake_changed_marker_rows (const BeatMap& map, const TimecodeSettings& settings, std::optional<double> offset,
                                             const BeatMap& before, const EarlierRows& known, std::vector<MarkerRow>& earlier)
{
    if (earlier.size() != before.cues.size() || ! same_row_context (map, before))
        return made_rows (map, settings, offset, earlier.size());
    // Every timecode is checked before a row is taken over, so that a refusal leaves earlier whole.
    (void) format_time_as_timecode (0.0, settings);
    RowMaker maker (map, settings, offset, known.bars);
    if (! known.inTimeOrder)
        return remake_in_sorted_order (map, before, earlier, maker);

    // The rows of the markers before the first change and after the last stay; the chunks the
    // two lists share hold the very same markers and are passed over unread.
    const MapCues& earlier_cues = before.cues;
    const MapCues& cues = map.cues;
    const std::size_t n = cues.size();
    const std::size_t from = earlier_cues.first_difference (cues, same_row_fields);
    const std::size_t kept_after = earlier_cues.common_suffix (cues, same_row_fields, std::min (n, earlier_cues.size()) - from);
    const std::size_t end = n - kept_after;
    const std::size_t earlier_end = earlier_cues.size() - kept_after;

    // The markers kept hold the order they held before, so only the changed ones and their
    // neighbours can break it.
    for (std::size_t k = std::max<std::size_t> (from, 1); k < std::min (end + 1, n); ++k)
        if (cue_before (cues[k], cues[k - 1]))
            return remake_in_sorted_order (map, before, earlier, maker);

    std::vector<MarkerRow> middle;
    middle.reserve (end - from);
    std::size_t j = from;
    for (std::size_t i = from; i < end; ++i)
    {
        const Cue& cue = cues[i];
        const auto number = static_cast<std::int64_t> (i + 1);
        while (j < earlier_end && cue_before (earlier_cues[j], cue))
            ++j;
        if (j < earlier_end && same_row_fields (earlier_cues[j], cue))
        {
            middle.push_back (std::move (earlier[j++]));
            middle.back().number = number;
        }
        else
            middle.push_back (maker.make (cue, number));
    }

    RemadeMarkerRows remade;
    remade.rows = std::move (earlier);
    replace_range (remade.rows, from, earlier_end, middle);
    if (end != earlier_end)
        for (std::size_t k = end; k < n; ++k)
            remade.rows[k].number = static_cast<std::int64_t> (k + 1);
    remade.change = { from, earlier_end, end };
    remade.inTimeOrder = true;
    remade.bars = maker.bar_index_made();
    return remade;
}

} // namespace velmora
