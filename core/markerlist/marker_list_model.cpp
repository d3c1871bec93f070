/*
 * Keeps the filters, sort order and timecode settings of the marker list and re-derives what
 * depends on them. Each filter setter returns early on an equal value; otherwise it stores the
 * value, lets filter_and_sort refill visible, and then has drop_hidden_ticks untick the rows that
 * left it, which must come last because it reads visible. The group keys counted in piecesOfGroup
 * serve both the name filter and name_groups.
 */
#include "core/markerlist/marker_list_model.h"

#include "core/markerlist/name_groups.h"
#include "core/text/text_helpers.h"
#include "core/time/timecode_text.h"

#include <algorithm>

namespace velmora
{

namespace
{

constexpr std::int32_t frame_rate_30 = 4;

// Puts a key list in one fixed form, so that == compares lists as sets: b, a, b becomes a, b.
// Sorting comes first because std::unique removes only neighbouring duplicates.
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
    // Looks at hiddenCount and not at hiddenNames: a hidden lane without rows hides nothing and so
    // does not count as a filter.
    return ! search.empty() || sectionFilter.mode != 0 || nameFilter.has_value() || hiddenCount > 0;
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
    // Where two rows share an id, one may now be ticked and the other not, so the next rebuild
    // must not assume that an id's ticks agree.
    ticksFollowIds = false;
    rebuild_ticked_ids();
    ++changeCount;
    return true;
}

// Leaves tickedIds as it was; callers set their new ticks and then run rebuild_ticked_ids to bring
// the two together.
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
    // piecesOfGroup holds the keys name_groups() gives, without their order, which is not needed here.
    std::vector<std::string> kept;
    for (const std::string& key : *keys)
        if (piecesOfGroup.contains (key))
            kept.push_back (key);
    kept = sorted_unique (std::move (kept));
    const std::size_t groups = piecesOfGroup.size();
    // With groups kick, snare and hat, the keys snare, kick, x come out as kick, snare, while all
    // three become no filter. While there are groups, an empty list stays empty, but one whose
    // keys are all unknown is dropped instead of limiting the list to nothing.
    if (groups == 0 || (kept.empty() && ! keys->empty()) || kept.size() == groups)
        return std::nullopt;
    return kept;
}

void MarkerListModel::set_timecode (const TimecodeSettings& settings)
{
    if (settings.rate == timecode.rate && settings.offset == timecode.offset && settings.rounding == timecode.rounding)
        return;
    TimecodeSettings shifted = settings;
    shifted.offset += map ? map->source.projectOffsetSec : 0.0;
    // Formatting can throw for a bad rate index, so the new texts are collected before the
    // settings or a row change; a failure leaves the model as it was.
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
    // Unlike the name filter, these keys are not checked against piecesOfGroup, so one without
    // rows stays and applies once a later snapshot has such rows.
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
    // The list's groups are known without reading every row, and their order follows from
    // them, except between groups of one label, which keep the order of their first rows.
    std::vector<std::string> keys;
    keys.reserve (piecesOfGroup.size());
    for (const auto& group : piecesOfGroup)
        keys.push_back (group.first);
    std::vector<std::string> ordered = order_name_groups (std::move (keys));
    bool labels_differ = true;
    for (std::size_t i = 1; i < ordered.size() && labels_differ; ++i)
        labels_differ = name_group_label (ordered[i - 1]) != name_group_label (ordered[i]);
    if (labels_differ)
        return ordered;

    // The keys came from an unordered map, so groups sharing a label have no dependable order yet;
    // the names in row order settle it.
    std::vector<std::string> names;
    names.reserve (rows.size());
    for (const MarkerRow& row : rows)
        names.push_back (row.name);
    return name_groups_of (names);
}

} // namespace velmora
