/*
 * Replaces the model's song, view or map and keeps the visible window inside the song. A full
 * reset goes through set_song; set_song_view falls back to it when the new view cannot take over
 * the old state, and set_map swaps the map alone. Changes to song, zoom limit or width end in
 * clamp_window, which takes its bounds from zoom_lower and zoom_upper, and then raise changeCount
 * so that the views redraw.
 */
#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

void EditorModel::set_song (std::shared_ptr<const SongView> newView)
{
    view = std::move (newView);
    liveMarkerId.reset();
    panState = 0;
    playhead = 0.0;
    gridSelectionKind = 0;
    gridSelectionIndex = 0;
    viewStart = 0.0;
    if (view)
    {
        visibleSeconds = std::max (0.5, song_length());
        hitSensitivity = std::clamp (view->defaultHitLevel, 0.0, 1.0);
        // One entry per view lane; set_song_view later compares this size with a new view's lane
        // count.
        shownLanes.assign (view->lanes.size(), 1);
    }
    else
    {
        visibleSeconds = 0.5;
        hitSensitivity = 0.5;
        shownLanes.clear();
    }
    showEnergy = true;
    showVocals = true;
    // The hits are picked from the map, so the new song's map must be in place first.
    map = view ? view->map : nullptr;
    repick_lane_hits();
    clamp_window();

    markerPreview.clear();
    timeSelection.reset();
    timePress = 0.0;
    timePressing = false;
    similarMatches.clear();
    selectedIds.clear();
    anchorId.reset();
    selectedSection.reset();
    loop = false;
    end_drags();
    ticksValid = false;
    rebuild_lists();
    ++markerChangeCount;
    ++changeCount;
}

void EditorModel::clear_song()
{
    set_song (nullptr);
}

void EditorModel::set_song_view (std::shared_ptr<const SongView> newView)
{
    // With no view on either side, or another lane count, shownLanes would not match the new
    // lanes, so everything starts afresh.
    if (! newView || ! view || newView->lanes.size() != shownLanes.size())
    {
        set_song (std::move (newView));
        return;
    }

    view = std::move (newView);
    // A map already in place stays, and with it the lists; the view's own map only fills a gap.
    if (! map)
    {
        map = view->map;
        rebuild_lists();
        ++markerChangeCount;
    }
    ticksValid = false;
    playhead = std::clamp (playhead, 0.0, song_length());
    // Indices count from 0, so with 12 bars a selected index of 12 is already out of range and is
    // dropped.
    if ((gridSelectionKind == 1 && gridSelectionIndex >= view->bars.size())
        || (gridSelectionKind == 2 && gridSelectionIndex >= view->beats.size()))
    {
        gridSelectionKind = 0;
        gridSelectionIndex = 0;
    }
    repick_lane_hits();
    clamp_window();
    ++changeCount;
}

void EditorModel::set_map (std::shared_ptr<const BeatMap> newMap)
{
    // Holds the old map alive until the return, because rebuild_lists reads it through a plain
    // pointer.
    const std::shared_ptr<const BeatMap> before = std::move (map);
    map = std::move (newMap);
    end_drags();
    rebuild_lists (before.get());
    ++markerChangeCount;
    ++changeCount;
}

void EditorModel::set_zoom_limit (double secondsPerPixel)
{
    // A limit that is not finite would make every later window NaN or infinite.
    if (! std::isfinite (secondsPerPixel))
        return;
    zoomLimit = std::max (secondsPerPixel, 0.0);
    clamp_window();
    ++changeCount;
}

void EditorModel::set_width (double pixels)
{
    if (! std::isfinite (pixels))
        return;
    const double width = std::max (pixels, 1.0);
    if (width == widthPixels)
        return;
    widthPixels = width;
    clamp_window();
    ++changeCount;
}

//==============================================================================
double EditorModel::song_length() const noexcept
{
    return view ? view->durationSec : 0.0;
}

double EditorModel::zoom_upper() const noexcept
{
    return std::max (0.5, song_length());
}

double EditorModel::zoom_lower() const noexcept
{
    // The outer min keeps the lower bound from passing the upper one: 0.01 s per pixel over 1000
    // pixels asks for 10 s, but a 4 s song gives 4.
    return std::min (std::max (zoomLimit * widthPixels, 0.05), zoom_upper());
}

void EditorModel::clamp_window() noexcept
{
    const double upper = zoom_upper();
    const double lower = zoom_lower();
    if (visibleSeconds > upper)
        visibleSeconds = upper;
    else if (visibleSeconds < lower)
        visibleSeconds = lower;

    // Needs the length settled above: a 180 s song with 30 s visible can start at 150 at the
    // latest. A song shorter than the window gives 0.
    const double last_start = std::max (0.0, song_length() - visibleSeconds);
    if (viewStart > last_start)
        viewStart = last_start;
    else if (viewStart < 0.0)
        viewStart = 0.0;
}

void EditorModel::end_drags()
{
    dragState = 0;
    markerDrag = MarkerDrag();
    sectionDrag = SectionDrag();
    bandShown = false;
    bandStart = 0.0;
    bandEnd = 0.0;
    stackIds.clear();
    cycledFromId.reset();
    liveMarkerId.reset();
}

double advance_time (double base, double subtract, double add, double rate) noexcept
{
    // A NaN rate also fails this comparison and becomes 1. For example, base 10, subtract 0.2, add
    // 0.5 and rate 2 give 10.6.
    const double r = rate > 0.0 ? rate : 1.0;
    return std::max (0.0, base + (add - std::max (subtract, 0.0)) * r);
}

} // namespace velmora
