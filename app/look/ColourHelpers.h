#pragma once

// Small colour helpers shared by the views: marker and section colour texts, hit-lane colours
// and titles, and tints drawn opaque over the base surface.

#include <juce_graphics/juce_graphics.h>

#include "core/songview/song_view.h"

#include <array>

namespace vm_app
{

/** The opaque colour of a text "#rrggbb" (exactly 7 characters, hex digits in either case);
    any other text gives fallback unchanged. */
[[nodiscard]] juce::Colour colourFromHex (const juce::String& text, juce::Colour fallback);

/** One of the eight colours offered for markers and sections: its text and its name. */
struct MarkerSwatch
{
    const char* hex;
    const char* name;
};

/** The eight colours in the order the colour menus offer them. */
inline constexpr std::array<MarkerSwatch, 8> markerSwatches { { { "#E69F00", "Orange" }, { "#56B4E9", "Sky blue" },
                                                                { "#009E73", "Green" },  { "#F0E442", "Yellow" },
                                                                { "#0072B2", "Blue" },   { "#D55E00", "Red" },
                                                                { "#CC79A7", "Purple" }, { "#BBBBBB", "Grey" } } };

/** The display name of a colour text: "Orange", "Sky blue", ... for the eight marker colours
    (compared ignoring case), an empty text for an empty text, else the text in capitals. */
[[nodiscard]] juce::String colourName (const juce::String& text);

/** The colour of a hit lane by its name, compared exactly ("kick", "snare", "hihat", "bass",
    "all"); any other name gives the colour of other lanes. */
[[nodiscard]] juce::Colour laneColour (const juce::String& name);

/** "Full mix" for the lane named exactly "all", else the lane's own title. */
[[nodiscard]] juce::String laneTitle (const velmora::ViewLane& lane);

/** The base surface colour interpolated toward colour by proportion (0 the base, 1 the colour),
    all four channels as JUCE interpolates them. */
[[nodiscard]] juce::Colour blendOverBase (juce::Colour colour, float proportion);

} // namespace vm_app
