#pragma once

// The card and swatch painters that the boxes and panels share, and the tick box that the
// look's toggle buttons and the panels draw.

#include <juce_graphics/juce_graphics.h>

namespace vm_app
{

/** bounds as floats reduced by half a pixel on every side (never negative), so that one-pixel
    outlines fall on pixel centres. */
[[nodiscard]] juce::Rectangle<float> frameOf (juce::Rectangle<int> bounds) noexcept;

/** The half-pixel frame of area filled and outlined in one pixel, with the corner radius. */
void paintCard (juce::Graphics& g, juce::Rectangle<int> area, float radius, juce::Colour fill, juce::Colour outline);

/** The base surface behind the editor, the marker list and the show view: filled, radius 10,
    and outlined on its half-pixel frame in the surface outline. */
void paintSurface (juce::Graphics& g, juce::Rectangle<float> area);

/** The card behind the overlay boxes: the half-pixel frame of area filled in the base surface
    and outlined in the control outline, radius 10. */
void paintDialogBackground (juce::Graphics& g, juce::Rectangle<int> area);

/** The card behind the side panels: as paintDialogBackground with radius 8, the darkest fill
    and the surface outline. */
void paintPanelBackground (juce::Graphics& g, juce::Rectangle<int> area);

/** The "No colour" swatch: area filled with colour at radius, struck through from its
    bottom-left to its top-right corner, max(0.18 w, 1.5) inside, 1.6 pixels, in the base
    surface colour. */
void paintSwatch (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float radius);

/** A tick box in area: accent-filled with a dark check when ticked (grey when disabled), else
    an outline that lights when hot and enabled. */
void paintTick (juce::Graphics& g, juce::Rectangle<float> area, bool ticked, bool hot, bool enabled);

/** The rounded frame of a button (radius 6, on frame): at rest, when shownAtRest, the control
    fill and outline; toggled on, the accent's soft fill and outline; while enabled, not toggled
    and under the mouse or pressed, the raised fill (brightened by 0.08 while down). A colour
    with alpha 0 is not drawn. */
void paintButtonFrame (juce::Graphics& g, juce::Rectangle<float> frame, bool shownAtRest, bool toggled, bool enabled,
                       bool highlighted, bool down);

} // namespace vm_app
