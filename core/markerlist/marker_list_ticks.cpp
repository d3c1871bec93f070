// The ticked rows of the marker list: clicks, arrow keys, tick-all and ticks set from outside.

#include "core/markerlist/marker_list_model.h"

#include <algorithm>
#include <unordered_set>

namespace velmora
{

std::optional<std::size_t> MarkerListModel::position_of (const std::optional<std::int64_t>& id) const
{
    if (! id)
        return std::nullopt;
    return row_of (*id);
}

const MarkerRow* MarkerListModel::visible_row (std::size_t position) const noexcept
{
    return position < visible.size() ? &rows[visible[position]] : nullptr;
}

const std::vector<std::int64_t>& MarkerListModel::click_row (std::size_t position, bool shift, bool ctrl)
{
    const MarkerRow* clicked = visible_row (position);
    if (clicked == nullptr)
        return tickedIds;
    const std::int64_t id = clicked->id;

    if (const auto from = position_of (anchor); shift && from)
    {
        if (ctrl)
            drop_hidden_ticks();
        else
            clear_ticks();
        for (std::size_t p = std::min (*from, position); p <= std::max (*from, position); ++p)
            ticks[visible[p]] = 1;
    }
    else
    {
        if (ctrl)
        {
            drop_hidden_ticks();
            ticks[visible[position]] ^= 1;
        }
        else
        {
            clear_ticks();
            ticks[visible[position]] = 1;
        }
        anchor = id;
    }
    currentRow = id;
    ticksFollowIds = false;
    rebuild_ticked_ids();
    ++changeCount;
    return tickedIds;
}

std::optional<std::size_t> MarkerListModel::move_current (int step, bool extend)
{
    if (visible.empty() || step == 0)
        return std::nullopt;
    std::size_t target = 0;
    if (const auto current = position_of (currentRow); ! current)
        target = step > 0 ? 0 : visible.size() - 1;
    else if (step > 0)
    {
        if (*current + 1 >= visible.size())
            return std::nullopt;
        target = *current + 1;
    }
    else
    {
        if (*current == 0)
            return std::nullopt;
        target = *current - 1;
    }

    clear_ticks();
    if (const auto from = position_of (anchor); extend && from)
        for (std::size_t p = std::min (*from, target); p <= std::max (*from, target); ++p)
            ticks[visible[p]] = 1;
    else
    {
        ticks[visible[target]] = 1;
        anchor = rows[visible[target]].id;
    }
    currentRow = rows[visible[target]].id;
    ticksFollowIds = false;
    rebuild_ticked_ids();
    ++changeCount;
    return target;
}

const std::vector<std::int64_t>& MarkerListModel::tick_all()
{
    clear_ticks();
    for (const std::size_t i : visible)
        ticks[i] = 1;
    ticksFollowIds = false;
    rebuild_ticked_ids();
    ++changeCount;
    return tickedIds;
}

void MarkerListModel::tick_ids (const std::vector<std::int64_t>& ids)
{
    const std::unordered_set<std::int64_t> wanted (ids.begin(), ids.end());
    std::vector<std::uint8_t> next (rows.size(), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        next[i] = wanted.contains (rows[i].id) ? 1 : 0;
    ticksFollowIds = true;
    if (next == ticks)
        return;
    ticks = std::move (next);
    rebuild_ticked_ids();
    if (tickedIds.size() == 1)
    {
        anchor = tickedIds.front();
        currentRow = tickedIds.front();
    }
    ++changeCount;
}

std::size_t MarkerListModel::ticked_count() const
{
    return static_cast<std::size_t> (std::count_if (visible.begin(), visible.end(), [this] (std::size_t i) { return ticks[i] != 0; }));
}

std::optional<std::size_t> MarkerListModel::row_of (std::int64_t id) const
{
    for (std::size_t p = 0; p < visible.size(); ++p)
        if (rows[visible[p]].id == id)
            return p;
    return std::nullopt;
}

} // namespace velmora
