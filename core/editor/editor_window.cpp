// The visible window of the editor model: zoom, scroll, pan and the overview.

#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double wheel_zoom_power = 1.3; // one wheel step zooms by 2^1.3, about 2.46
    constexpr double wheel_scroll_share = 0.6;
    constexpr double pan_threshold_pixels = 4.0;
} // namespace

double EditorModel::time_at_x (double x) const noexcept
{
    // The exact inverse of x_of_time. With 20 seconds from 30 across 1000 pixels, x 250 is 35
    // seconds. An x outside the width gives a time outside the window.
    return x / widthPixels * visibleSeconds + viewStart;
}

double EditorModel::x_of_time (double t) const noexcept
{
    return (t - viewStart) / visibleSeconds * widthPixels;
}

void EditorModel::set_view_start (double t)
{
    if (! std::isfinite (t))
        return;
    viewStart = t;
    clamp_window();
    ++changeCount;
}

void EditorModel::zoom_around (double length, double anchor)
{
    // The negated comparison also turns away a NaN length.
    if (! (length > 0.0) || ! std::isfinite (length) || ! std::isfinite (anchor))
        return;
    // The anchor's place as a share of the window; an anchor outside it is treated as the nearer
    // edge.
    const double place = std::clamp ((anchor - viewStart) / visibleSeconds, 0.0, 1.0);
    const double upper = zoom_upper();
    const double lower = zoom_lower();
    // The length is limited before the new start is worked out, or the anchor would slide at the
    // zoom limits. Zooming 10 to 30 down to 10 seconds around 15 starts the window at 12.5, with
    // 15 still a quarter of the way in.
    const double next = length > upper ? upper : (length < lower ? lower : length);
    viewStart = viewStart + place * visibleSeconds - place * next;
    visibleSeconds = next;
    clamp_window();
    ++changeCount;
}

double EditorModel::zoom_position() const
{
    const double upper = zoom_upper();
    const double lower = zoom_lower();
    // Equal limits would divide by a logarithm of zero in the line below.
    if (! (upper > lower))
        return 0.0;
    // The scale is logarithmic, so equal steps zoom by equal factors: with limits of 100 and 1
    // seconds, 10 visible seconds is 0.5.
    return std::clamp (std::log (upper / visibleSeconds) / std::log (upper / lower), 0.0, 1.0);
}

void EditorModel::set_zoom_position (double position)
{
    const double upper = zoom_upper();
    const double lower = zoom_lower();
    if (! (upper > lower) || ! std::isfinite (position))
        return;
    // Zooming keeps the playhead in place while it is visible, and the middle of the window
    // otherwise.
    const bool playhead_shown = viewStart <= playhead && playhead <= viewStart + visibleSeconds;
    const double anchor = playhead_shown ? playhead : viewStart + visibleSeconds * 0.5;
    zoom_around (std::pow (lower / upper, std::clamp (position, 0.0, 1.0)) * upper, anchor);
}

void EditorModel::wheel (double x, double dy, double dx, bool shift)
{
    if (! view || ! std::isfinite (x) || ! std::isfinite (dy) || ! std::isfinite (dx))
        return;
    // The larger movement decides the axis, and a tie counts as vertical.
    const bool horizontal = std::abs (dx) > std::abs (dy);
    if (shift)
    {
        scroll_by (horizontal ? dx : dy);
        return;
    }
    if (horizontal)
    {
        scroll_by (dx);
        return;
    }
    const double factor = std::pow (2.0, wheel_zoom_power * dy);
    // A huge dy can make the power overflow or vanish to zero, and such a step is ignored.
    if (factor > 0.0 && std::isfinite (factor))
        zoom_around (visibleSeconds / factor, time_at_x (x));
}

void EditorModel::scroll_by (double steps)
{
    // Positive steps move to earlier times, each by 0.6 of the window.
    const double start = viewStart - steps * visibleSeconds * wheel_scroll_share;
    if (! std::isfinite (start))
        return;
    viewStart = start;
    clamp_window();
    ++changeCount;
}

void EditorModel::begin_pan()
{
    liveMarkerId.reset();
    if (! view)
        return;
    panState = 1;
    panAnchor = viewStart;
}

bool EditorModel::drag_pan (double dx)
{
    if (! view || panState == 0 || ! std::isfinite (dx))
        return false;
    // Movement under four pixels leaves the press a click for click_waveform. Once panning has
    // begun, small distances count too.
    if (panState == 1 && std::abs (dx) < pan_threshold_pixels)
        return false;
    panState = 2;
    // Measured from the start kept by begin_pan, so dx must be the whole distance since the press,
    // not the latest move.
    set_view_start (panAnchor - dx * visibleSeconds / widthPixels);
    return true;
}

void EditorModel::scroll_to_overview (double x)
{
    if (! view || ! std::isfinite (x))
        return;
    // The width stands for the whole song here, and the window is centred on the pointer: in a 200
    // second song, the middle with 20 seconds visible starts at 90.
    const double start = x / widthPixels * song_length() - visibleSeconds * 0.5;
    if (! std::isfinite (start))
        return;
    viewStart = start;
    clamp_window();
    ++changeCount;
}

} // namespace velmora
