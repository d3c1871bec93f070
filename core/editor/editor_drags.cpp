// The mouse on the marker flag row: selecting by click, Shift and Ctrl, stepping through a
// stack, moving the selected markers and selecting with a band.

#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora
{

namespace
{
    constexpr double drag_pixels = 4.0; // a press becomes a move or a band this far from where it began
    constexpr int most_rounding_steps = 16;

    SnapResult nothing_found (double t)
    {
        SnapResult result;
        result.time = t;
        return result;
    }
} // namespace

// Holds the shift s so that markers from lo to hi stay within a song of length D. With lo 10, hi
// 50 and D 60 the shift may run from -10 to 10, so 15 comes back as 10.
double clamp_shift (double s, double lo, double hi, double D) noexcept
{
    double r = s > D - hi ? D - hi : (s < -lo ? -lo : s);
    // D - hi and -lo are rounded, so lo + r or hi + r can still fall a hair outside the song;
    // a few steps of one double make that up. Markers spanning more than the song (a map
    // read from elsewhere with a marker past its end) would otherwise step for ever.
    for (int step = 0; step < most_rounding_steps && lo + r < 0.0; ++step)
        r = std::nextafter (r, std::numeric_limits<double>::infinity());
    for (int step = 0; step < most_rounding_steps && hi + r > D; ++step)
        r = std::nextafter (r, -std::numeric_limits<double>::infinity());
    return r;
}

void EditorModel::cancel_drag()
{
    // Read before the resets below wipe it, so that a press which never showed anything raises no
    // change. The selection is left as the drag made it.
    const bool showing = markerDrag.active || bandShown || sectionDrag.active;
    dragState = 0;
    stackIds.clear();
    markerDrag = MarkerDrag();
    sectionDrag = SectionDrag();
    bandShown = false;
    bandStart = 0.0;
    bandEnd = 0.0;
    if (showing)
        marker_changed();
}

// Starts a gesture. dragState is 0 for none, 1 for a press on a flag, 2 for a move, 3 for a press
// beside the flags and 4 for a band; drag_flags takes 1 to 2 and 3 to 4, and release ends them
// all.
void EditorModel::select_at (double x, bool shift, bool ctrl)
{
    cancel_drag();
    liveMarkerId.reset();
    if (! view || ! std::isfinite (x))
        return;
    pressX = x;
    pressedInGroup = false;
    const auto flag = flag_hit (x);
    if (! flag)
    {
        dragState = 3;
        bandAdditive = shift || ctrl;
        // What the band adds its markers to. A plain press starts from nothing, but the selection
        // itself stands until the band grows or the button is released.
        bandBase = bandAdditive ? selectedIds : std::vector<std::int64_t>();
        return;
    }

    const std::uint64_t f = flag->representative;
    // The gesture keeps the marker's id, since an index into shownMarkers holds only until the
    // lists are made afresh.
    const std::int64_t g = shownMarkers[f].id;
    dragState = 1;
    if (ctrl)
    {
        std::vector<std::int64_t> ids = selectedIds;
        if (is_selected (g))
        {
            std::erase (ids, g);
            dragState = 0; // no move follows a deselection
        }
        else
            ids.push_back (g);
        set_selection (ids);
        anchorId = g;
    }
    else if (shift)
    {
        // Without an anchor, or with one that has no index now, the range shrinks to the pressed
        // marker. The anchor is not moved here, so the next Shift press measures from the same
        // marker.
        const auto anchor = anchorId ? marker_index (*anchorId) : std::nullopt;
        const std::uint64_t a = anchor.value_or (f);
        std::vector<std::int64_t> ids = selectedIds;
        for (std::uint64_t i = std::min (a, f); i <= std::max (a, f); ++i)
            ids.push_back (shownMarkers[i].id);
        set_selection (ids);
    }
    else
    {
        // A press on a selected marker leaves the selection alone, because it may be the start of
        // moving the whole group. If no move follows, release narrows it to one marker.
        if (! is_selected (g))
            set_selection ({ g });
        else
        {
            pressedInGroup = selectedIds.size() >= 2;
            const std::vector<std::uint64_t> stack = stack_at (x);
            // Filled only when the pressed marker was selected already, so the first click on a
            // stack selects and a later one steps.
            if (stack.size() >= 2)
                for (const std::uint64_t i : stack)
                    stackIds.push_back (shownMarkers[i].id);
        }
        anchorId = g;
    }
    markerDrag = MarkerDrag();
    markerDrag.pressedId = g;
    markerDrag.pressedTime = shownMarkers[f].t;
}

// Returns whether the move or the band was updated. Under drag_pixels nothing happens: after a
// press at 100, 103 is still a click and 104 begins the drag.
bool EditorModel::drag_flags (double x, bool alt)
{
    if (! view || ! std::isfinite (x))
        return false;
    if (dragState == 1)
    {
        if (std::abs (x - pressX) < drag_pixels)
            return false;
        dragState = 2;
        stackIds.clear();
        markerDrag.active = true;
        markerDrag.ids = selectedIds;
        markerDrag.earliest = earliest_selected();
        markerDrag.latest = latest_selected();
        // The range the pressed marker's time may take while the whole selection stays in the
        // song. With markers from 10 to 50 in a song of 60 and the one at 20 pressed, it is 10 to
        // 30.
        markerDrag.lowPointer = markerDrag.pressedTime - markerDrag.earliest;
        markerDrag.highPointer = song_length() - markerDrag.latest + markerDrag.pressedTime;
        marker_changed();
    }
    if (dragState == 2)
    {
        const double D = song_length();
        const double lo = markerDrag.lowPointer;
        const double hi = markerDrag.highPointer;
        // Measured from the press and not from the last call, so rounding does not add up. With 40
        // seconds across 800 pixels, 20 pixels to the right turn a pressed time of 20 into 21.
        double p = (x - pressX) * visibleSeconds / widthPixels + markerDrag.pressedTime;
        p = p > hi ? hi : (p < lo ? lo : p);
        SnapResult s = snap (p, alt);
        // A snap that would take a moved marker past the song's start or end is not used.
        if (s.time < lo || s.time > hi)
            s = nothing_found (p);
        markerDrag.shift = clamp_shift (s.time - markerDrag.pressedTime, markerDrag.earliest, markerDrag.latest, D);
        // A single marker is sent to release as a time and not as a shift, so the time itself must
        // lie in the song; highPointer is a rounded sum and may miss D by a hair.
        const double shown = markerDrag.ids.size() == 1 ? std::clamp (s.time, 0.0, D) : s.time;
        markerDrag.target = s;
        markerDrag.target.time = shown;
        markerDrag.text = pointer_text (shown, s);
        ++changeCount;
        return true;
    }
    if (dragState == 3)
    {
        if (std::abs (x - pressX) < drag_pixels)
            return false;
        dragState = 4;
    }
    if (dragState == 4)
    {
        bandShown = true;
        bandStart = time_at_x (std::min (x, pressX));
        bandEnd = time_at_x (std::max (x, pressX));
        // Begun again from bandBase on each call, so markers drop out when the band shrinks.
        std::vector<std::int64_t> ids = bandBase;
        // The search relies on shownMarkers being in time order. Both ends of the band are
        // included.
        const auto first = std::lower_bound (shownMarkers.begin(), shownMarkers.end(), bandStart,
                                             [] (const EditorMarker& m, double t) { return m.t < t; });
        for (auto it = first; it != shownMarkers.end() && it->t <= bandEnd; ++it)
            ids.push_back (it->id);
        set_selection (ids);
        ++changeCount;
        return true;
    }
    return false;
}

EditorModel::Release EditorModel::release (double x, bool alt, bool doubleClick)
{
    Release result;
    // A double click keeps the id for double_click_flags, which takes it and clears it.
    if (! doubleClick)
        cycledFromId.reset();
    if (view)
    {
        if (dragState == 1)
        {
            std::int64_t p = markerDrag.pressedId;
            const auto in_stack = std::find (stackIds.begin(), stackIds.end(), p);
            if (doubleClick || in_stack == stackIds.end())
            {
                // The press kept the group in case it would be moved; as it was not, the clicked
                // marker is now selected alone.
                if (pressedInGroup)
                    set_selection ({ p });
            }
            else
            {
                // Remembers where the step began, so a double click can return to it. The step
                // wraps round: in a stack of 4, 7 and 9, a click on 9 goes to 4.
                cycledFromId = p;
                const auto next = std::next (in_stack) == stackIds.end() ? stackIds.begin() : std::next (in_stack);
                p = *next;
                select_alone (p);
            }
            if (const auto index = marker_index (p))
            {
                set_playhead (shownMarkers[*index].t);
                result.playheadMoved = true;
            }
            markerDrag = MarkerDrag();
        }
        else if (dragState == 2)
        {
            // Applies the release position and the state of Alt, so the command matches where the
            // button came up and not the last move before it.
            if (std::isfinite (x))
                drag_flags (x, alt);
            // A drag that ends where it began gives no command. The markers are not changed here:
            // the command is handed back in the result.
            if (markerDrag.shift != 0.0)
            {
                if (markerDrag.ids.size() >= 2)
                    result.command = MoveMarkers { markerDrag.ids, markerDrag.shift };
                else if (markerDrag.ids.size() == 1)
                    result.command = MoveMarker { markerDrag.ids.front(), markerDrag.target.time };
            }
            markerDrag = MarkerDrag();
            marker_changed();
        }
        else if (dragState == 3)
        {
            // A click beside the flags clears the selection unless Shift or Ctrl was held; the
            // playhead moves either way.
            if (! bandAdditive)
                set_selection ({});
            if (std::isfinite (x))
            {
                set_playhead (time_at_x (x));
                result.playheadMoved = true;
            }
        }
        else if (dragState == 4)
        {
            // The selection was already set while the band was dragged, so only the band itself
            // goes.
            bandShown = false;
            bandStart = 0.0;
            bandEnd = 0.0;
            marker_changed();
        }
    }
    dragState = 0;
    stackIds.clear();
    return result;
}

EditorModel::Release EditorModel::release_click (double x, bool onBeatBand, bool bypassSnap)
{
    Release result;
    if (clickAddsMarkers && view && panState == 1 && std::isfinite (x))
    {
        // Cleared here because this path returns without calling click_waveform.
        panState = 0;
        result.command = add_marker_command (time_at_x (x), bypassSnap);
        return result;
    }
    result.playheadMoved = click_waveform (x, onBeatBand);
    return result;
}

// On a flag, selects its marker and gives the id in markerId with no command; beside the flags,
// returns the command to add a marker and leaves markerId 0. Without a view or a finite x it does
// neither.
std::optional<Command> EditorModel::double_click_flags (double x, bool alt, std::int64_t& markerId)
{
    cancel_drag();
    markerId = 0;
    // Taken before the early returns, so an old id cannot reach a later double click.
    const std::optional<std::int64_t> cycled = std::exchange (cycledFromId, std::nullopt);
    if (! view || ! std::isfinite (x))
        return std::nullopt;
    const auto flag = flag_hit (x);
    if (! flag)
        return add_marker_command (time_at_x (x), alt);

    std::int64_t id = shownMarkers[flag->representative].id;
    // The first click of the pair may have stepped the stack onward. The marker it was pressed on
    // is chosen again, provided it is still in the stack under x.
    if (cycled)
        for (const std::uint64_t i : stack_at (x))
            if (shownMarkers[i].id == *cycled)
                id = *cycled;
    select_alone (id);
    markerId = id;
    return std::nullopt;
}

} // namespace velmora
