/*
 * Turns colour texts, lane names and tint proportions into the colours and texts the views show.
 * The functions keep no state and do not call one another; input they do not recognise ends in a
 * fallback result rather than an error.
 */
#include "app/look/ColourHelpers.h"

#include "app/look/Palette.h"

namespace vm_app
{

juce::Colour colourFromHex (const juce::String& text, juce::Colour fallback)
{
    if (text.length() != 7 || ! text.startsWithChar ('#'))
        return fallback;
    const auto digits = text.substring (1);
    // getHexValue32 skips characters that are not hex digits, so without this test a mistyped text
    // would give some other colour instead of fallback.
    if (! digits.containsOnly ("0123456789abcdefABCDEF"))
        return fallback;
    // The text carries no alpha, so it is added here: "#56B4E9" becomes 0xff56b4e9.
    return juce::Colour (0xff000000u | (juce::uint32) digits.getHexValue32());
}

juce::String colourName (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    for (const auto& swatch : markerSwatches)
        if (text.equalsIgnoreCase (swatch.hex))
            return swatch.name;
    return text.toUpperCase();
}

juce::Colour laneColour (const juce::String& name)
{
    if (name == "kick")
        return palette::laneKick;
    if (name == "snare")
        return palette::laneSnare;
    if (name == "hihat")
        return palette::laneHihat;
    if (name == "bass")
        return palette::laneBass;
    if (name == "all")
        return palette::laneAll;
    return palette::laneOther;
}

juce::String laneTitle (const velmora::ViewLane& lane)
{
    if (lane.name == "all")
        return "Full mix";
    return juce::String::fromUTF8 (lane.title.c_str());
}

juce::Colour blendOverBase (juce::Colour colour, float proportion)
{
    // JUCE treats a proportion below 0 as 0 and above 1 as 1.
    return palette::panel.interpolatedWith (colour, proportion);
}

} // namespace vm_app
