// The marker list after its map changed: the rows, their ticks and which of them the filters
// show. An edit changes a few markers of thousands, so where the map holds its markers in time
// order only the rows of the changed ones are made, ticked and filtered again.

#include "core/markerlist/marker_list_model.h"

#include "core/markerlist/name_groups.h"
#include "core/markerlist/replace_range.h"
#include "core/text/text_helpers.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>
#include <utility>

namespace velmora
{

namespace
{

// What the filters made of a row.
constexpr std::uint8_t row_filtered_out = 0;
constexpr std::uint8_t row_shown = 1;
constexpr std::uint8_t row_hidden_lane = 2; ///< hidden with its hit lane, counted in hiddenCount

// Past this many rows changed, filtering them all again is cheaper than putting each in place.
constexpr std::size_t most_rows_put_in_place = 32;

// The search cut at blanks (only " "); runs of blanks separate and make no empty word.
std::vector<std::string_view> search_words (std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t from = 0;
    while (from < text.size())
    {
        const std::size_t start = text.find_first_not_of (' ', from);
        if (start == std::string_view::npos)
            break;
        const std::size_t end = std::min (text.find (' ', start), text.size());
        words.push_back (text.substr (start, end - start));
        from = end;
    }
    return words;
}

bool contains_folded (std::string_view haystack, std::string_view word)
{
    const auto at = std::search (haystack.begin(), haystack.end(), word.begin(), word.end(),
                                 [] (char a, char b) { return ascii_lower (a) == ascii_lower (b); });
    return at != haystack.end() || word.empty();
}

bool passes_search (const MarkerRow& row, const std::vector<std::string_view>& words)
{
    return std::all_of (words.begin(), words.end(), [&row] (std::string_view word) {
        return contains_folded (row.name, word) || contains_folded (row.note, word) || contains_folded (row.sectionName, word)
            || contains_folded (row.sourceLabel, word);
    });
}

bool passes_section (const MarkerRow& row, const SectionFilter& filter)
{
    if (filter.mode == 1)
        return row.sectionId && *row.sectionId == filter.sectionId;
    if (filter.mode == 2)
        return ! row.sectionId;
    return true;
}

/** The list's filters, made once for a filtering. The search words point into `search`. */
class RowFilter
{
public:
    RowFilter (const std::string& search, const SectionFilter& section, const std::optional<std::vector<std::string>>& names,
               const std::vector<std::string>& hidden)
        : words (search_words (search)), sectionFilter (section), lanes { std::nullopt, hidden }
    {
        if (names)
            namesFilter = NameFilter { names, {} };
    }

    [[nodiscard]] std::uint8_t operator() (const MarkerRow& row) const
    {
        if (! lanes.matches (row.name))
            return row_hidden_lane;
        const bool shown = passes_section (row, sectionFilter) && (! namesFilter || namesFilter->matches (row.name))
                        && passes_search (row, words);
        return shown ? row_shown : row_filtered_out;
    }

private:
    std::vector<std::string_view> words;
    SectionFilter sectionFilter;
    NameFilter lanes;
    std::optional<NameFilter> namesFilter;
};

using PiecesOfGroup = std::unordered_map<std::string, std::size_t>;

// Counts the group keys of the pieces of a name, or takes them out for by < 0; a key of none is
// dropped.
void count_groups (PiecesOfGroup& groups, std::string_view name, int by)
{
    for (const std::string& piece : split_name_filter (name))
    {
        std::string key = name_group_key (piece);
        if (by > 0)
        {
            ++groups[std::move (key)];
            continue;
        }
        const auto found = groups.find (key);
        assert (found != groups.end());
        if (--found->second == 0)
            groups.erase (found);
    }
}

} // namespace

void MarkerListModel::rebuild (std::shared_ptr<const BeatMap> snapshot)
{
    // The earlier map stays held while its markers are read, as the earlier rows were theirs.
    const std::shared_ptr<const BeatMap> before = map;
    const std::size_t earlier_rows = rows.size();
    RemadeMarkerRows remade;
    if (snapshot && before)
        remade = remake_changed_marker_rows (*snapshot, timecode, std::nullopt, *before, earlier, rows);
    else if (snapshot)
    {
        remade.rows = make_marker_rows (*snapshot, timecode, std::nullopt);
        remade.inTimeOrder = markers_in_time_order (*snapshot);
    }
    // Only when the earlier rows were the earlier map's markers in their order are the rows
    // before and after the change known by place; otherwise every row is seen to again.
    const bool by_change = snapshot && before && earlier.inTimeOrder;
    const MarkerRowsChange change = by_change ? remade.change : MarkerRowsChange { 0, earlier_rows, remade.rows.size() };
    // The earlier rows were the earlier map's markers in their order, as count_groups has it.
    std::vector<std::int64_t> gone;
    if (by_change)
        for (std::size_t k = change.from; k < change.earlierEnd; ++k)
            gone.push_back (std::as_const (before->cues)[k].id);
    map = std::move (snapshot);
    rows = std::move (remade.rows);
    earlier = { remade.inTimeOrder, std::move (remade.bars) };
    retime (gone, change.from, change.end);

    // A name family new to the snapshot is one no earlier row had.
    std::vector<std::string> new_groups;
    if (nameFilter && ! nameFilter->empty())
        for (std::size_t i = change.from; i < change.end; ++i)
            for (const std::string& piece : split_name_filter (rows[i].name))
                if (std::string key = name_group_key (piece); ! piecesOfGroup.contains (key))
                    new_groups.push_back (std::move (key));

    if (by_change)
        for (std::size_t k = change.from; k < change.earlierEnd; ++k)
            count_groups (piecesOfGroup, before->cues[k].name, -1);
    else
        piecesOfGroup.clear();
    for (std::size_t i = change.from; i < change.end; ++i)
        count_groups (piecesOfGroup, rows[i].name, 1);

    const std::optional<std::vector<std::string>> filter_was = nameFilter;
    if (nameFilter)
        nameFilter->insert (nameFilter->end(), std::make_move_iterator (new_groups.begin()), std::make_move_iterator (new_groups.end()));

    // Ticks go by id, so the rows kept keep theirs while every row of a ticked id is ticked.
    retick (change, ! (by_change && ticksFollowIds));
    ticksFollowIds = true;
    const auto kept = [&] (std::int64_t id) {
        const auto in_rows = [id] (const auto& list, std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k)
                if (list[k].id == id)
                    return true;
            return false;
        };
        // The anchor and current row were on rows, so an id that was on none of the changed
        // rows is on a row kept.
        if (by_change && (in_rows (rows, change.from, change.end) || ! in_rows (before->cues, change.from, change.earlierEnd)))
            return true;
        return in_rows (rows, 0, rows.size());
    };
    if (anchor && ! kept (*anchor))
        anchor.reset();
    if (currentRow && ! kept (*currentRow))
        currentRow.reset();

    std::optional<std::vector<std::string>> filtered = normalised (nameFilter);
    const bool same_filters = by_change && filtered == filter_was && change.end - change.from <= most_rows_put_in_place;
    nameFilter = std::move (filtered);
    if (same_filters)
        refilter (change);
    else
        filter_and_sort();
}

void MarkerListModel::retime (const std::vector<std::int64_t>& gone, std::size_t from, std::size_t end)
{
    // With an id on two rows the times name no row, so the rows are seen to whole again.
    const bool whole = ! rowIdsUnique || (from == 0 && end == rows.size());
    if (whole)
    {
        rowTimes.clear();
        rowIdsUnique = true;
        from = 0;
        end = rows.size();
    }
    else
        for (const auto id : gone)
            rowTimes.erase (id);
    for (std::size_t i = from; i < end && rowIdsUnique; ++i)
        rowIdsUnique = rowTimes.emplace (rows[i].id, rows[i].t).second;
    if (! rowIdsUnique)
        rowTimes.clear();
}

void MarkerListModel::retick (const MarkerRowsChange& change, bool whole)
{
    if (tickedIds.empty())
    {
        // Nothing was ticked, so nothing is.
        std::vector<std::uint8_t> none (change.end - change.from, 0);
        replace_range (ticks, change.from, change.earlierEnd, none);
        return;
    }
    const std::unordered_set<std::int64_t> was_ticked (tickedIds.begin(), tickedIds.end());
    const auto ticked = [this, &was_ticked] (std::size_t i) { return was_ticked.contains (rows[i].id) ? std::uint8_t { 1 } : std::uint8_t { 0 }; };
    if (whole)
    {
        ticks.assign (rows.size(), 0);
        for (std::size_t i = 0; i < rows.size(); ++i)
            ticks[i] = ticked (i);
    }
    else
    {
        std::vector<std::uint8_t> middle;
        middle.reserve (change.end - change.from);
        for (std::size_t i = change.from; i < change.end; ++i)
            middle.push_back (ticked (i));
        replace_range (ticks, change.from, change.earlierEnd, middle);
    }
    rebuild_ticked_ids();
}

void MarkerListModel::filter_and_sort()
{
    visible.clear();
    hiddenCount = 0;
    const RowFilter filter (search, sectionFilter, nameFilter, hiddenNames);
    rowShown.assign (rows.size(), row_filtered_out);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        rowShown[i] = filter (rows[i]);
        if (rowShown[i] == row_hidden_lane)
            ++hiddenCount;
        else if (rowShown[i] == row_shown)
            visible.push_back (i);
    }

    if (sortColumn == MarkerListColumn::byName)
    {
        // Stable both ways, so rows of equivalent names stay in time order either way.
        std::stable_sort (visible.begin(), visible.end(), [this] (std::size_t a, std::size_t b) {
            return ascending ? natural_less (rows[a].name, rows[b].name) : natural_less (rows[b].name, rows[a].name);
        });
    }
    else if (! ascending)
        std::reverse (visible.begin(), visible.end());
    ++changeCount;
}

bool MarkerListModel::displayed_before (std::size_t a, std::size_t b) const noexcept
{
    if (sortColumn == MarkerListColumn::byName)
    {
        const std::string& x = ascending ? rows[a].name : rows[b].name;
        const std::string& y = ascending ? rows[b].name : rows[a].name;
        if (natural_less (x, y))
            return true;
        if (natural_less (y, x))
            return false;
        return a < b;
    }
    return ascending ? a < b : b < a;
}

void MarkerListModel::refilter (const MarkerRowsChange& change)
{
    const RowFilter filter (search, sectionFilter, nameFilter, hiddenNames);
    for (std::size_t k = change.from; k < change.earlierEnd; ++k)
        if (rowShown[k] == row_hidden_lane)
            --hiddenCount;
    std::vector<std::uint8_t> middle;
    middle.reserve (change.end - change.from);
    std::vector<std::size_t> shown;
    for (std::size_t i = change.from; i < change.end; ++i)
    {
        middle.push_back (filter (rows[i]));
        if (middle.back() == row_hidden_lane)
            ++hiddenCount;
        else if (middle.back() == row_shown)
            shown.push_back (i);
    }
    replace_range (rowShown, change.from, change.earlierEnd, middle);

    // The rows after the change moved by the rows it added or took away.
    const auto renumbered = [&change] (std::size_t i) { return i - change.earlierEnd + change.end; };
    const auto changed = [&change] (std::size_t i) { return i >= change.from && i < change.earlierEnd; };
    if (sortColumn == MarkerListColumn::byTime)
    {
        // In time order the changed rows are one run of the visible ones, after the rows kept
        // after them when descending.
        const auto later = [&change] (std::size_t i) { return i >= change.earlierEnd; };
        const auto earlier = [&change] (std::size_t i) { return i < change.from; };
        std::size_t run_from = 0;
        std::size_t run_to = 0;
        if (ascending)
        {
            run_from = static_cast<std::size_t> (std::partition_point (visible.begin(), visible.end(), earlier) - visible.begin());
            run_to = static_cast<std::size_t> (std::find_if (visible.begin() + static_cast<std::ptrdiff_t> (run_from), visible.end(), later) - visible.begin());
            for (std::size_t p = run_to; p < visible.size(); ++p)
                visible[p] = renumbered (visible[p]);
        }
        else
        {
            run_from = static_cast<std::size_t> (std::partition_point (visible.begin(), visible.end(), later) - visible.begin());
            run_to = static_cast<std::size_t> (std::find_if (visible.begin() + static_cast<std::ptrdiff_t> (run_from), visible.end(), earlier) - visible.begin());
            for (std::size_t p = 0; p < run_from; ++p)
                visible[p] = renumbered (visible[p]);
            std::reverse (shown.begin(), shown.end());
        }
        replace_range (visible, run_from, run_to, shown);
    }
    else
    {
        // By name the changed rows lie anywhere: they go, and the new ones are put in place.
        const auto kept_end = std::remove_if (visible.begin(), visible.end(), changed);
        visible.erase (kept_end, visible.end());
        for (std::size_t& i : visible)
            if (i >= change.earlierEnd)
                i = renumbered (i);
        for (const std::size_t i : shown)
        {
            const auto at = std::upper_bound (visible.begin(), visible.end(), i,
                                              [this] (std::size_t a, std::size_t b) { return displayed_before (a, b); });
            visible.insert (at, i);
        }
    }
    ++changeCount;
}

} // namespace velmora
