#pragma once

// The application's one dark theme: every colour a view paints, by name, so that the theme
// changes in one place. Second names that hold another colour's value stay separate constants
// so that each view's colour can later change alone.

#include <juce_graphics/juce_graphics.h>

namespace vm_app
{

/** The colour c with its alpha byte set from a: 0 for a <= 0, 255 for a >= 1, else a x 255
    rounded to the nearest whole number (ties to even) in single precision. */
[[nodiscard]] juce::Colour colourAtAlpha (juce::Colour c, float a) noexcept;

namespace palette
{

// Base colours, made during static initialisation before the first window exists.
extern const juce::Colour window;         ///< window and editor background, text entry
extern const juce::Colour panel;          ///< panels, lists, cards, the colour box
extern const juce::Colour raised;         ///< buttons, menus, combo boxes, chips
extern const juce::Colour hover;          ///< a hovered button, the highlighted menu item
extern const juce::Colour separator;      ///< one-pixel separators inside panels
extern const juce::Colour line;           ///< outlines, borders, the scroll-bar thumb
extern const juce::Colour segmentOutline; ///< outline of a segment button that is on
extern const juce::Colour text;           ///< main text
extern const juce::Colour textDim;        ///< secondary text, toggle labels, slider track
extern const juce::Colour textFaint;      ///< faint text and hints, combo-box arrows
extern const juce::Colour textDisabled;   ///< disabled text and ticks
extern const juce::Colour accent;         ///< focused outlines, ticks, primary buttons
extern const juce::Colour onAccent;       ///< text on accent-filled buttons
extern const juce::Colour amber;          ///< warnings and notes that need attention
extern const juce::Colour red;            ///< errors and refusals
extern const juce::Colour green;          ///< success
extern const juce::Colour waveform;
extern const juce::Colour waveformLight;
extern const juce::Colour steel;
extern const juce::Colour playhead;
extern const juce::Colour amberDark;
extern const juce::Colour laneKick;
extern const juce::Colour laneSnare;
extern const juce::Colour laneBass;
extern const juce::Colour laneHihat;
extern const juce::Colour laneOther;
extern const juce::Colour laneAll;
extern const juce::Colour match;
extern const juce::Colour timeRange;
/** Not a colour to paint: the value that marks a popup-menu item as "No colour". Its alpha is
    1, so it never equals a colour a user can choose (those are opaque). */
extern const juce::Colour noColour;
extern const juce::Colour tooltip;
extern const juce::Colour tooltipLine;
extern const juce::Colour closeHover;
extern const juce::Colour closeGlyph;
extern const juce::Colour windowFrame;

// Second names.
extern const juce::Colour markGreen;      ///< laneBass
extern const juce::Colour markPink;       ///< laneOther
extern const juce::Colour sectionDefault; ///< laneAll
extern const juce::Colour markerDefault;  ///< laneAll
extern const juce::Colour backdrop;       ///< window
extern const juce::Colour canvas;         ///< panel
extern const juce::Colour ink;            ///< text
extern const juce::Colour rule;           ///< line

// Made with an alpha (colourAtAlpha).
extern const juce::Colour accentSoft;     ///< accent at 0.16: a button that is on
extern const juce::Colour accentSelect;   ///< accent at 0.35: text selection, outline of a button that is on
extern const juce::Colour accentWash;     ///< accent at 0.09: selected marker-list rows
extern const juce::Colour amberSoft;      ///< amber at 0.12: warning notices
extern const juce::Colour redSoft;        ///< red at 0.14: error notices
extern const juce::Colour textGhost;      ///< text at 0.24
extern const juce::Colour textHaze;       ///< text at 0.08
extern const juce::Colour textHazeLight;  ///< text at 0.075

} // namespace palette
} // namespace vm_app
