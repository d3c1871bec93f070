// The mouse on the timeline: which band a gesture starts in and which model operation it
// drives; the model owns selection, snapping and drag thresholds, and every finished gesture
// hands at most one command to the processor.

#include "app/timeline/TimelineView.h"

#include "app/look/GrabCursor.h"
#include "app/processor/Processor.h"
#include "core/editor/editor_model.h"

namespace vm_app
{

namespace
{

constexpr int shiftBit = juce::ModifierKeys::shiftModifier;
constexpr int ctrlBit = juce::ModifierKeys::ctrlModifier;
constexpr int altBit = juce::ModifierKeys::altModifier;
constexpr int rightBit = juce::ModifierKeys::rightButtonModifier;

/** The bands below the flag row, where Shift and a drag select time. */
bool belowFlags (TimelineView::Target t) noexcept
{
    return t == TimelineView::song || t == TimelineView::beat || t == TimelineView::energy || t == TimelineView::vocals
           || t == TimelineView::hitLanes;
}

} // namespace

void TimelineView::mouseDownAt (juce::Point<float> position, int modifiers)
{
    // The press callback and the commit of an open rename come before the test for a view, so both
    // happen even when there is nothing to press on.
    if (onPress)
        onPress();
    if (nameEditor.isVisible())
        commitRename();
    auto& m = model();
    if (m.view == nullptr)
        return;

    // The band is fixed at the press. dragTo and mouseUpAt go by pressTarget, so a drag that
    // wanders into another band keeps driving the operation it began with.
    const Target target = targetAt (position.toInt());
    pressTarget = target;
    pressX = position.x;
    pressedTop = target == top;
    const bool shift = (modifiers & shiftBit) != 0;
    const bool ctrl = (modifiers & ctrlBit) != 0;
    const bool right = (modifiers & rightBit) != 0;

    // Tested before the right button, so Shift with a right press below the flags selects time and
    // opens no menu. Adding Ctrl turns this off.
    if (shift && ! ctrl && belowFlags (target))
    {
        selectingTime = true;
        m.press_time_selection (position.x);
        repaint();
        return;
    }
    selectingTime = false;
    if (right && (target == bar || belowFlags (target)))
    {
        // Clearing the target ends the gesture here: with none, both dragTo and mouseUpAt return
        // without touching the model.
        pressTarget = none;
        showTempoMenu();
        return;
    }
    if (target == top)
        m.scroll_to_overview (position.x);
    else if (target == sections && right)
    {
        pressTarget = none;
        showSectionMenu (position);
    }
    else if (target == sections)
        m.press_section (position.x);
    else if (target == markers)
        m.select_at (position.x, shift, ctrl);
    else
        m.begin_pan();
    repaint();
}

void TimelineView::dragTo (float x, int modifiers)
{
    auto& m = model();
    if (m.view == nullptr)
        return;
    // Time selection has its own flag and is tested first, because pressTarget still holds the
    // band that was pressed.
    if (selectingTime)
    {
        if (m.drag_time_selection (x))
            repaint();
        return;
    }
    const bool alt = (modifiers & altBit) != 0;
    bool changed = false;
    switch (pressTarget)
    {
        case top: m.scroll_to_overview (x); changed = true; break;
        case sections: changed = m.drag_section (x, alt); break;
        case markers: changed = m.drag_flags (x, alt); break;
        case none: return;
        // Panning receives the whole distance from the press, not the step since the last event:
        // pressed at 100 and now at 130, it gets 30.
        default: changed = m.drag_pan (x - pressX); break;
    }
    if (changed)
        repaint();
}

void TimelineView::mouseUpAt (juce::Point<float> position, int modifiers, int clicks)
{
    // The gesture is copied and the shared state reset before any return, so no path leaves a
    // finished gesture active for the next drag.
    const Target gesture = pressTarget;
    pressTarget = none;
    pressedTop = false;
    auto& m = model();
    if (selectingTime)
    {
        selectingTime = false;
        m.release_time_selection (position.x);
        repaint();
        return;
    }
    // Scrolling from the overview took effect during the press and drag, so its release has
    // nothing to finish.
    if (m.view == nullptr || gesture == none || gesture == top)
        return;

    const bool alt = (modifiers & altBit) != 0;
    std::optional<velmora::Command> command;
    bool seek = false;
    if (gesture == sections)
    {
        command = m.release_section (position.x, alt);
    }
    else
    {
        // A flag release is told whether this was a repeated click. For the other bands the model
        // is told whether the pointer was let go over the beat band, whichever band the press
        // began in.
        const auto result = gesture == markers ? m.release (position.x, alt, clicks > 1)
                                               : m.release_click (position.x, targetAt (position.toInt()) == beat, alt);
        command = result.command;
        seek = result.playheadMoved;
    }
    // The command runs before the seek, so the player is moved after the edit has been handed
    // over.
    if (command)
        runCommand (*command);
    if (seek)
        seekPlayer();
    repaint();
}

void TimelineView::doubleClickAt (juce::Point<float> position, int modifiers)
{
    auto& m = model();
    if (m.view == nullptr)
        return;
    const Target target = targetAt (position.toInt());
    if (target == markers)
    {
        std::int64_t markerId = 0;
        // The model either returns a command or reports a marker through markerId. A command wins;
        // otherwise a nonzero id opens the rename, and 0 means there is no marker to rename.
        const auto command = m.double_click_flags (position.x, (modifiers & altBit) != 0, markerId);
        pressTarget = none;
        if (command)
            runCommand (*command);
        else if (markerId != 0)
            beginMarkerRename (markerId);
    }
    else if (target == sections)
    {
        // Drops any section drag the presses of the double click have begun, so the border cannot
        // move while the name is edited.
        m.cancel_drag();
        pressTarget = none;
        if (const auto index = m.section_at_x (position.x))
        {
            const auto id = m.sections[*index].id;
            m.select_section (id);
            beginSectionRename (id);
        }
    }
    repaint();
}

//==================================================================================================
void TimelineView::mouseDown (const juce::MouseEvent& e) { mouseDownAt (e.position, e.mods.getRawFlags()); }
void TimelineView::mouseDrag (const juce::MouseEvent& e) { dragTo (e.position.x, e.mods.getRawFlags()); }
void TimelineView::mouseUp (const juce::MouseEvent& e) { mouseUpAt (e.position, e.mods.getRawFlags(), e.getNumberOfClicks()); }
void TimelineView::mouseDoubleClick (const juce::MouseEvent& e) { doubleClickAt (e.position, e.mods.getRawFlags()); }

void TimelineView::mouseMove (const juce::MouseEvent& e)
{
    // Starts as the normal cursor, so moving off a target restores it without a separate case.
    juce::MouseCursor cursor;
    const auto& m = model();
    if (m.view != nullptr)
    {
        const Target target = targetAt (e.getPosition());
        if (target == sections && m.nearest_section_start (e.position.x))
            cursor = juce::MouseCursor::LeftRightResizeCursor;
        else if (target == markers && m.flag_at (e.position.x))
        {
            // Built on first need and then kept, so later moves reuse it.
            if (! grabCursor.has_value())
                grabCursor = makeGrabCursor();
            cursor = *grabCursor;
        }
        else if (m.clickAddsMarkers && (target == bar || target == song || target == hitLanes))
            cursor = juce::MouseCursor::CrosshairCursor;
    }
    setMouseCursor (cursor);
}

void TimelineView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto& m = model();
    if (m.view == nullptr)
        return;
    // Both wheel axes and the Shift state go to the model, which works out the new view around the
    // pointer's x.
    m.wheel (e.position.x, wheel.deltaY, wheel.deltaX, e.mods.isShiftDown());
    repaint();
}

} // namespace vm_app
