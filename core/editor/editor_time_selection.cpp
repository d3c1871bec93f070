// The time selection that tempo commands and the find-similar search work on, and the extras
// the timeline shows beside the map.

#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double shortest_selection = 0.02; // seconds
    constexpr double drag_pixels = 4.0;
    constexpr double default_beat = 0.5;        // seconds, where no beat length can be told

    bool same_preview (const PreviewMarker& a, const PreviewMarker& b)
    {
        // Times are compared exactly, so even the smallest difference counts as a new preview.
        return a.t == b.t && a.name == b.name && a.colour == b.colour && a.replaced == b.replaced;
    }

    bool same_match (const MatchSpan& a, const MatchSpan& b)
    {
        return a.start == b.start && a.length == b.length && a.score == b.score && a.ticked == b.ticked && a.current == b.current;
    }
} // namespace

void EditorModel::set_time_selection (double a, double b)
{
    if (view && std::isfinite (a) && std::isfinite (b))
    {
        const double D = song_length();
        // The ends may come in either order and are cut to the song before the length is judged: 3
        // and -1 give 0 to 3, while two times past the end give no length and clear the selection.
        const double lo = std::clamp (std::min (a, b), 0.0, D);
        const double hi = std::clamp (std::max (a, b), 0.0, D);
        // Judged on the doubles as they are: (5, 5.02) is a little short of 0.02 and clears.
        if (hi - lo >= shortest_selection)
        {
            if (! timeSelection || timeSelection->start != lo || timeSelection->end != hi)
            {
                timeSelection = TimeSelection { lo, hi };
                ++changeCount;
            }
            return;
        }
    }
    // Reached without a view, for a non-finite end and for too short a span; each removes the old
    // selection.
    clear_time_selection();
}

void EditorModel::clear_time_selection()
{
    if (! timeSelection)
        return;
    timeSelection.reset();
    ++changeCount;
}

void EditorModel::press_time_selection (double x)
{
    if (! view || ! std::isfinite (x))
        return;
    // The press is kept as a time, not a pixel, so it stays at the same place in the song if the
    // window moves during the drag.
    timePress = std::clamp (time_at_x (x), 0.0, song_length());
    timePressing = true;
}

bool EditorModel::drag_time_selection (double x)
{
    if (! timePressing)
        return false;
    // No pixel threshold applies yet, so the selection follows the pointer at once, and disappears
    // while the span is under 0.02 seconds.
    set_time_selection (timePress, time_at_x (x));
    return true;
}

void EditorModel::release_time_selection (double x)
{
    if (! timePressing)
        return;
    timePressing = false;
    const double t = time_at_x (x);
    // The press pixel was not kept, so both times are turned back into pixels to tell a drag from
    // a click.
    if (std::isfinite (t) && std::abs (x_of_time (t) - x_of_time (timePress)) >= drag_pixels)
        set_time_selection (timePress, t);
    else
        clear_time_selection(); // a Shift-click clears the selection
}

double EditorModel::beat_length_at (double t) const
{
    if (! view || view->beats.size() < 2)
        return default_beat;
    // A time before the first beat uses the first interval. The last beat has no following one, so
    // it borrows the interval before it.
    std::size_t i = beat_index_at (t).value_or (0);
    if (i + 1 >= view->beats.size())
        i = view->beats.size() - 2;
    const double length = view->beats[i + 1].t - view->beats[i].t;
    // Two beats at the same time, or out of order, would give a useless length.
    return length > 0.0 ? length : default_beat;
}

void EditorModel::set_time_selection_start (double t)
{
    if (! view || ! std::isfinite (t))
        return;
    t = std::clamp (t, 0.0, song_length());
    // An end far enough after the new start is kept; otherwise the selection becomes one beat
    // long. With half-second beats and 10 to 12 selected, a start at 11 gives 11 to 12, and a
    // start at 13 gives 13 to 13.5.
    const double end = timeSelection && timeSelection->end > t + shortest_selection
                           ? timeSelection->end
                           : std::min (t + beat_length_at (t), song_length());
    set_time_selection (t, end);
}

void EditorModel::set_time_selection_end (double t)
{
    if (! view || ! std::isfinite (t))
        return;
    t = std::clamp (t, 0.0, song_length());
    // The mirror of the start: with 10 to 12 selected and half-second beats, an end at 9 gives 8.5
    // to 9.
    const double start = timeSelection && timeSelection->start < t - shortest_selection
                             ? timeSelection->start
                             : std::max (t - beat_length_at (t), 0.0);
    set_time_selection (start, t);
}

void EditorModel::set_marker_preview (std::vector<PreviewMarker> preview)
{
    // Giving both ends of both lists makes std::equal compare the lengths too, so a longer or
    // shorter preview is seen as different.
    if (std::equal (preview.begin(), preview.end(), markerPreview.begin(), markerPreview.end(), same_preview))
        return;
    markerPreview = std::move (preview);
    marker_changed();
}

void EditorModel::set_similar_matches (std::vector<MatchSpan> matches)
{
    if (std::equal (matches.begin(), matches.end(), similarMatches.begin(), similarMatches.end(), same_match))
        return;
    similarMatches = std::move (matches);
    marker_changed();
}

void EditorModel::set_click_adds_markers (bool on)
{
    if (on == clickAddsMarkers)
        return;
    clickAddsMarkers = on;
    ++changeCount;
}

} // namespace velmora
