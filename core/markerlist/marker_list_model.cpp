#include "core/markerlist/marker_list_model.h"

#include "core/markerlist/name_groups.h"
#include "core/text/text_helpers.h"
#include "core/time/timecode_text.h"

#include <algorithm>
#include <unordered_set>

namespace velmora
{

namespace
{

constexpr std::int32_t frame_rate_30 = 4;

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

std::vector<std::string> sorted_unique (std::vector<std::string> keys)
{
    std::sort (keys.begin(), keys.end());
    keys.erase (std::unique (keys.begin(), keys.end()), keys.end());
    return keys;
}

} // namespace

MarkerListModel::MarkerListModel()
{
    timecode.rate = frame_rate_30;
}

bool MarkerListModel::filter_active() const noexcept
{
    return ! search.empty() || sectionFilter.mode != 0 || nameFilter.has_value() || hiddenCount > 0;
}

void MarkerListModel::filter_and_sort()
{
    visible.clear();
    hiddenCount = 0;
    const std::vector<std::string_view> words = search_words (search);
    const NameFilter lanes_filter { std::nullopt, hiddenNames };
    const std::optional<NameFilter> names_filter = nameFilter ? std::optional<NameFilter> (NameFilter { nameFilter, {} }) : std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const MarkerRow& row = rows[i];
        if (! lanes_filter.matches (row.name))
        {
            ++hiddenCount;
            continue;
        }
        if (passes_section (row, sectionFilter) && (! names_filter || names_filter->matches (row.name)) && passes_search (row, words))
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

bool MarkerListModel::drop_hidden_ticks()
{
    if (! filter_active() || tickedIds.empty())
        return false;
    std::vector<std::uint8_t> kept (rows.size(), 0);
    for (const std::size_t i : visible)
        kept[i] = ticks[i];
    if (kept == ticks)
        return false;
    ticks = std::move (kept);
    rebuild_ticked_ids();
    ++changeCount;
    return true;
}

void MarkerListModel::clear_ticks() noexcept
{
    std::fill (ticks.begin(), ticks.end(), std::uint8_t { 0 });
}

void MarkerListModel::rebuild_ticked_ids()
{
    tickedIds.clear();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (ticks[i] != 0)
            tickedIds.push_back (rows[i].id);
}

std::optional<std::vector<std::string>> MarkerListModel::normalised (const std::optional<std::vector<std::string>>& keys) const
{
    if (! keys)
        return std::nullopt;
    const std::vector<std::string> groups = name_groups();
    std::vector<std::string> kept;
    for (const std::string& key : *keys)
        if (std::find (groups.begin(), groups.end(), key) != groups.end())
            kept.push_back (key);
    kept = sorted_unique (std::move (kept));
    if (groups.empty() || (kept.empty() && ! keys->empty()) || kept.size() == groups.size())
        return std::nullopt;
    return kept;
}

void MarkerListModel::rebuild (std::shared_ptr<const BeatMap> snapshot)
{
    std::optional<std::unordered_set<std::string>> old_groups;
    if (nameFilter && ! nameFilter->empty())
    {
        const std::vector<std::string> groups = name_groups();
        old_groups.emplace (groups.begin(), groups.end());
    }

    // An edit changes a few markers: the rows of the others are taken over rather than made again.
    std::vector<MarkerRow> new_rows;
    if (snapshot && map)
        new_rows = remake_marker_rows (*snapshot, timecode, std::nullopt, *map, rows);
    else if (snapshot)
        new_rows = make_marker_rows (*snapshot, timecode, std::nullopt);
    map = std::move (snapshot);
    rows = std::move (new_rows);

    if (old_groups)
        for (std::string& key : name_groups())
            if (! old_groups->contains (key))
                nameFilter->push_back (std::move (key));

    const std::unordered_set<std::int64_t> was_ticked (tickedIds.begin(), tickedIds.end());
    bool anchor_kept = false;
    bool current_kept = false;
    ticks.assign (rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        const std::int64_t id = rows[i].id;
        anchor_kept = anchor_kept || (anchor && *anchor == id);
        current_kept = current_kept || (currentRow && *currentRow == id);
        ticks[i] = ! was_ticked.empty() && was_ticked.contains (id) ? 1 : 0;
    }
    if (! anchor_kept)
        anchor.reset();
    if (! current_kept)
        currentRow.reset();
    rebuild_ticked_ids();

    nameFilter = normalised (nameFilter);
    filter_and_sort();
}

void MarkerListModel::set_timecode (const TimecodeSettings& settings)
{
    if (settings.rate == timecode.rate && settings.offset == timecode.offset && settings.rounding == timecode.rounding)
        return;
    TimecodeSettings shifted = settings;
    shifted.offset += map ? map->source.projectOffsetSec : 0.0;
    std::vector<std::string> texts;
    texts.reserve (rows.size());
    for (const MarkerRow& row : rows)
        texts.push_back (format_time_as_timecode (row.t, shifted));
    timecode = settings;
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].timecodeText = std::move (texts[i]);
    ++changeCount;
}

bool MarkerListModel::set_search (std::string_view text)
{
    if (text == search)
        return false;
    search = std::string (text);
    filter_and_sort();
    return drop_hidden_ticks();
}

bool MarkerListModel::set_section_filter (const SectionFilter& filter)
{
    if (filter.mode == sectionFilter.mode && filter.sectionId == sectionFilter.sectionId)
        return false;
    sectionFilter = filter;
    filter_and_sort();
    return drop_hidden_ticks();
}

bool MarkerListModel::set_name_filter (const std::optional<std::vector<std::string>>& keys)
{
    std::optional<std::vector<std::string>> next = normalised (keys);
    if (next == nameFilter)
        return false;
    nameFilter = std::move (next);
    filter_and_sort();
    return drop_hidden_ticks();
}

bool MarkerListModel::set_hidden_sources (std::vector<std::string> keys)
{
    keys = sorted_unique (std::move (keys));
    if (keys == hiddenNames)
        return false;
    hiddenNames = std::move (keys);
    filter_and_sort();
    return drop_hidden_ticks();
}

void MarkerListModel::set_sort (MarkerListColumn column, bool ascending_order)
{
    if (column == sortColumn && ascending_order == ascending)
        return;
    sortColumn = column;
    ascending = ascending_order;
    filter_and_sort();
}

void MarkerListModel::sort_by (MarkerListColumn column)
{
    if (column == sortColumn)
        ascending = ! ascending;
    else
    {
        sortColumn = column;
        ascending = true;
    }
    filter_and_sort();
}

std::string MarkerListModel::summary() const
{
    if (rows.empty())
        return "No markers";
    const std::string all = count_text (rows.size(), "marker", "markers");
    return filter_active() ? std::to_string (visible.size()) + " of " + all : all;
}

std::vector<std::string> MarkerListModel::name_groups() const
{
    std::vector<std::string> names;
    names.reserve (rows.size());
    for (const MarkerRow& row : rows)
        names.push_back (row.name);
    return name_groups_of (names);
}

} // namespace velmora
