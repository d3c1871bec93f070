/*
 * Follows the brand drawings from SVG text to pixels. drawingSource() gives the text and size for
 * an index, parseDrawing() turns them into a drawable, and the shared Drawings object hands out
 * drawables by the same index. nearestSize() picks which drawing to use and how large, and the
 * draw functions are then run on images whose pixels are read back. The pixel checks rely on edges
 * falling on whole physical pixels, so a shift by part of a pixel shows up as a blended colour.
 */
#include "app/brand/BrandDrawings.h"

#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

using namespace vm_app::brand;
using velmora::test::hexOf;
using velmora::test::pixelAt;

// Opaque, so a gap in a mark reads back as exactly this colour.
const juce::Colour background (0xff15171cu);

TEST (BrandDrawings, TheSixDrawingsParseWithTheirSizesAndLabels)
{
    struct Case { int index; float width; float height; const char* label; };
    const Case cases[] = {
        { 0, 24, 24, "Velmora" },      { 1, 20, 20, "Velmora" },      { 2, 16, 16, "Velmora mark" },
        { 3, 14, 14, "Velmora mark" }, { 4, 12, 12, "Velmora mark" }, { 5, 191, 34, "Velmora" },
    };
    for (const auto& c : cases)
    {
        const auto source = drawingSource (c.index);
        EXPECT_EQ (source.width, c.width) << c.index;
        EXPECT_EQ (source.height, c.height) << c.index;
        // Built from pointer and length, so the test does not need the text to end in a zero.
        const std::string text (source.text, source.size);
        EXPECT_NE (text.find ("aria-label=\"" + std::string (c.label) + "\""), std::string::npos) << c.index;
        EXPECT_NE (text.find ("<title>" + std::string (c.label) + "</title>"), std::string::npos) << c.index;
        EXPECT_NE (parseDrawing (source), nullptr) << c.index;
        EXPECT_NE (Drawings::getInstance()->drawable (c.index), nullptr) << c.index;
    }
    // The indexes just outside 0 to 5 must give an empty source and a null drawable, which callers
    // can test for.
    for (const int outside : { -1, 6 })
    {
        EXPECT_EQ (drawingSource (outside).text, nullptr) << outside;
        EXPECT_EQ (drawingSource (outside).width, 0.0f) << outside;
        EXPECT_EQ (Drawings::getInstance()->drawable (outside), nullptr) << outside;
    }
    EXPECT_EQ (Drawings::getInstance(), Drawings::getInstance());
}

TEST (BrandDrawings, ADrawingThatDoesNotParseDrawsNothing)
{
    // These are no text, text that is not XML, XML whose root is not an SVG, and a declaration
    // with no element after it.
    const char* broken[] = { "", "not a drawing", "<html><body/></html>", "<?xml version=\"1.0\"?>" };
    for (const auto* text : broken)
        EXPECT_EQ (parseDrawing ({ text, std::strlen (text), 10.0f, 10.0f }), nullptr) << text;

    juce::Image image (juce::Image::ARGB, 40, 40, true);
    {
        // The inner scope ends the Graphics before the pixels are read.
        juce::Graphics g (image);
        drawBrand (g, 6, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::Colours::white);
        drawBrand (g, -1, { 0.0f, 0.0f, 40.0f, 40.0f });
    }
    EXPECT_EQ (velmora::test::countNear (image, image.getBounds(), juce::Colours::transparentBlack), 40 * 40);
}

TEST (BrandDrawings, NearestSizeTakesWholeMultiplesAndTiesGoToTheSmaller)
{
    const std::array<int, 2> icons { 0, 1 };
    const std::array<int, 3> marks { 2, 3, 4 };
    struct Case { const char* name; float wanted; bool icon; int index; float size; };
    // Candidates are each drawing's size times a whole number up to 8, and the closest wins. For
    // 44 the icons offer 24 x 2 = 48 and 20 x 2 = 40, both 4 away, so the smaller is taken. For
    // 400 the largest on offer is 24 x 8 = 192. Drawings are not shrunk, so a wanted 3 still gives
    // 20.
    const Case cases[] = {
        { "exactly the icon", 24, true, 0, 24 },
        { "22 between 24 and 20", 22, true, 1, 20 },
        { "twice the 20", 40, true, 1, 40 },
        { "44 between 48 and 40", 44, true, 1, 40 },
        { "beyond eight times", 400, true, 0, 192 },
        { "tiny", 3, true, 1, 20 },
        { "21 at scale 1.5", 21, false, 4, 24 },
        { "30 between 28 and 32", 30, false, 3, 28 },
        { "exactly 14", 14, false, 3, 14 },
        { "tiny mark", 5, false, 4, 12 },
    };
    for (const auto& c : cases)
    {
        const auto choice = c.icon ? nearestSize (c.wanted, icons) : nearestSize (c.wanted, marks);
        EXPECT_EQ (choice.index, c.index) << c.name;
        EXPECT_EQ (choice.size, c.size) << c.name;
    }
}

/** The rows and columns of physical pixels that the drawing covered at all. */
juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    // Stays empty if nothing was painted. Any alpha above zero counts, so faint edge pixels widen
    // the result, which is why the sizes below are compared with a tolerance of one pixel.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

TEST (BrandDrawings, TheWordmarkIsAWholeMultipleOfHalfItsSizeOnTheBaselineGrid)
{
    struct Case { float scale; float k; };
    // k is the display scale brought to a multiple of one half, and a tie goes down: 1.25 lies
    // midway between 1 and 1.5 and gives 1, and 0.75 gives 0.5. At k = 2 the letters are 371
    // pixels wide, which fits the 500-pixel image.
    const Case cases[] = { { 1.0f, 1.0f }, { 1.25f, 1.0f }, { 1.5f, 1.5f }, { 2.0f, 2.0f }, { 0.75f, 0.5f } };
    for (const auto& c : cases)
    {
        juce::Component component;
        juce::Image image (juce::Image::ARGB, 500, 120, true);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            drawWordmark (g, component, { 3, 5 });
        }
        const auto bounds = paintedBounds (image);
        // The letters end 185.5 units in; the icon's peak is 1 unit down and the baseline 33.
        EXPECT_NEAR (bounds.getRight() - bounds.getX(), 185.5f * c.k, 1.0f) << c.scale;
        EXPECT_NEAR (bounds.getBottom() - bounds.getY(), 32.0f * c.k, 1.0f) << c.scale;
        // getBottom() is one past the last painted row, hence the minus one.
        const int baselineRow = bounds.getBottom() - 1;
        int opaque = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            opaque += image.getPixelAt (x, baselineRow).getAlpha() == 255 ? 1 : 0;
        // A baseline between two pixel rows would leave only partly covered pixels here, and none
        // of them would reach alpha 255.
        EXPECT_GT (opaque, 8) << c.scale << ": the baseline row is whole pixels, not a blurred edge";
    }
}

/** Paints the mark of one kind into a 24-wide area, over the window colour. */
struct MarkView : juce::Component
{
    MarkView (int kindToDraw, int side) : kind (kindToDraw), areaSide (side) {}

    void paint (juce::Graphics& g) override
    {
        g.fillAll (background);
        drawMark (g, *this, kind, { 0, 0, areaSide, areaSide }, juce::Colour (0xffaab1bdu));
    }

    int kind;
    int areaSide;
};

// Places the mark at (13, 7), away from the origin, so that the drawing has to find whole pixels
// from an offset position.
struct Content : juce::Component
{
    Content (int kind, int side) : mark (kind, side)
    {
        addAndMakeVisible (mark);
        mark.setBounds (13, 7, side, side);
    }
    void paint (juce::Graphics& g) override { g.fillAll (background); }
    MarkView mark;
};

TEST (BrandDrawings, TheMarkSitsOnWholeDevicePixelsInItsColours)
{
    // At scale 1 an area of 24 draws the icon at 24 pixels, at scale 2 an area of 12 draws it at
    // 24 physical pixels: the same picture, pixel for pixel, with sharp edges.
    struct Case { const char* name; int kind; int side; float scale; };
    const Case cases[] = {
        { "icon, scale 1", 0, 24, 1.0f },
        { "icon, scale 2", 0, 12, 2.0f },
        { "one-colour mark, scale 1", 1, 16, 1.0f },
        { "one-colour mark, scale 2", 1, 8, 2.0f },
    };
    for (const auto& c : cases)
    {
        Content content (c.kind, c.side);
        // Declared after the content so that it is destroyed first, while the component it was
        // given still exists.
        const velmora::test::WindowFixture fixture (content, 60, 50);
        // Crops to the mark and renders at the scale, so a side of 12 at scale 2 gives 24 x 24
        // pixels and both icon cases can share the same coordinates.
        const auto image = content.createComponentSnapshot ({ 13, 7, c.side, c.side }, true, c.scale);
        if (c.kind == 0)
        {
            // The triangle's vertical edge is at x = 7 units, followed by a gap of one unit.
            EXPECT_EQ (hexOf (pixelAt (image, 6, 20)), "ff8c9eff") << c.name;
            EXPECT_EQ (hexOf (pixelAt (image, 7, 20)), hexOf (background)) << c.name;
            EXPECT_EQ (hexOf (pixelAt (image, 9, 20)), "ffe3e6ec") << c.name << ": the pieces keep their own colour";
            EXPECT_EQ (hexOf (pixelAt (image, 6, 22)), hexOf (background)) << c.name << ": the baseline is sharp";
        }
        else
        {
            // The mark's triangle edge at x = 6 of 16 units, gap to 7; baseline at 14.
            EXPECT_EQ (hexOf (pixelAt (image, 5, 12)), "ffaab1bd") << c.name;
            EXPECT_EQ (hexOf (pixelAt (image, 6, 12)), hexOf (background)) << c.name;
            EXPECT_EQ (hexOf (pixelAt (image, 8, 12)), "ffaab1bd") << c.name;
            EXPECT_EQ (hexOf (pixelAt (image, 5, 14)), hexOf (background)) << c.name;
        }
    }
}

TEST (BrandDrawings, OnlyKindOneRecolours)
{
    const auto draw = [] (int kind, int side) {
        juce::Component component;
        juce::Image image (juce::Image::ARGB, side, side, true);
        juce::Graphics g (image);
        drawMark (g, component, kind, { 0, 0, side, side }, juce::Colour (0xff3fc39cu));
        // A juce::Image is a counted handle to shared pixels, so the returned copy shows what was
        // painted through g.
        return image;
    };
    EXPECT_EQ (hexOf (pixelAt (draw (1, 16), 5, 12)), "ff3fc39c");
    // The same point is read for kinds 1 and 2, so the two results differ only in how the colour
    // is treated.
    EXPECT_EQ (hexOf (pixelAt (draw (2, 16), 5, 12)), "ff000000") << "drawn as the SVG says, unrecoloured";
    EXPECT_EQ (hexOf (pixelAt (draw (0, 24), 6, 20)), "ff8c9eff") << "the icon ignores the colour";
}

} // namespace
