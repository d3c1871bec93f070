/*
 * Defines the theme's colours and the helper that gives a colour a new alpha. Base colours are
 * written out as alpha, red, green and blue bytes, second names copy a base colour, and the
 * translucent ones are computed from a base colour by colourAtAlpha. All are set once, from top to
 * bottom, during static initialisation and are constant afterwards. The order between source files
 * is not fixed, so a static object elsewhere must not read them while it is being built.
 */
#include "app/look/Palette.h"

#include <cmath>

namespace vm_app
{

// The new alpha replaces the one c already has; the two are not multiplied.
juce::Colour colourAtAlpha (juce::Colour c, float a) noexcept
{
    // Handling both ends first keeps the product below within 0 to 255, so the cast to a byte
    // cannot overflow.
    if (a <= 0.0f)
        return c.withAlpha ((juce::uint8) 0);
    if (a >= 1.0f)
        return c.withAlpha ((juce::uint8) 255);
    // nearbyint rounds ties to even in the default rounding mode; 0.35 x 255 gives 89 (0x59).
    return c.withAlpha ((juce::uint8) std::nearbyint (a * 255.0f));
}

namespace palette
{

// Definition order matters: a derived colour or a second name comes after its source.
const juce::Colour window { 0xff15171cu };
const juce::Colour panel { 0xff1b1e24u };
const juce::Colour raised { 0xff242830u };
const juce::Colour hover { 0xff2e333du };
const juce::Colour separator { 0xff2a2e37u };
const juce::Colour line { 0xff3a404bu };
const juce::Colour segmentOutline { 0xff3d4350u };
const juce::Colour text { 0xffe3e6ecu };
const juce::Colour textDim { 0xffaab1bdu };
const juce::Colour textFaint { 0xff8b92a0u };
const juce::Colour textDisabled { 0xff5d6370u };
const juce::Colour accent { 0xff8c9effu };
const juce::Colour onAccent { 0xff151826u };
const juce::Colour amber { 0xffe8a54bu };
const juce::Colour red { 0xfff07178u };
const juce::Colour green { 0xff3fc39cu };
const juce::Colour waveform { 0xff465063u };
const juce::Colour waveformLight { 0xff76839bu };
const juce::Colour steel { 0xff4a5468u };
const juce::Colour playhead { 0xffeef0f4u };
const juce::Colour amberDark { 0xff614c31u };
const juce::Colour laneKick { 0xffee9a4du };
const juce::Colour laneSnare { 0xff67b7eeu };
const juce::Colour laneBass { 0xff3fc39cu };
const juce::Colour laneHihat { 0xffe8d667u };
const juce::Colour laneOther { 0xffd08bc0u };
const juce::Colour laneAll { 0xffb8bfcbu };
const juce::Colour match { 0xffff79c6u };
const juce::Colour timeRange { 0xffd6e4ffu };
const juce::Colour noColour { 0x00000001u };
const juce::Colour tooltip { 0xff30353fu };
const juce::Colour tooltipLine { 0xff444b57u };
const juce::Colour closeHover { 0xffc42b1cu };
const juce::Colour closeGlyph { 0xffffffffu };
const juce::Colour windowFrame { 0xff3a404bu };

// Each second name copies the value at this point, so a source defined further down would be
// copied before it was built.
const juce::Colour markGreen { laneBass };
const juce::Colour markPink { laneOther };
const juce::Colour sectionDefault { laneAll };
const juce::Colour markerDefault { laneAll };
const juce::Colour backdrop { window };
const juce::Colour canvas { panel };
const juce::Colour ink { text };
const juce::Colour rule { line };

// An alpha of 0.16 gives 40.8, stored as 41.
const juce::Colour accentSoft = colourAtAlpha (accent, 0.16f);
const juce::Colour accentSelect = colourAtAlpha (accent, 0.35f);
const juce::Colour accentWash = colourAtAlpha (accent, 0.09f);
const juce::Colour amberSoft = colourAtAlpha (amber, 0.12f);
const juce::Colour redSoft = colourAtAlpha (red, 0.14f);
const juce::Colour textGhost = colourAtAlpha (text, 0.24f);
const juce::Colour textHaze = colourAtAlpha (text, 0.08f);
// Only one step below textHaze once rounded: 0.075 gives 19.125, stored as 19, and 0.08 gives
// 20.4, stored as 20.
const juce::Colour textHazeLight = colourAtAlpha (text, 0.075f);

} // namespace palette
} // namespace vm_app
