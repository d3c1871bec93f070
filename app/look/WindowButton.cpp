/*
 * Draws the three caption buttons and their hover and pressed colours with plain lines and
 * rectangles, choosing glyph, name and colour by the button's kind.
 */
#include "app/look/WindowButton.h"

#include "app/look/Palette.h"

namespace vm_app
{

namespace
{

const char* nameOf (int kind)
{
    return kind == 0 ? "Minimise" : kind == 2 ? "Close" : "Maximise";
}

} // namespace

WindowButton::WindowButton (int buttonKind)
    : juce::Button (nameOf (buttonKind)), kind (buttonKind)
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void WindowButton::setMaximised (bool isMaximised)
{
    if (isMaximised == maximised)
        return;
    // The state is stored for all kinds, but the name follows it only for kind 1.
    maximised = isMaximised;
    if (kind == 1)
        setName (maximised ? "Restore" : "Maximise");
    repaint();
}

void WindowButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool lit = highlighted || down;
    const bool close = kind == 2;
    if (lit)
    {
        if (close)
            g.setColour (down ? palette::closeHover.darker (0.15f) : palette::closeHover);
        else
            g.setColour (down ? palette::hover.brighter (0.08f) : palette::hover);
        g.fillAll();
    }
    g.setColour (lit && close ? palette::closeGlyph : lit ? palette::text : palette::textDim);

    // Top left corner of a 10 by 10 glyph box centred in the button: a width of 46 gives x = 23 -
    // 5 = 18.
    const int x = juce::roundToInt (getWidth() / 2.0) - 5;
    const int y = juce::roundToInt (getHeight() / 2.0) - 5;
    if (kind == 0)
        g.fillRect (x, y + 5, 10, 1);
    else if (close)
    {
        const auto fx = (float) x;
        const auto fy = (float) y;
        g.drawLine (fx, fy, fx + 10.0f, fy + 10.0f, 1.1f);
        g.drawLine (fx + 10.0f, fy, fx, fy + 10.0f, 1.1f);
    }
    else if (! maximised)
        g.drawRect (x, y, 10, 10, 1);
    else
    {
        // Two overlapping windows: a full 8 by 8 outline at the lower left, then just the top and
        // right edges of the one behind it, within the same 10 by 10 box.
        g.drawRect (x, y + 2, 8, 8, 1);
        g.fillRect (x + 2, y, 8, 1);
        g.fillRect (x + 9, y, 1, 8);
    }
}

} // namespace vm_app
