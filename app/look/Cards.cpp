/*
 * Draws the shared frames, surfaces, swatches and tick boxes straight into the caller's Graphics
 * and keeps no state between calls. The dialog and panel backgrounds are paintCard with fixed
 * colours and radii, and paintCard gets its rectangle from frameOf; paintSurface works out the
 * same half-pixel inset itself because its area is already in floats. A painter leaves its last
 * colour set in the Graphics, so a caller sets its own before drawing further.
 */
#include "app/look/Cards.h"

#include "app/look/Palette.h"

namespace vm_app
{

void paintCard (juce::Graphics& g, juce::Rectangle<int> area, float radius, juce::Colour fill, juce::Colour outline)
{
    const auto frame = frameOf (area);
    g.setColour (fill);
    g.fillRoundedRectangle (frame, radius);
    g.setColour (outline);
    g.drawRoundedRectangle (frame, radius, 1.0f);
}

void paintButtonFrame (juce::Graphics& g, juce::Rectangle<float> frame, bool shownAtRest, bool toggled, bool enabled,
                       bool highlighted, bool down)
{
    // Default colours have alpha 0, so a button that is neither toggled, shown at rest, hovered
    // nor pressed fails both alpha tests below and paints nothing.
    juce::Colour fill;
    juce::Colour outline;
    if (toggled)
    {
        fill = palette::accentSoft;
        outline = palette::accentSelect;
    }
    else if (shownAtRest)
    {
        fill = palette::raised;
        outline = palette::line;
    }
    // Only the fill changes here: a hovered button that is not shown at rest gets a fill without
    // an outline. down is tested first, so a pressed button is brighter even while highlighted.
    if (enabled && ! toggled && (highlighted || down))
        fill = down ? palette::hover.brighter (0.08f) : palette::hover;
    if (fill.getAlpha() != 0)
    {
        g.setColour (fill);
        g.fillRoundedRectangle (frame, 6.0f);
    }
    if (outline.getAlpha() != 0)
    {
        g.setColour (outline);
        g.drawRoundedRectangle (frame, 6.0f, 1.0f);
    }
}

juce::Rectangle<float> frameOf (juce::Rectangle<int> bounds) noexcept
{
    const auto b = bounds.toFloat();
    // For example, (10, 4, 100, 20) gives (10.5, 4.5, 99, 19), and a width of 0 stays 0 instead of
    // becoming -1.
    return { b.getX() + 0.5f, b.getY() + 0.5f, juce::jmax (0.0f, b.getWidth() - 1.0f), juce::jmax (0.0f, b.getHeight() - 1.0f) };
}

void paintSurface (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (palette::panel);
    // The fill covers the whole area; only the outline uses the inset frame, whereas paintCard
    // insets both.
    g.fillRoundedRectangle (area, 10.0f);
    const juce::Rectangle<float> frame { area.getX() + 0.5f, area.getY() + 0.5f,
                                         juce::jmax (0.0f, area.getWidth() - 1.0f), juce::jmax (0.0f, area.getHeight() - 1.0f) };
    g.setColour (palette::separator);
    g.drawRoundedRectangle (frame, 10.0f, 1.0f);
}

void paintDialogBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintCard (g, area, 10.0f, palette::panel, palette::line);
}

void paintPanelBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintCard (g, area, 8.0f, palette::window, palette::separator);
}

void paintSwatch (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float radius)
{
    g.setColour (colour);
    g.fillRoundedRectangle (area, radius);
    // The margin comes from the width alone and is used vertically too: 20 wide gives 3.6, and
    // below about 8.3 wide the 1.5 floor takes over.
    const float m = juce::jmax (0.18f * area.getWidth(), 1.5f);
    g.setColour (palette::panel);
    g.drawLine (area.getX() + m, area.getBottom() - m, area.getRight() - m, area.getY() + m, 1.6f);
}

void paintTick (juce::Graphics& g, juce::Rectangle<float> area, bool ticked, bool hot, bool enabled)
{
    if (ticked)
    {
        g.setColour (enabled ? palette::accent : palette::textDisabled);
        g.fillRoundedRectangle (area, 4.0f);
        const float x = area.getX();
        const float c = area.getCentreY();
        juce::Path check;
        // The first two points hang on the left edge and the last on the right: at x = 0 and 16
        // wide they lie at 3.5, 6 and 12.5. An area narrower than 9.5 would fold the long arm
        // back.
        check.startNewSubPath (x + 3.5f, c + 0.2f);
        check.lineTo (x + 6.0f, c + 2.6f);
        check.lineTo (area.getRight() - 3.5f, c - 2.4f);
        g.setColour (palette::onAccent);
        g.strokePath (check, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }
    g.setColour (hot && enabled ? palette::textFaint : palette::textDisabled);
    // Half the 1.5 stroke falls outside its path, so the 0.75 inset keeps the outline within area.
    g.drawRoundedRectangle (area.reduced (0.75f), 4.0f, 1.5f);
}

} // namespace vm_app
