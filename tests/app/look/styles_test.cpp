// Style rules that need no window: tooltip placement, the chevron layout, the style order of a
// button marked twice, the dot toggle and the small controls, painted into images.

#include "app/look/BarText.h"
#include "app/look/IconButton.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

namespace
{

namespace palette = vm_app::palette;
using velmora::test::countNear;
using velmora::test::isNear;
using velmora::test::pixelAt;

/** c painted with the look on a dark background, at its size. */
juce::Image paintWithLook (juce::Component& c, vm_app::Look& look)
{
    // The look is lent to c only for the painting; JUCE keeps a plain pointer to it, so it is
    // taken off again below, before either of the two can go away.
    c.setLookAndFeel (&look);
    // The image takes its size from c, so a caller has to call setSize first. c needs no window
    // and need not be visible, because paintEntireComponent is called on it directly.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    {
        // The inner scope ends the graphics context before the image is returned and its pixels
        // are read.
        juce::Graphics g (image);
        g.fillAll (palette::window);
        c.paintEntireComponent (g, true);
    }
    c.setLookAndFeel (nullptr);
    return image;
}

/** The leftmost and rightmost columns holding a pixel near colour, or (-1, -1). */
std::pair<int, int> columnsOf (const juce::Image& image, juce::Colour colour, int tolerance)
{
    // -1 doubles as the mark for "nothing found yet", so a colour that is absent comes back as
    // (-1, -1) and callers can test first against 0.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (isNear (image.getPixelAt (x, y), colour, tolerance))
            {
                // Columns are visited from left to right, so first is set once and last moves on
                // with each hit: hits in columns 5, 6 and 9 give (5, 9), gaps included.
                first = first < 0 ? x : first;
                last = x;
                // One matching pixel is enough for a column; the break leaves only the loop over
                // the rows.
                break;
            }
    return { first, last };
}

TEST (LookTooltip, OpensAwayFromTheMouseAndStaysInsideTheArea)
{
    vm_app::Look look;
    const juce::Rectangle<int> area { 0, 0, 1000, 800 };
    // With room on both sides the tip starts 12 pixels right of and below the mouse: 100 + 12 =
    // 112 on each axis.
    const auto tip = look.getTooltipBounds ("Snap to beats", { 100, 100 }, area);
    EXPECT_EQ (tip.getPosition(), juce::Point<int> (112, 112)) << "upper left: below and to the right";
    // 18 pixels are the padding at the sides, so the width has to leave at least one pixel for
    // text.
    EXPECT_GE (tip.getWidth(), 18 + 1);
    EXPECT_EQ (tip.getHeight(), (int) std::ceil (vm_app::Look::uiFont (11.5f).getHeight()) + 12);

    // Only the mouse has moved, so the size must stay the same while the corner nearest the mouse
    // changes: the right edge lies at 888 and the bottom at 694.
    const auto lowerRight = look.getTooltipBounds ("Snap to beats", { 900, 700 }, area);
    EXPECT_EQ (lowerRight.getWidth(), tip.getWidth());
    EXPECT_EQ (lowerRight.getHeight(), tip.getHeight());
    EXPECT_EQ (lowerRight.getRight(), 900 - 12) << "lower right: to the left";
    EXPECT_EQ (lowerRight.getBottom(), 700 - 6) << "and above";

    // The two axes are decided apart from each other: x is placed as in the first case, 5 + 12 =
    // 17, and y as in the second, 795 - 6 = 789.
    const auto lowerLeft = look.getTooltipBounds ("Snap to beats", { 5, 795 }, area);
    EXPECT_EQ (lowerLeft.getX(), 17);
    EXPECT_EQ (lowerLeft.getBottom(), 795 - 6);

    // A long tip wraps at 360 pixels; a narrow area cuts it to the area.
    const juce::String longTip = juce::String::repeatedString ("Places a marker at the playhead. ", 12);
    const auto wrapped = look.getTooltipBounds (longTip, { 10, 10 }, area);
    EXPECT_LE (wrapped.getWidth(), 360 + 18);
    // One line makes a tip of line height plus 12, so being more than twice as tall takes at least
    // three lines.
    EXPECT_GT (wrapped.getHeight(), tip.getHeight() * 2);
    // This area is narrower than the wrapping width and does not start at 0, so the tip has to be
    // cut to its size and also kept right of and below (50, 50).
    const juce::Rectangle<int> small { 50, 50, 120, 60 };
    EXPECT_TRUE (small.contains (look.getTooltipBounds (longTip, { 60, 60 }, small)));
}

TEST (LookButtons, AChevronButtonNarrowerThanItsContentStartsFourPixelsIn)
{
    vm_app::Look look;
    struct Case { const char* name; bool pointsLeft; int width; int captionStart; };
    const int caption = juce::roundToInt (vm_app::Look::uiFont (12.0f, 1).getStringWidthFloat ("Export folder"));
    // The content is the caption plus a 16-pixel chevron box. A caption of 80 pixels would start
    // at (200 - 96) / 2 = 52 in the wide button, but at (40 - 96) / 2 = -28 in the narrow one,
    // which is why the narrow cases expect the fixed start of 4.
    const int centred = (200 - (caption + 16)) / 2;
    // captionStart is where the caption's box begins; pointing left, the chevron's box comes first
    // and moves the caption 16 pixels on.
    const Case cases[] = {
        { "right, narrow", false, 40, 4 },
        { "left, narrow", true, 40, 4 + 16 },
        { "right, wide", false, 200, centred },
        { "left, wide", true, 200, centred + 16 },
    };
    for (const auto& c : cases)
    {
        juce::TextButton button ("Export folder");
        vm_app::makeChevron (button, c.pointsLeft);
        button.setSize (c.width, 28);
        const auto image = paintWithLook (button, look);
        const auto [first, last] = columnsOf (image, palette::text, 40);
        // -1 means that no ink was found at all, so the position below would say nothing.
        ASSERT_GE (first, 0) << c.name;
        // The first inked column is the caption's (its first glyph starts about a pixel in),
        // or, pointing left, the chevron's, whose ink begins about 4 pixels into its box.
        const int expectedFirst = c.pointsLeft ? c.captionStart - 16 + 4 : c.captionStart + 1;
        // For the narrow buttons that makes column 5 pointing right and 20 - 16 + 4 = 8 pointing
        // left; the tolerance covers the soft edges of the glyphs.
        EXPECT_NEAR (first, expectedFirst, 1.5) << c.name;
    }
}

TEST (LookButtons, ABackgroundStyleAndATextStyleAreChosenInTheirOwnOrder)
{
    vm_app::Look look;
    // One button carries both marks, so the fill and the text each show which mark is looked at
    // first: segment wins for the background, primary for the text and its font.
    juce::TextButton both ("Song");
    vm_app::makePrimary (both);
    vm_app::makeSegment (both);
    both.setToggleState (true, juce::dontSendNotification);
    both.setSize (100, 28);
    const auto image = paintWithLook (both, look);
    // The point is near the left edge at half height, clear of the centred caption, so it reads
    // the fill alone.
    EXPECT_TRUE (isNear (pixelAt (image, 4, 14), palette::hover, 1)) << "a segment's fill";
    EXPECT_EQ (countNear (image, image.getBounds(), palette::accent, 8), 0) << "not a primary's";
    EXPECT_GT (countNear (image, image.getBounds(), palette::onAccent, 12), 3) << "a primary's text";
    // Pointers are compared, so the font must use the very typeface object that typefaces() holds,
    // not just one of the same name.
    EXPECT_EQ (look.getTextButtonFont (both, 28).getTypefacePtr(), vm_app::Look::typefaces()[2]);

    juce::TextButton condensed ("Kick");
    // Here the condensed property competes with the primary mark and wins: entry 3 rather than 2.
    // The plain button below gives entry 1, the case with neither.
    condensed.getProperties().set ("condensed", true);
    vm_app::makePrimary (condensed);
    EXPECT_EQ (look.getTextButtonFont (condensed, 28).getTypefacePtr(), vm_app::Look::typefaces()[3]);
    juce::TextButton plain ("Kick");
    EXPECT_EQ (look.getTextButtonFont (plain, 28).getTypefacePtr(), vm_app::Look::typefaces()[1]);
}

TEST (LookToggles, TheDotStyleDrawsACircleAndNoText)
{
    vm_app::Look look;
    juce::ToggleButton dot ("Kick lane");
    dot.getProperties().set ("dot", true);
    dot.setSize (60, 20);
    const auto off = paintWithLook (dot, look);
    EXPECT_EQ (countNear (off, off.getBounds(), palette::accent, 8), 0);
    EXPECT_GT (countNear (off, off.getBounds(), palette::textFaint, 30), 4) << "the outline ring";
    // A 9-pixel box centred in 60 begins at (60 - 9) / 2 = 25.5 and ends at 34.5. A drawn caption
    // would push the outer columns well beyond that.
    const auto ring = columnsOf (off, palette::textFaint, 60);
    EXPECT_NEAR (ring.first, 26, 1.0) << "only the centred 9-pixel box is inked";
    EXPECT_NEAR (ring.second, 33, 1.0);

    dot.setToggleState (true, juce::dontSendNotification);
    const auto on = paintWithLook (dot, look);
    // (30, 10) is the middle of the 60 x 20 button, which is filled only when the toggle is on.
    EXPECT_TRUE (isNear (pixelAt (on, 30, 10), palette::accent, 2));
    const auto [first, last] = columnsOf (on, palette::accent, 60);
    // The lower bound also fails when no accent pixel is found, since first is then -1.
    EXPECT_GE (first, 25);
    EXPECT_LE (last, 35);
}

TEST (IconButtonPainting, AnEmptyCaptionCentresTheIconAndTheDotSitsTopRight)
{
    vm_app::Look look;
    vm_app::IconButton button ("Snap", 14, "", "");
    button.setToggleState (true, juce::dontSendNotification);
    button.setSize (button.idealWidth(), 28);
    const auto image = paintWithLook (button, look);
    const auto [first, last] = columnsOf (image, palette::accent, 20);
    ASSERT_GE (first, 0);
    // Dividing by 2.0 keeps the half pixel when first + last is odd. A centre of 14 is the middle
    // of a button 28 pixels wide.
    EXPECT_NEAR ((first + last) / 2.0, 14.0, 1.5) << "the toggled icon in the accent, centred";

    vm_app::IconButton dotted ("Find similar", 18, "Find similar", "F");
    dotted.setDotShown (true);
    dotted.setSize (dotted.idealWidth(), 28);
    const auto withDot = paintWithLook (dotted, look);
    const float right = (float) dotted.getWidth() - 0.5f;
    // The dot's box starts 9 pixels in from right and 4 down, and the probe lies 3 pixels into it.
    // At a width of 120 that is 119.5 - 6 = 113.5, cut to column 113, in row 7.
    EXPECT_TRUE (isNear (pixelAt (withDot, (int) (right - 9.0f + 3.0f), 4 + 3), palette::accent, 4));
    EXPECT_GT (countNear (withDot, withDot.getBounds(), palette::textFaint, 24), 2) << "the resting shortcut";
    EXPECT_GT (countNear (withDot, withDot.getBounds(), palette::text, 24), 4) << "the caption";
}

TEST (BarTextPainting, TheValueSitsRightAndDimsOnRequest)
{
    vm_app::Look look;
    vm_app::BarText text;
    text.setTexts ("Tempo", "120.0");
    EXPECT_EQ (text.getText(), "Tempo 120.0");
    text.setSize (160, 24);
    const auto image = paintWithLook (text, look);
    const auto [first, last] = columnsOf (image, palette::text, 30);
    // Caption and value are told apart by colour alone: palette::text finds the value and
    // palette::textDim the caption, each ending or starting 8 pixels from its own edge.
    EXPECT_GT (first, 100) << "the value, in the primary text colour, is right-aligned";
    EXPECT_NEAR (last, 160 - 8, 2);
    const auto caption = columnsOf (image, palette::textDim, 30);
    EXPECT_NEAR (caption.first, 8, 2);
    // Both start as true, so a false afterwards can only have been written by the call.
    bool clicks = true, childClicks = true;
    text.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "clicks go through to the parent";

    text.setDim (true);
    // The text is painted anew because the first image still holds the undimmed state; now no
    // pixel may keep the primary text colour.
    const auto dim = paintWithLook (text, look);
    EXPECT_EQ (countNear (dim, dim.getBounds(), palette::text, 30), 0);
}

} // namespace
