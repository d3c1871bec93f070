/*
 * Turns mouse events into start, drag, end and double-click callbacks. The dragging flag ties them
 * together: mouseDown sets it, mouseDrag reports only while it is set, and endDrag clears it, so
 * an end is reported only after a start.
 */
#include "app/editor/Divider.h"

#include "app/look/Palette.h"

namespace vm_app
{

Divider::Divider (const juce::String& name, bool isVerticalBar)
    : juce::Component (name), vertical (isVerticalBar)
{
    setMouseCursor (vertical ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::UpDownResizeCursor);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void Divider::paint (juce::Graphics& g)
{
    if (! dragging && ! hovered)
        return;
    g.setColour (dragging ? palette::accent : palette::line);
    // The line is 2 pixels thick and centred: a bar 6 wide paints columns 2 and 3.
    if (vertical)
        g.fillRect (getWidth() / 2 - 1, 0, 2, getHeight());
    else
        g.fillRect (0, getHeight() / 2 - 1, getWidth(), 2);
}

void Divider::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void Divider::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void Divider::mouseDown (const juce::MouseEvent& e)
{
    // The second press of a double click counts 2 and therefore starts no drag.
    if (! e.mods.isLeftButtonDown() || e.getNumberOfClicks() != 1)
        return;
    dragging = true;
    repaint();
    if (onDragStart)
        onDragStart();
}

void Divider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && onDrag)
        onDrag (vertical ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY());
}

void Divider::mouseUp (const juce::MouseEvent&)
{
    endDrag();
}

void Divider::mouseDoubleClick (const juce::MouseEvent&)
{
    endDrag();
    if (onDoubleClick)
        onDoubleClick();
}

void Divider::endDrag()
{
    if (! dragging)
        return;
    // The flag falls before the callback runs, so isDragging is already false inside onDragEnd and
    // a second endDrag does nothing.
    dragging = false;
    repaint();
    if (onDragEnd)
        onDragEnd();
}

} // namespace vm_app
