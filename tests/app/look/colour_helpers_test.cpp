/*
 * Checks the helpers that turn colour texts and lane names into colours and titles. They are plain
 * functions, so each case is an input and its expected result, with no window or look set up. The
 * cases look hardest at where a match ends: letter case, text length and stray characters.
 */
#include "app/look/ColourHelpers.h"

#include <gtest/gtest.h>

namespace
{

// None of the texts below spells this colour, so getting it back can only mean that the text was
// refused.
const juce::Colour fallback { 0xff010203u };

TEST (ColourFromHex, ReadsSixHexDigitsInEitherCaseAsAnOpaqueColour)
{
    EXPECT_EQ (vm_app::colourFromHex ("#e69f00", fallback).getARGB(), 0xffe69f00u);
    EXPECT_EQ (vm_app::colourFromHex ("#E69F00", fallback).getARGB(), 0xffe69f00u);
    EXPECT_EQ (vm_app::colourFromHex ("#000000", fallback).getARGB(), 0xff000000u);
}

TEST (ColourFromHex, AnyOtherTextGivesTheFallback)
{
    // Several of these have the right length of seven characters and fail on one character alone:
    // a G, a second hash, a leading space or a minus sign.
    for (const char* text : { "", "#E69F0", "E69F00", "#E69F000", "#E69G00", "##69F00", " #E69F0", "#-69F00" })
        EXPECT_EQ (vm_app::colourFromHex (text, fallback), fallback) << '"' << text << '"';
}

TEST (ColourName, NamesTheMarkerColoursAndCapitalisesOthers)
{
    struct Case { const char* text; const char* name; };
    // Known colours match in either case. Other text comes back in capitals, and empty text stays
    // empty.
    const Case cases[] = {
        { "#e69f00", "Orange" }, { "#56B4E9", "Sky blue" }, { "#009e73", "Green" }, { "#F0E442", "Yellow" },
        { "#0072b2", "Blue" },   { "#D55E00", "Red" },      { "#cc79a7", "Purple" }, { "#bbbbbb", "Grey" },
        { "#123abc", "#123ABC" }, { "", "" }, { "teal", "TEAL" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::colourName (c.text), juce::String (c.name)) << c.text;
}

TEST (LaneColour, ComparesTheNameExactly)
{
    struct Case { const char* name; juce::uint32 argb; };
    // "Kick" with a capital gets the same colour as an unknown name or an empty one.
    const Case cases[] = {
        { "kick", 0xffee9a4du }, { "snare", 0xff67b7eeu }, { "hihat", 0xffe8d667u }, { "bass", 0xff3fc39cu },
        { "all", 0xffb8bfcbu },  { "Kick", 0xffd08bc0u },  { "toms", 0xffd08bc0u },  { "", 0xffd08bc0u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::laneColour (c.name).getARGB(), c.argb) << c.name;
}

TEST (LaneTitle, TheFullMixLaneIsCalledSoWhateverItsOwnTitle)
{
    velmora::ViewLane lane;
    lane.name = "all";
    lane.title = "Everything";
    EXPECT_EQ (vm_app::laneTitle (lane), "Full mix");
    lane.name = "hihat";
    lane.title = "Hi-hat";
    EXPECT_EQ (vm_app::laneTitle (lane), "Hi-hat");
    // Only the exact name "all" replaces the title, so "All" keeps its own.
    lane.name = "All";
    lane.title = "Caps";
    EXPECT_EQ (vm_app::laneTitle (lane), "Caps");
}

TEST (BlendOverBase, RunsFromTheBaseSurfaceToTheColour)
{
    const juce::Colour white { 0xffffffffu };
    EXPECT_EQ (vm_app::blendOverBase (white, 0.0f).getARGB(), 0xff1b1e24u);
    EXPECT_EQ (vm_app::blendOverBase (white, 1.0f).getARGB(), 0xffffffffu);
    // Halfway: each channel (base + (255 - base) / 2), as JUCE's interpolation rounds it.
    const auto half = vm_app::blendOverBase (white, 0.5f);
    // For red, (27 + 255) / 2 = 141, with one step allowed for rounding.
    EXPECT_NEAR (half.getRed(), (0x1b + 255) / 2, 1);
    EXPECT_NEAR (half.getBlue(), (0x24 + 255) / 2, 1);
    EXPECT_EQ (half.getAlpha(), 255);
}

} // namespace
