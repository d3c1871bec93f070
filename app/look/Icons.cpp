/*
 * Turns an icon index into a drawing: the index picks an SVG path text, iconPath parses it once
 * into a cache, and drawIcon scales, centres and then fills or strokes the path. Table, cache and
 * callers share the one index, so inserting an entry in the middle would change the picture behind
 * every later number. A new icon goes at the end, with iconCount raised to match: extra texts do
 * not compile, but missing ones leave null pointers in the table. The cache has no lock, which is
 * why the calls belong on one thread.
 */
#include "app/look/Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vm_app
{

namespace
{

// The artwork, drawn on a 24 x 24 grid. Dots are half-unit strokes, which the round ends make
// round.
const char* const iconTexts[iconCount] = {
    /* 0 folder */ "M3 7.5 A1.5 1.5 0 0 1 4.5 6 H9.5 L11.5 8 H19.5 A1.5 1.5 0 0 1 21 9.5 V17.5 A1.5 1.5 0 0 1 19.5 19 H4.5 A1.5 1.5 0 0 1 3 17.5 Z",
    /* 1 previous bar */ "M6 5 V19 M18 5.5 L9 12 L18 18.5 Z",
    /* 2 next bar */ "M6 5.5 L15 12 L6 18.5 Z M18 5 V19",
    /* 3 play */ "M7 4.5 L19.5 12 L7 19.5 Z",
    /* 4 pause */ "M6 5 H10 V19 H6 Z M14 5 H18 V19 H14 Z",
    /* 5 chevron down */ "M6 9 L12 15 L18 9",
    /* 6 warning */ "M12 3.5 L21.5 20 H2.5 Z M12 9.5 V14 M12 16.9 V17.4",
    /* 7 floppy disk */ "M5 4 H16 L20 8 V19 A1 1 0 0 1 19 20 H5 A1 1 0 0 1 4 19 V5 A1 1 0 0 1 5 4 Z M8 4 V9 H15 V4 M7 20 V14 H17 V20",
    /* 8 sliders */ "M4 8 H7 M11 8 H20 M9 6 A2 2 0 1 0 9 10 A2 2 0 1 0 9 6 Z M4 16 H13 M17 16 H20 M15 14 A2 2 0 1 0 15 18 A2 2 0 1 0 15 14 Z",
    /* 9 keyboard */ "M4 6 H20 A1 1 0 0 1 21 7 V17 A1 1 0 0 1 20 18 H4 A1 1 0 0 1 3 17 V7 A1 1 0 0 1 4 6 Z M6.5 9.5 H7 M9.5 9.5 H10 M12.5 9.5 H13 M15.5 9.5 H16 M17 12 H17.5 M6.5 12 H7 M8 14.8 H16",
    /* 10 about */ "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z M12 11 V16.5 M12 7.7 V8.2",
    /* 11 headphones */ "M4 16 V12 A8 8 0 0 1 20 12 V16 M4 14.5 H7 V20 H5 A1 1 0 0 1 4 19 Z M20 14.5 H17 V20 H19 A1 1 0 0 0 20 19 Z",
    /* 12 flag */ "M5 21 V4 M5 4 H17.5 L15 8 L17.5 12 H5",
    /* 13 pointer */ "M5 3 V18 L9 14 L12 20.5 L14.5 19.4 L11.5 13 H17 Z",
    /* 14 magnet */ "M6 4 V12 A6 6 0 0 0 18 12 V4 H14 V12 A2 2 0 0 1 10 12 V4 Z M6 8 H10 M14 8 H18",
    /* 15 loop */ "M17 2 L21 6 L17 10 M3 11 V9 A3 3 0 0 1 6 6 H21 M7 22 L3 18 L7 14 M21 13 V15 A3 3 0 0 1 18 18 H3",
    /* 16 undo */ "M9 14 L4 9 L9 4 M4 9 H14.5 A5 5 0 0 1 14.5 19 H11",
    /* 17 redo */ "M15 14 L20 9 L15 4 M20 9 H9.5 A5 5 0 0 0 9.5 19 H13",
    /* 18 find similar */ "M3 8 V5 A2 2 0 0 1 5 3 H8 M16 3 H19 A2 2 0 0 1 21 5 V8 M21 16 V19 A2 2 0 0 1 19 21 H16 M8 21 H5 A2 2 0 0 1 3 19 V16 M11 8 A3 3 0 1 0 11 14 A3 3 0 1 0 11 8 Z M13.2 13.2 L16 16",
    /* 19 marker list */ "M9 6 H20 M9 12 H20 M9 18 H20 M4.5 6 H5 M4.5 12 H5 M4.5 18 H5",
    /* 20 loudspeaker */ "M4 9 H8 L13 5 V19 L8 15 H4 Z M16 9.5 A3.5 3.5 0 0 1 16 14.5 M18.5 7 A7 7 0 0 1 18.5 17",
    /* 21 zoom out */ "M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 Z M15.5 15.5 L20 20 M7.5 10.5 H13.5",
    /* 22 zoom in */ "M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 Z M15.5 15.5 L20 20 M7.5 10.5 H13.5 M10.5 7.5 V13.5",
    /* 23 follow playback */ "M3 12 H15 M11 8 L15 12 L11 16 M19 5 V19",
    /* 24 search */ "M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 Z M15.5 15.5 L20 20",
    /* 25 sparkles */ "M10 3 L11.8 8.2 L17 10 L11.8 11.8 L10 17 L8.2 11.8 L3 10 L8.2 8.2 Z M18 14 L18.9 16.1 L21 17 L18.9 17.9 L18 20 L17.1 17.9 L15 17 L17.1 16.1 Z",
    /* 26 export */ "M12 15 V3.5 M7 8 L12 3.5 L17 8 M4 14 V19 A1 1 0 0 0 5 20 H19 A1 1 0 0 0 20 19 V14",
    /* 27 float */ "M12 4 H5 A1 1 0 0 0 4 5 V19 A1 1 0 0 0 5 20 H19 A1 1 0 0 0 20 19 V12 M11 13 L20 4 M14 4 H20 V10",
    /* 28 dock */ "M12 4 H5 A1 1 0 0 0 4 5 V19 A1 1 0 0 0 5 20 H19 A1 1 0 0 0 20 19 V12 M20 4 L11 13 M11 7 V13 H17",
    /* 29 close */ "M6 6 L18 18 M18 6 L6 18",
    /* 30 music notes */ "M9 18 V5.5 L20 3.5 V16 M9 9.5 L20 7.5 M9 18 A2.5 2.5 0 1 1 4 18 A2.5 2.5 0 1 1 9 18 Z M20 16 A2.5 2.5 0 1 1 15 16 A2.5 2.5 0 1 1 20 16 Z",
    /* 31 chevron left */ "M15 6 L9 12 L15 18",
    /* 32 show mode */ "M4 4 H20 A1 1 0 0 1 21 5 V15 A1 1 0 0 1 20 16 H4 A1 1 0 0 1 3 15 V5 A1 1 0 0 1 4 4 Z M8 20 H16 M12 16 V20 M10 7.5 L14.5 10 L10 12.5 Z",
    /* 33 full screen */ "M4 9 V4 H9 M15 4 H20 V9 M20 15 V20 H15 M9 20 H4 V15",
    /* 34 eye */ "M2 12 C4.5 7.3 8 5 12 5 C16 5 19.5 7.3 22 12 C19.5 16.7 16 19 12 19 C8 19 4.5 16.7 2 12 Z M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z",
    /* 35 eye struck */ "M2 12 C4.5 7.3 8 5 12 5 C16 5 19.5 7.3 22 12 C19.5 16.7 16 19 12 19 C8 19 4.5 16.7 2 12 Z M12 9 A3 3 0 1 0 12 15 A3 3 0 1 0 12 9 Z M4 4 L20 20",
    /* 36 bricks */ "M3 5 H21 V19 H3 Z M3 9.7 H21 M3 14.3 H21 M12 5 V9.7 M7.5 9.7 V14.3 M16.5 9.7 V14.3 M12 14.3 V19",
    /* 37 side panel */ "M4 5 H20 A1 1 0 0 1 21 6 V18 A1 1 0 0 1 20 19 H4 A1 1 0 0 1 3 18 V6 A1 1 0 0 1 4 5 Z M15 5 V19",
};

// The cache slot of one icon. The path stays in the units of the 24-unit grid, so one copy serves
// every drawing size.
struct CachedIcon
{
    juce::Path path;
    // Kept apart from the path so that a text which parses to an empty path is not parsed again at
    // each paint.
    bool parsed = false;
};

} // namespace

// Finds the slot for the index and fills it on first use. The cache is a static array of fixed
// size, so a returned reference stays valid while other icons are parsed.
const juce::Path& iconPath (int index)
{
    // Stops a debug build on a wrong index. Where jassert is compiled out, the clamp below
    // decides: 40 gives icon 37 and -1 gives icon 0.
    jassert (index >= 0 && index < iconCount);
    static std::array<CachedIcon, iconCount> cache;
    auto& entry = cache[(size_t) juce::jlimit (0, iconCount - 1, index)];
    if (! entry.parsed)
    {
        // The slot's distance from the start of the cache is the clamped index, so the text
        // matches the slot: for a request of 40, entry is slot 37 and the text is number 37. Using
        // index itself here would read outside the table.
        entry.path = juce::Drawable::parseSVGPath (iconTexts[&entry - cache.data()]);
        entry.parsed = true;
    }
    return entry.path;
}

bool iconIsFilled (int index) noexcept
{
    // These numbers must follow play and pause if the table is reordered. The index is not clamped
    // here, but an index out of range is drawn as icon 0 or 37, and both of those are stroked, so
    // the answer still fits.
    return index == 3 || index == 4;
}

void drawIcon (juce::Graphics& g, int index, juce::Rectangle<float> area, juce::Colour colour)
{
    // The shorter side decides, so the icon keeps its proportions: areas of 16 x 16 and 30 x 16
    // both give 16 / 24, about 0.67.
    const float s = juce::jmin (area.getWidth(), area.getHeight()) / 24.0f;
    // The path is scaled about the origin first, which puts the grid's centre (12, 12) at 12 * s;
    // the move then brings it to the area's centre. For a 16 x 16 area at (8, 6) the centre is
    // (16, 14) and 12 * s is 8, so the move is (8, 6).
    const auto transform = juce::AffineTransform::scale (s).translated (area.getCentreX() - 12.0f * s,
                                                                        area.getCentreY() - 12.0f * s);
    g.setColour (colour);
    // strokePath applies the transform to the path before it widens the line, which keeps the
    // stroke width independent of s. Scaling the Graphics instead would make the lines of small
    // icons thinner.
    if (iconIsFilled (index))
        g.fillPath (iconPath (index), transform);
    else
        g.strokePath (iconPath (index),
                      juce::PathStrokeType (1.75f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                      transform);
}

} // namespace vm_app
