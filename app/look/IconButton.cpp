/*
 * Measures and paints a button made of an icon, a caption, a key hint and a dot. idealWidth and
 * paintButton apply the same shown-text tests, fonts and gaps separately, so a change to one must
 * be made in the other or texts get cut. paintButton works from left to right, cutting each part
 * it has drawn off the remaining rectangle, and adds the dot last.
 */
#include "app/look/IconButton.h"

#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"

namespace vm_app
{

IconButton::IconButton (const juce::String& name, int iconIndex, const juce::String& captionText,
                        const juce::String& shortcutText)
    : juce::Button (name), icon (iconIndex), caption (captionText), shortcut (shortcutText)
{
    setWantsKeyboardFocus (false);
    // JUCE passes a click on a component that refuses focus up to its parents, so refusing focus
    // alone would still let a click move the keyboard focus.
    setMouseClickGrabsKeyboardFocus (false);
}

int IconButton::idealWidth() const
{
    if (! showsCaption() && ! showsShortcut())
        return 28;
    // 30 is paintButton's left margin of 8, the icon's 16 and the gap of 6. With a caption 40 wide
    // and a shortcut 12 wide the result is 30 + 40 + 12 + 5 + 9 = 96.
    int width = 30;
    if (showsCaption())
        width += juce::roundToInt (Look::uiFont (12.0f, 1).getStringWidthFloat (caption));
    if (showsShortcut())
        width += juce::roundToInt (Look::uiFont (11.0f).getStringWidthFloat (shortcut)) + (showsCaption() ? 5 : 0);
    return width + 9;
}

void IconButton::setIcon (int index)
{
    if (index != icon)
    {
        icon = index;
        repaint();
    }
}

void IconButton::setCaption (const juce::String& text)
{
    if (text != caption)
    {
        caption = text;
        repaint();
    }
}

void IconButton::setCaptionShown (bool shown)
{
    if (shown != captionShown)
    {
        captionShown = shown;
        repaint();
    }
}

void IconButton::setShortcutShown (bool shown)
{
    if (shown != shortcutShown)
    {
        shortcutShown = shown;
        repaint();
    }
}

void IconButton::setDotShown (bool shown)
{
    if (shown != dotShown)
    {
        dotShown = shown;
        repaint();
    }
}

void IconButton::setActive (bool isActive)
{
    active = isActive;
    repaint();
}

void IconButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    const bool toggled = getToggleState();
    const auto frame = frameOf (getLocalBounds());
    paintButtonFrame (g, frame, active, toggled, enabled, highlighted, down);

    // Disabled wins over toggled, and toggled over highlighted. The held look changes only the
    // frame, not this colour.
    const auto iconColour = ! enabled ? palette::textDisabled
                          : toggled   ? palette::accent
                          : highlighted ? palette::text
                                        : palette::textDim;
    const auto bounds = getLocalBounds().toFloat();
    if (! showsCaption() && ! showsShortcut())
        drawIcon (g, icon, juce::Rectangle<float> (16.0f, 16.0f).withCentre (bounds.getCentre()), iconColour);
    else
    {
        // From here each part is limited to the width still left, so in a button narrower than
        // idealWidth the later parts shrink to nothing instead of running past the edge.
        auto area = bounds.withTrimmedLeft (8.0f);
        const float iconWidth = juce::jmin (16.0f, area.getWidth());
        drawIcon (g, icon, { area.getX(), bounds.getCentreY() - 8.0f, iconWidth, 16.0f }, iconColour);
        area.removeFromLeft (iconWidth);
        area.removeFromLeft (juce::jmin (6.0f, area.getWidth()));
        if (showsCaption())
        {
            const auto font = Look::uiFont (12.0f, 1);
            // The extra pixel is not counted in idealWidth; it comes out of the 9 pixels kept at
            // the right.
            const float width = juce::jmin (font.getStringWidthFloat (caption) + 1.0f, area.getWidth());
            g.setFont (font);
            g.setColour (! enabled ? palette::textDisabled : toggled ? palette::accent : palette::text);
            g.drawText (caption, area.removeFromLeft (width), juce::Justification::centredLeft, false);
            area.removeFromLeft (juce::jmin (5.0f, area.getWidth()));
        }
        if (showsShortcut())
        {
            // active is left out on purpose of this test's result: a held button keeps the faint
            // hint until it is toggled, hovered or pressed.
            const bool resting = ! toggled && ! highlighted && ! down;
            g.setFont (Look::uiFont (11.0f));
            g.setColour (! enabled ? palette::textDisabled : resting ? palette::textFaint : palette::textDim);
            g.drawText (shortcut, area, juce::Justification::centredLeft, false);
        }
    }

    if (dotShown)
    {
        g.setColour (palette::accent);
        // In a button 100 wide the frame ends at 99.5, so the dot spans 90.5 to 96.5. Being drawn
        // last, it lies over any text that reaches that corner.
        g.fillEllipse (frame.getRight() - 9.0f, frame.getY() + 4.0f, 6.0f, 6.0f);
    }
}

} // namespace vm_app
