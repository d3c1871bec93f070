// The mouse on the section band: selecting a section, and moving its start between its
// neighbours.

#include "core/editor/editor_model.h"

#include <algorithm>
#include <cmath>

namespace velmora
{

namespace
{
    constexpr double drag_pixels = 4.0;
    constexpr double section_gap = 0.01; // a moved start keeps this many seconds from its neighbours
} // namespace

void EditorModel::press_section (double x)
{
    // Any drag still open is dropped first, since the press is about to reuse the drag state.
    cancel_drag();
    liveMarkerId.reset();
    if (! view || ! std::isfinite (x))
        return;
    pressX = x;
    if (const auto near = nearest_section_start (x))
    {
        // State 5 is a press on a section start that has not moved yet. The selection is left
        // alone until release_section knows whether this was a click or a drag.
        dragState = 5;
        sectionDrag = SectionDrag();
        sectionDrag.sectionId = sections[*near].id;
        sectionDrag.originalStart = sections[*near].start;
        return;
    }
    const auto under = section_at_x (x);
    std::optional<std::int64_t> chosen;
    // Pressing the section that is already selected leaves nothing chosen, which deselects it.
    if (under && sections[*under].id != selectedSection)
        chosen = sections[*under].id;
    select_section (chosen);
}

bool EditorModel::drag_section (double x, bool alt)
{
    if (! view || ! std::isfinite (x))
        return false;
    if (dragState == 5)
    {
        // Once the pointer has moved four pixels the state becomes 6 and the threshold no longer
        // applies, so the start can be brought back close to where it was.
        if (std::abs (x - pressX) < drag_pixels)
            return false;
        dragState = 6;
        sectionDrag.active = true;
        marker_changed();
    }
    if (dragState != 6)
        return false;
    const auto i = section_index (sectionDrag.sectionId);
    if (! i)
        return false;
    // Between neighbours starting at 10 and 20 seconds the start may go from 10.01 to 19.99. The
    // first section may reach 0, and the last is limited by the song's length.
    const double lo = *i == 0 ? 0.0 : sections[*i - 1].start + section_gap;
    const double next = *i + 1 < sections.size() ? sections[*i + 1].start : song_length();
    // std::clamp needs its lower limit not to exceed the upper, which neighbours under 0.02
    // seconds apart would break.
    const double hi = std::max (lo, next - section_gap);
    const double t = std::clamp (time_at_x (x), lo, hi);
    SnapResult s = snap (t, alt);
    // A snap target beyond the limits is given up entirely, and the clamped pointer time is used
    // in its place.
    if (s.time < lo || s.time > hi)
    {
        s = SnapResult();
        s.time = t;
    }
    sectionDrag.target = s;
    sectionDrag.text = pointer_text (s.time, s);
    ++changeCount;
    return true;
}

std::optional<Command> EditorModel::release_section (double x, bool alt)
{
    std::optional<Command> command;
    if (dragState == 6)
    {
        // The release position counts as a last move; if it is not finite, the last target stands.
        if (std::isfinite (x))
            drag_section (x, alt);
        // A start dropped exactly where it was gives no command.
        if (sectionDrag.target.time != sectionDrag.originalStart)
            command = MoveSection { sectionDrag.sectionId, sectionDrag.target.time };
        sectionDrag = SectionDrag();
        marker_changed();
    }
    else if (dragState == 5)
    {
        const std::int64_t pressed = sectionDrag.sectionId;
        select_section (pressed == selectedSection ? std::nullopt : std::optional<std::int64_t> (pressed));
    }
    dragState = 0;
    return command;
}

} // namespace velmora
