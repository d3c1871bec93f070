// The editor model's playhead: setting it, following playback, stepping by bars and clicks on
// the waveform, with the bar and beat searches they use.

#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    // All the searches here use a tolerance of a microsecond, so rounding in stored times cannot
    // make a step land on the same bar again.
    constexpr double same_time = 1e-6;          // a time this close to a beat or bar start is on it
    constexpr double standalone_jitter = 0.02;  // playback moves of this much or less are not followed
    constexpr double beat_click_pixels = 10.0;
    constexpr double end_margin = 0.01;

    // The index of the first bar starting at or after t, or the bar count when none does, so
    // callers must compare it with the size before using it. The binary search needs the bars
    // sorted by start.
    std::uint64_t first_bar_from (const std::vector<ViewBar>& bars, double t)
    {
        return static_cast<std::uint64_t> (
            std::lower_bound (bars.begin(), bars.end(), t, [] (const ViewBar& bar, double x) { return bar.start < x; }) - bars.begin());
    }

    // The number of bars starting at or before t.
    std::uint64_t bars_up_to (const std::vector<ViewBar>& bars, double t)
    {
        return static_cast<std::uint64_t> (
            std::upper_bound (bars.begin(), bars.end(), t, [] (double x, const ViewBar& bar) { return x < bar.start; }) - bars.begin());
    }
} // namespace

void EditorModel::set_playhead (double t)
{
    // A NaN would pass straight through the clamp and spoil the window as well, so non-finite
    // times are dropped. Infinity is refused too, not taken as the song's end.
    if (! std::isfinite (t))
        return;
    playhead = std::clamp (t, 0.0, song_length());
    if (playhead < viewStart || playhead > viewStart + visibleSeconds)
    {
        // A playhead outside the window is put a fifth of the way in: with 10 seconds visible and
        // the playhead at 50, the window starts at 48, unless clamp_window moves it.
        viewStart = playhead - 0.2 * visibleSeconds;
        clamp_window();
    }
    ++changeCount;
}

// Small moves are ignored unless forced: with the playhead at 10, a position of 10.01 is dropped
// and 10.05 is followed. An unchanged position is dropped even when forced, so it does not raise
// the change count.
void EditorModel::follow_playhead (double position, bool forced)
{
    if (! view || ! std::isfinite (position))
        return;
    const double p = std::clamp (position, 0.0, song_length());
    if (p == playhead || (! forced && std::abs (p - playhead) <= standalone_jitter))
        return;
    follow_to (p);
}

// Unlike follow_playhead, this takes the smallest move and works without a view.
void EditorModel::follow_playback (double position)
{
    if (! std::isfinite (position))
        return;
    const double p = std::clamp (position, 0.0, song_length());
    if (p == playhead)
        return;
    follow_to (p);
}

void EditorModel::follow_to (double position)
{
    playhead = position;
    // Page once the playhead passes three quarters, so it re-enters at a quarter.
    if (following && (position > viewStart + 0.75 * visibleSeconds || position < viewStart))
    {
        // With 0 to 20 seconds visible, a position of 15.1 moves the window start to 10.1. A
        // position before the window, as after a jump back, is handled the same way.
        viewStart = position - 0.25 * visibleSeconds;
        clamp_window();
    }
    ++changeCount;
}

std::optional<double> EditorModel::playhead_before_end() const noexcept
{
    // The last hundredth of a second counts as the end, and gives no position.
    if (playhead >= song_length() - end_margin)
        return std::nullopt;
    return playhead;
}

bool EditorModel::step_bar (int direction)
{
    if (! view || direction == 0)
        return false;
    const auto& bars = view->bars;
    if (direction < 0)
    {
        // Counts the bars that start clearly before the playhead. With bars at 0, 2 and 4 seconds,
        // a playhead at 5 goes back to 4, and one exactly at 4 goes to 2.
        const std::uint64_t n = bar_lower_bound (playhead - same_time);
        if (n > 0)
        {
            // Kind 1 means a bar and kind 2 a beat, with the index into the view's list; kind 0
            // means nothing is selected. The change count raised by set_playhead covers this
            // change too.
            gridSelectionKind = 1;
            gridSelectionIndex = n - 1;
            set_playhead (bars[n - 1].start);
            return true;
        }
        // With no bar before the playhead, the step goes to the start of the song, or fails if it
        // is already there.
        if (playhead <= same_time)
            return false;
        gridSelectionKind = 0;
        gridSelectionIndex = 0;
        set_playhead (0.0);
        return true;
    }
    // Adding the tolerance skips the bar the playhead stands on, so repeated steps move forward.
    const std::uint64_t n = bar_lower_bound (playhead + same_time);
    if (n >= bars.size())
        return false;
    gridSelectionKind = 1;
    gridSelectionIndex = n;
    set_playhead (bars[n].start);
    return true;
}

bool EditorModel::click_waveform (double x, bool onBeatBand)
{
    // The pan state is read and cleared before any check, so the press ends whatever happens. Only
    // state 1, a press that drag_pan has not turned into a pan, counts as a click.
    const std::int32_t state = panState;
    panState = 0;
    if (! view || state != 1 || ! std::isfinite (x))
        return false;
    const double t = time_at_x (x);
    set_playhead (t);

    const std::int32_t kind_before = gridSelectionKind;
    const std::uint64_t index_before = gridSelectionIndex;
    std::optional<std::uint64_t> found;
    if (onBeatBand)
    {
        const auto& beats = view->beats;
        const std::uint64_t j = beat_lower_bound (t);
        // Nearness is measured in pixels, so the reach on screen is the same at every zoom.
        const auto near = [&] (std::uint64_t i) { return std::abs (x_of_time (beats[i].t) - x) <= beat_click_pixels; };
        if (j < beats.size() && near (j))
            found = j;
        // Beats j - 1 and j lie on either side of the click, so no other beat can be nearer. On a
        // tie the later one stays.
        if (j > 0 && near (j - 1) && (! found || std::abs (beats[j - 1].t - t) < std::abs (beats[*found].t - t)))
            found = j - 1;
        gridSelectionKind = found ? 2 : 0;
    }
    else
    {
        const auto& bars = view->bars;
        // The tolerance lets a click a hair before a bar start select that bar. A click in a gap
        // after a bar's end selects none.
        const std::uint64_t n = bars_up_to (bars, playhead + same_time);
        if (n > 0 && playhead < bars[n - 1].end)
            found = n - 1;
        gridSelectionKind = found ? 1 : 0;
    }
    gridSelectionIndex = found.value_or (0);
    if (gridSelectionKind != kind_before || gridSelectionIndex != index_before)
        ++changeCount;
    return true;
}

void EditorModel::clear_grid_selection()
{
    if (gridSelectionKind == 0)
        return;
    gridSelectionKind = 0;
    gridSelectionIndex = 0;
    ++changeCount;
}

std::optional<std::uint64_t> EditorModel::bar_index_at (double t) const
{
    if (! view)
        return std::nullopt;
    const std::uint64_t n = bars_up_to (view->bars, t);
    // The test is written as a negated "less than" so that a NaN time gives no bar.
    if (n == 0 || ! (t < view->bars[n - 1].end))
        return std::nullopt;
    return n - 1;
}

std::optional<std::uint64_t> EditorModel::beat_index_at (double t) const
{
    if (! view)
        return std::nullopt;
    const auto& beats = view->beats;
    // Beats have no end of their own, so any time after the last beat still belongs to it; only
    // times before the first give nothing.
    const auto after = std::upper_bound (beats.begin(), beats.end(), t, [] (double x, const ViewBeat& beat) { return x < beat.t; });
    if (after == beats.begin())
        return std::nullopt;
    return static_cast<std::uint64_t> (after - beats.begin()) - 1;
}

std::uint64_t EditorModel::bar_lower_bound (double t) const
{
    return view ? first_bar_from (view->bars, t) : 0;
}

std::uint64_t EditorModel::beat_lower_bound (double t) const
{
    if (! view)
        return 0;
    const auto& beats = view->beats;
    return static_cast<std::uint64_t> (
        std::lower_bound (beats.begin(), beats.end(), t, [] (const ViewBeat& beat, double x) { return beat.t < x; }) - beats.begin());
}

PlayheadStatus EditorModel::playhead_status() const
{
    return status_at (*this, playhead);
}

} // namespace velmora
