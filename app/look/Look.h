#pragma once

// The application's one look-and-feel. The editor owns one and installs it on itself, so every
// component of the editor, its boxes, panels and popup menus draw through it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vm_app
{

/** The dark theme: JUCE's colour ids set from the palette, the embedded IBM Plex Sans faces
    behind one font cache, and the drawing of JUCE's standard controls in the styles chosen by
    the component properties "primary", "segment", "ghost", "swatch", "condensed", "chevron",
    "dot" and "off". Every method that is not overridden stays LookAndFeel_V4's. */
class Look : public juce::LookAndFeel_V4
{
public:
    /** Sets the 34 colour ids of the theme over LookAndFeel_V4's. */
    Look();

    //==============================================================================
    /** The UI font of the given height in pixels, in weight 0 regular, 1 medium or 2 semibold
        (any other weight gives regular). Message thread only: the cache is not locked. */
    [[nodiscard]] static juce::Font uiFont (float height, int weight = 0);

    /** The condensed medium face at the given height in pixels. Message thread only. */
    [[nodiscard]] static juce::Font condensedFont (float height);

    /** The four embedded faces, made from memory on the first call: 0 Regular, 1 Medium,
        2 SemiBold, 3 Condensed Medium. An entry is null only if its data failed to load. */
    [[nodiscard]] static const std::array<juce::Typeface::Ptr, 4>& typefaces();

    /** The cache behind uiFont and condensedFont, keyed by (keyIndex, height x 100 rounded,
        ties to even): heights that round alike share one entry. On a miss the font is built
        from typeface at height and kept. A null or unloaded face gives DejaVu Sans instead.
        Message thread only. */
    [[nodiscard]] static juce::Font cachedFont (const juce::Typeface::Ptr& typeface, float height, int keyIndex);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Look)
};

} // namespace vm_app
