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

    // An anchor that is unset or filtered out has no position, so shift then acts as if it were
    // not held and the clicked row becomes the new anchor.
    if (const auto from = position_of (anchor); shift && from)
    {
        if (ctrl)
            drop_hidden_ticks();
        else
            clear_ticks();
        // The range runs over display positions, so with the anchor at 5 a click at 2 ticks the
        // rows shown at 2 to 5. The anchor stays, and the next shift-click measures from it again.
        for (std::size_t p = std::min (*from, position); p <= std::max (*from, position); ++p)
            ticks[visible[p]] = 1;
    }
    else
    {
        if (ctrl)
        {
            drop_hidden_ticks();
            // Flips between 0 and 1, so ctrl on a ticked row unticks it, yet that row still
            // becomes anchor and current row.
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
    // A current row that is unset or hidden gives no position; the step then enters the list at
    // its first row going down, or at its last going up.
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
        // Positions are unsigned, so the top is caught before the subtraction could wrap.
        // Returning ahead of clear_ticks also leaves the ticks alone at either end.
        if (*current == 0)
            return std::nullopt;
        target = *current - 1;
    }

    clear_ticks();
    // The range is rebuilt from the anchor at each step, so it can shrink: anchor 3, current 5 and
    // a step up give target 4 and ticks on 3 and 4.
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
    // Holds even when nothing changes below, as the ticks then already sit on exactly the rows
    // these ids name. Hidden rows are ticked as well, and ids without a row are ignored.
    ticksFollowIds = true;
    if (! rowIdsUnique)
    {
        const std::unordered_set<std::int64_t> wanted (ids.begin(), ids.end());
        std::vector<std::uint8_t> next (rows.size(), 0);
        for (std::size_t i = 0; i < rows.size(); ++i)
            next[i] = wanted.contains (rows[i].id) ? 1 : 0;
        if (next == ticks)
            return;
        ticks = std::move (next);
        rebuild_ticked_ids();
    }
    else
    {
        // Each id names one row, so the ticks change at the rows ticked and to be ticked alone.
        const auto rows_of = [this] (const std::vector<std::int64_t>& named) {
            std::vector<std::size_t> found;
            found.reserve (named.size());
            for (const auto id : named)
                if (const auto i = row_index (id))
                    found.push_back (*i);
            std::sort (found.begin(), found.end());
            found.erase (std::unique (found.begin(), found.end()), found.end());
            return found;
        };
        // Sorted row indexes without repeats make the two lists comparable and give tickedIds its
        // row order: ids 9, 4, 9 on rows 7 and 2 become 2, 7.
        const std::vector<std::size_t> next = rows_of (ids);
        const std::vector<std::size_t> now = rows_of (tickedIds);
        if (next == now)
            return;
        for (const auto i : now)
            ticks[i] = 0;
        tickedIds.clear();
        for (const auto i : next)
        {
            ticks[i] = 1;
            tickedIds.push_back (rows[i].id);
        }
    }
    // A single tick becomes the start for later shift-clicks and arrow keys; with none or several,
    // both stay where they were.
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

std::optional<std::size_t> MarkerListModel::row_index (std::int64_t id) const
{
    const auto scan = [this, id]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            ++rowReads;
            if (rows[i].id == id)
                return i;
        }
        return std::nullopt;
    };
    if (! rowIdsUnique)
        return scan();
    const auto time = rowTimes.find (id);
    if (time == rowTimes.end())
        return std::nullopt;
    const double t = time->second;
    const auto at = std::lower_bound (rows.begin(), rows.end(), id, [this, t] (const MarkerRow& row, std::int64_t wanted) {
        ++rowReads;
        return row.t < t || (row.t == t && row.id < wanted);
    });
    if (at != rows.end() && at->id == id)
        return static_cast<std::size_t> (at - rows.begin());
    // The id is known to be on a row, so when the search by time lands elsewhere the rows are read
    // one by one instead of reporting none.
    return scan();
}

std::optional<std::size_t> MarkerListModel::row_of (std::int64_t id) const
{
    const auto i = row_index (id);
    if (! i)
        return std::nullopt;
    // The visible rows lie in display order, so a row's place there is found by a search.
    const auto at = std::lower_bound (visible.begin(), visible.end(), *i, [this] (std::size_t a, std::size_t b) {
        ++rowReads;
        return displayed_before (a, b);
    });
    // A filtered-out row is missing from visible, and the search then stops where it would have
    // stood; the row there is another one, or there is none.
    if (at == visible.end() || *at != *i)
        return std::nullopt;
    return static_cast<std::size_t> (at - visible.begin());
}

} // namespace velmora
