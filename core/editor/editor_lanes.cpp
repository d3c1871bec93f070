// The editor model's hit lanes: which are shown, the hit sensitivity, the hits and fills that
// stand at it, the snap points and the name filter of the markers.

#include "core/editor/editor_model.h"

#include "core/hits/lanes_after.h"
#include "core/hits/lanes_of.h"
#include "core/hits/standout_hits.h"
#include "core/markerlist/marker_rows.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace velmora
{

namespace
{
    void sort_unique (std::vector<std::string>& texts)
    {
        std::sort (texts.begin(), texts.end());
        texts.erase (std::unique (texts.begin(), texts.end()), texts.end());
    }

    /** Whether the view's lanes are the map's, name for name in order, as a view made from these
        lanes holds them: a view lane's position is then its map lane's, and no name needs looking up. */
    bool same_lanes (const std::vector<ViewLane>& view, const Lanes& lanes)
    {
        return view.size() == lanes.hits.size()
               && std::equal (view.begin(), view.end(), lanes.hits.begin(), [] (const ViewLane& v, const LaneHits& m) { return v.name == m.name; });
    }
} // namespace

void EditorModel::show_lane (std::uint64_t lane, bool shown)
{
    if (lane >= shownLanes.size() || (shownLanes[lane] != 0) == shown)
        return;
    shownLanes[lane] = shown ? 1 : 0;
    ticksValid = false;
    shownHitTimes.clear();
    shownHitTimesValid = false;
    if (map)
    {
        rebuild_lists();
        ++markerChangeCount;
    }
    ++laneChangeCount;
    ++changeCount;
}

bool EditorModel::lane_shown (std::uint64_t lane) const noexcept
{
    return lane < shownLanes.size() && shownLanes[lane] != 0;
}

std::uint64_t EditorModel::shown_lane_count() const noexcept
{
    return static_cast<std::uint64_t> (std::count_if (shownLanes.begin(), shownLanes.end(), [] (std::uint8_t s) { return s != 0; }));
}

std::vector<std::string> EditorModel::hidden_lane_sources() const
{
    std::vector<std::string> names;
    if (! view)
        return names;
    for (std::size_t i = 0; i < view->lanes.size() && i < shownLanes.size(); ++i)
        if (shownLanes[i] == 0)
            names.push_back (lane_marker_name (view->lanes[i].name));
    sort_unique (names);
    return names;
}

void EditorModel::set_hit_sensitivity (double level)
{
    if (! std::isfinite (level))
        return;
    const double clamped = std::clamp (level, 0.0, 1.0);
    if (clamped == hitSensitivity)
        return;
    hitSensitivity = clamped;
    repick_lane_hits();
    ++changeCount;
    ticksValid = false;
}

std::uint64_t EditorModel::shown_hit_count (std::uint64_t lane) const noexcept
{
    return lane < laneHitIndices.size() ? laneHitIndices[lane].size() : 0;
}

const std::vector<double>& EditorModel::shown_hits() const
{
    if (shownHitTimesValid)
        return shownHitTimes;
    shownHitTimesValid = true;
    shownHitTimes.clear();
    if (view && ! view->lanes.empty() && map)
    {
        // With every lane shown, the lanes need no copy of the shown ones.
        const StandoutHits standing = shown_lane_count() == view->lanes.size()
                                          ? standout_hits (*map->lanes, hitSensitivity)
                                          : standout_hits (lanes_of (*map->lanes, shown_lane_names()), hitSensitivity);
        shownHitTimes.reserve (standing.hits.size());
        for (const StandoutHit& hit : standing.hits)
            shownHitTimes.push_back (hit.t);
    }
    return shownHitTimes;
}

void EditorModel::set_show_energy (bool shown)
{
    if (shown == showEnergy)
        return;
    showEnergy = shown;
    ++laneChangeCount;
    ++changeCount;
}

void EditorModel::set_show_vocals (bool shown)
{
    if (shown == showVocals)
        return;
    showVocals = shown;
    ++laneChangeCount;
    ++changeCount;
}

void EditorModel::set_name_filter (std::optional<std::vector<std::string>> keys)
{
    if (keys)
        sort_unique (*keys);
    if (keys == markerFilter.shown)
        return;
    markerFilter.shown = std::move (keys);
    rebuild_lists();
    ++markerChangeCount;
    ++changeCount;
}

const TimelineTicks& EditorModel::ticks() const
{
    if (ticksValid)
        return tickCache;
    ticksValid = true;
    tickCache = TimelineTicks();
    if (! view || ! map)
        return tickCache;
    const Lanes& lanes = *map->lanes;
    if (laneIndex && indexedLanes == map->lanes && shownLanes.size() == lanes.hits.size() && same_lanes (view->lanes, lanes))
    {
        // A map lane is shown when a view lane of its name is.
        std::vector<std::uint8_t> shown (lanes.hits.size(), 0);
        for (std::size_t k = 0; k < shownLanes.size(); ++k)
            if (shownLanes[k] != 0)
                shown[laneIndex->first_of_name (k)] = 1;
        for (std::size_t j = 0; j < shown.size(); ++j)
            shown[j] = shown[laneIndex->first_of_name (j)];
        tickCache = timeline_ticks (*map, *laneIndex, shown, hitSensitivity);
    }
    else
        tickCache = timeline_ticks (*map, shown_lane_names(), hitSensitivity);
    return tickCache;
}

const LaneIndex& EditorModel::lane_index()
{
    if (! laneIndex || indexedLanes != map->lanes)
    {
        laneIndex.reset();
        indexedLanes = map->lanes;
        laneIndex.emplace (*indexedLanes);
    }
    return *laneIndex;
}

void EditorModel::repick_lane_hits()
{
    ++laneChangeCount;
    laneHitIndices.clear();
    keptFills.clear();
    shownHitTimes.clear();
    shownHitTimesValid = false;
    if (! view || view->lanes.empty() || ! map)
    {
        laneIndex.reset();
        indexedLanes.reset();
        return;
    }

    const Lanes& mapLanes = *map->lanes;
    const LaneIndex& index = lane_index();
    HitsAtLevel picked = lanes_after (mapLanes, index, hitSensitivity);
    const auto& lanes = view->lanes;
    laneHitIndices.resize (lanes.size());
    // A picked lane goes to the first view lane of its name: in a view of these very lanes, the
    // first map lane of the name.
    if (same_lanes (lanes, mapLanes))
        for (std::size_t j = 0; j < picked.lanes.size(); ++j)
            laneHitIndices[index.first_of_name (j)] = std::move (picked.lanes[j].indices);
    else
    {
        std::unordered_map<std::string_view, std::size_t> view_lane;
        view_lane.reserve (lanes.size());
        for (std::size_t i = 0; i < lanes.size(); ++i)
            view_lane.try_emplace (lanes[i].name, i);
        for (LaneHitIndices& lane : picked.lanes)
            if (const auto found = view_lane.find (lane.lane); found != view_lane.end())
                laneHitIndices[found->second] = std::move (lane.indices);
    }

    // Each picked run stands for at most one view fill; the next search starts after the last match.
    const auto& fills = view->fills;
    std::size_t from = 0;
    for (const Run& run : picked.runs)
        for (std::size_t f = from; f < fills.size(); ++f)
        {
            const ViewFill& fill = fills[f];
            const bool same_lane = fill.lane >= 0 && static_cast<std::size_t> (fill.lane) < lanes.size()
                                   && lanes[static_cast<std::size_t> (fill.lane)].name == run.lane;
            if (same_lane && fill.t0 == run.t0 && fill.t1 == run.t1)
            {
                keptFills.push_back (f);
                from = f + 1;
                break;
            }
        }
}

std::vector<std::string> EditorModel::shown_lane_names() const
{
    std::vector<std::string> names;
    if (! view)
        return names;
    for (std::size_t i = 0; i < view->lanes.size() && i < shownLanes.size(); ++i)
        if (shownLanes[i] != 0)
            names.push_back (view->lanes[i].name);
    return names;
}

} // namespace velmora
