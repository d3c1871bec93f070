// Where a dragged or added marker or section start lands on the grid or on a hit, and the
// texts that tell the user what it snapped to.

#include "core/editor/editor_model.h"

#include "core/text/clock_text.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double same_time = 1e-6;
} // namespace

SnapResult EditorModel::snap (double t, bool bypass) const
{
    // Snapping is skipped when the caller bypasses it, when altHeld is set or in mode 0; the time
    // then comes back unchanged, even outside the song.
    if (! view || bypass || altHeld || snapMode == 0)
    {
        SnapResult nothing;
        nothing.time = t;
        return nothing;
    }
    // Turns the pixel radius into seconds at the current zoom: 8 pixels with 10 seconds across
    // 1000 pixels is 0.08 seconds. A negative radius counts as zero.
    const double radius = std::max (snapRadiusPixels, 0.0) * visibleSeconds / widthPixels;
    return ticks().snap (t, snapMode, radius);
}

void EditorModel::set_snap_mode (std::int32_t mode)
{
    // An unknown mode is ignored and the current one stays.
    if (mode < 0 || mode > 4 || mode == snapMode)
        return;
    snapMode = mode;
    ++changeCount;
}

std::string EditorModel::pointer_text (double t, const SnapResult& snapped) const
{
    std::string text = format_clock (t, 3);
    const PlayheadStatus status = status_at (*this, t);
    // A bar is named only together with its beat; a beat outside any bar is named alone.
    if (status.bar && status.beat)
        text += "   bar " + std::to_string (*status.bar) + ", beat " + std::to_string (*status.beat);
    else if (status.beat)
        text += "   beat " + std::to_string (*status.beat);
    if (snapped.found)
        text += "   on " + snap_target_text (snapped.tick);
    return text;
}

std::string EditorModel::snap_target_text (const TimelineTick& tick) const
{
    if (tick.kind == 4 || ! view)
        return {};
    if (tick.kind == 3)
    {
        // A lane index that does not fit the map's hits still gets a general text.
        if (! map || tick.lane < 0 || static_cast<std::size_t> (tick.lane) >= map->lanes->hits.size())
            return "a hit";
        const std::string& name = map->lanes->hits[static_cast<std::size_t> (tick.lane)].name;
        // The tick knows only the lane's place in the map, so the title shown to the user is
        // looked up by name among the view's lanes.
        const auto lane = std::find_if (view->lanes.begin(), view->lanes.end(), [&] (const ViewLane& l) { return l.name == name; });
        if (lane == view->lanes.end() || lane->title == "Full mix")
            return "a hit";
        return lane->title + " hit";
    }
    if (tick.beat < 0 || static_cast<std::size_t> (tick.beat) >= view->beats.size())
        return {};
    const ViewBeat& beat = view->beats[static_cast<std::size_t> (tick.beat)];
    // Finds the last bar starting at or before the beat. Without the tolerance, a beat stored a
    // hair before its bar's start would be named after the previous bar.
    const auto after = std::upper_bound (view->bars.begin(), view->bars.end(), beat.t + same_time,
                                         [] (double x, const ViewBar& bar) { return x < bar.start; });
    std::string text;
    const bool has_bar = after != view->bars.begin();
    if (has_bar)
        text = "bar " + std::to_string ((after - 1)->number);
    // Kinds 1 and 2 name the beat, and so does any tick before the first bar, which would
    // otherwise have no text. Subdivision 1 of 4 after beat 3 of bar 12 reads "bar 12 beat 3 +
    // 1/4".
    if (tick.kind == 1 || tick.kind == 2 || ! has_bar)
        text += (text.empty() ? "beat " : " beat ") + std::to_string (beat.number);
    if (tick.kind == 2)
        text += " + " + std::to_string (tick.sub) + "/" + std::to_string (tick.of);
    return text;
}

} // namespace velmora
