// How the look draws text buttons in their five styles and toggle buttons.

#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"

namespace vm_app
{

namespace
{

// The "condensed" style is tested first, so a button that is both condensed and primary gets the
// condensed face. drawButtonText and getTextButtonFont both take their font from here, which keeps
// the width JUCE measures in step with the text that is painted.
juce::Font buttonFont (const juce::Button& button)
{
    if (hasStyle (button, "condensed"))
        return Look::condensedFont (12.0f);
    return Look::uiFont (12.0f, hasStyle (button, "primary") ? 2 : 1);
}

// The order of the tests sets the priority: disabled beats every style, and a primary button keeps
// its own text colour whether toggled or not. A toggled ghost button returns accent before the
// ghost test is reached.
juce::Colour buttonTextColour (const juce::Button& button)
{
    if (! button.isEnabled())
        return palette::textDisabled;
    if (hasStyle (button, "primary"))
        return palette::onAccent;
    if (hasStyle (button, "segment"))
        return button.getToggleState() ? palette::text : palette::textDim;
    if (button.getToggleState())
        return palette::accent;
    return hasStyle (button, "ghost") ? palette::textDim : palette::text;
}

// A colour with zero alpha means "leave this part out". Callers pass {} for it, since a default
// juce::Colour is transparent black.
void fillAndOutline (juce::Graphics& g, juce::Rectangle<float> frame, float radius, juce::Colour fill, juce::Colour outline)
{
    if (fill.getAlpha() != 0)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (frame, radius);
    }
    if (outline.getAlpha() != 0)
    {
        g.setColour (outline);
        g.drawRoundedRectangle (frame, radius, 1.0f);
    }
}

} // namespace

// The first matching style wins and returns. Plain and ghost buttons fall through to
// paintButtonFrame and differ there in one argument. The background colour JUCE passes is ignored.
void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                 bool highlighted, bool down)
{
    const auto frame = frameOf (button.getLocalBounds());
    const bool enabled = button.isEnabled();
    const bool toggled = button.getToggleState();

    if (hasStyle (button, "segment"))
    {
        // A segment that is off and idle paints nothing, so what lies behind it shows through. One
        // that is on keeps its fill and outline even when disabled.
        if (toggled)
            fillAndOutline (g, frame, 6.0f, palette::hover, palette::segmentOutline);
        else if (enabled && (highlighted || down))
            fillAndOutline (g, frame, 6.0f, palette::raised, {});
        return;
    }
    if (hasStyle (button, "primary"))
    {
        // Down is tested before highlighted because a button pressed under the mouse is normally
        // both, and the pressed shade has to win.
        auto fill = palette::accent;
        if (! enabled)
            fill = palette::raised;
        else if (down)
            fill = palette::accent.darker (0.1f);
        else if (highlighted)
            fill = palette::accent.brighter (0.08f);
        fillAndOutline (g, frame, 7.0f, fill, {});
        return;
    }
    if (hasStyle (button, "swatch"))
    {
        // A swatch shows the colour set on the button itself under buttonColourId, so its owner
        // changes the swatch by setting that id.
        const auto fill = enabled ? button.findColour (juce::TextButton::buttonColourId) : palette::raised;
        g.setColour (fill);
        g.fillRoundedRectangle (frame, 4.0f);
        g.setColour (palette::line);
        g.drawRoundedRectangle (frame, 4.0f, 1.0f);
        return;
    }
    paintButtonFrame (g, frame, ! hasStyle (button, "ghost"), toggled, enabled, highlighted, down);
}

juce::Font Look::getTextButtonFont (juce::TextButton& button, int)
{
    return buttonFont (button);
}

void Look::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colour = buttonTextColour (button);
    const auto font = buttonFont (button);
    const auto text = button.getButtonText();
    g.setFont (font);
    g.setColour (colour);

    // An empty or unset property means no chevron. "left" puts it before the caption, and any
    // other value puts it after, pointing right.
    const auto chevron = button.getProperties().getWithDefault ("chevron", juce::String()).toString();
    if (chevron.isEmpty())
    {
        g.drawFittedText (text, button.getLocalBounds().reduced (6, 0), juce::Justification::centred, 1, 0.9f);
        return;
    }

    // Caption, 4 px gap and 12 px chevron are centred as one group, with h as the side margin, at
    // least 4. For a 100 px button and a 44 px caption, h is 20: on the right the caption starts
    // at 20 and the chevron at 68, on the left the chevron starts at 20 and the caption at 36.
    const float width = font.getStringWidthFloat (text);
    const float h = juce::jmax (4.0f, ((float) button.getWidth() - (width + 4.0f + 12.0f)) / 2.0f);
    const float height = (float) button.getHeight();
    const bool left = chevron == "left";
    const float captionX = left ? h + 16.0f : h;
    const juce::Rectangle<float> chevronBox { left ? h : h + width + 4.0f, height / 2.0f - 6.0f, 12.0f, 12.0f };
    g.drawText (text, juce::Rectangle<float> { captionX, 0.0f, width + 1.0f, height }, juce::Justification::centredLeft, false);

    // Icon 5 points down; a quarter turn either way makes it point left or right.
    const juce::Graphics::ScopedSaveState saved (g);
    // The y axis points down, so a positive angle turns clockwise and takes the down arrow to the
    // left. The turn is about the box's own centre, which leaves the icon in place.
    g.addTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::halfPi * (left ? 1.0f : -1.0f),
                                                     chevronBox.getCentreX(), chevronBox.getCentreY()));
    drawIcon (g, 5, chevronBox, colour);
}

void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();
    const auto bounds = button.getLocalBounds().toFloat();

    if (hasStyle (button, "dot"))
    {
        const auto box = juce::Rectangle<float> (9.0f, 9.0f).withCentre (bounds.getCentre());
        if (on)
        {
            g.setColour (enabled ? palette::accent : palette::textDisabled);
            g.fillEllipse (box);
        }
        else
        {
            g.setColour (! enabled ? palette::textDisabled : highlighted ? palette::textDim : palette::textFaint);
            // Pulling the ellipse in by half the 1.5 px stroke keeps the ring's outer edge at 9
            // px, the size of the filled dot.
            g.drawEllipse (box.reduced (0.75f), 1.5f);
        }
        return;
    }

    // The tick box spans x 2 to 16 and the caption starts at 24, so trimming less than 16 would
    // run the text into the box.
    paintTick (g, { 2.0f, bounds.getCentreY() - 7.0f, 14.0f, 14.0f }, on, highlighted, enabled);
    g.setFont (uiFont (12.0f));
    g.setColour (enabled ? palette::textDim : palette::textDisabled);
    g.drawText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (24), juce::Justification::centredLeft, true);
}

} // namespace vm_app
