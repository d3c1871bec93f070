// The look's styles as they reach the screen: a window of buttons, toggles, bar sliders, a
// focused editor and caption buttons, probed pixel by pixel; and a popup menu with colour
// swatches, captured from the X screen.

#include "app/look/IconButton.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"
#include "app/look/WindowButton.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

namespace palette = vm_app::palette;
using velmora::test::countNear;
using velmora::test::hexOf;
using velmora::test::isNear;
using velmora::test::pixelAt;
using velmora::test::WindowFixture;

// One window's worth of styled controls, each at fixed bounds on a plain background. The tests
// find their probe points from these bounds, so moving or resizing a control moves its probes with
// it, but the controls must not overlap.
struct Gallery : juce::Component
{
    Gallery()
    {
        // The children find this look through their parent, so it is set once here.
        setLookAndFeel (&look);
        vm_app::makePrimary (primary);
        vm_app::makePrimary (disabledPrimary);
        disabledPrimary.setEnabled (false);
        vm_app::makeSegment (segmentOn);
        segmentOn.setToggleState (true, juce::dontSendNotification);
        vm_app::makeSegment (segmentOff);
        vm_app::makeGhost (ghost);
        vm_app::makeGhost (toggledGhost);
        toggledGhost.setToggleState (true, juce::dontSendNotification);
        vm_app::makeChevron (chevron, false);
        disabledPlain.setEnabled (false);
        tick.setToggleState (true, juce::dontSendNotification);
        for (auto* slider : { &level, &offLevel })
        {
            slider->setSliderStyle (juce::Slider::LinearBar);
            // Without a text box no number is drawn across the bar, where the slider test reads
            // its pixels.
            slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            slider->setRange (0.0, 1.0);
            // Half of the range puts the end of the fill at the middle of the bar, and the probes
            // lie on either side of it.
            slider->setValue (0.5, juce::dontSendNotification);
        }
        // The look draws a slider with this property in a weaker fill and line, while its value
        // stays the same as the other's.
        offLevel.getProperties().set ("off", true);
        editor.setText ("120");
        tool.setToggleState (true, juce::dontSendNotification);

        // The list's type is spelled out because the pointers are of different classes. A control
        // left out of it would not be drawn, and its probes would read the background.
        for (juce::Component* c : std::initializer_list<juce::Component*> {
                 &primary, &disabledPrimary, &segmentOn, &segmentOff, &plain, &ghost, &toggledGhost, &chevron,
                 &disabledPlain, &tick, &level, &offLevel, &editor, &close, &minimise, &tool })
            addAndMakeVisible (c);
    }

    // JUCE requires that a look is no longer in use when it is destroyed, so the component lets go
    // of it before the members are torn down.
    ~Gallery() override { setLookAndFeel (nullptr); }

    // The opaque background that translucent fills are blended over; the expected colours below
    // start from the same palette entry.
    void paint (juce::Graphics& g) override { g.fillAll (palette::window); }

    // Runs when the fixture gives the gallery its size. Gaps between the styled buttons leave
    // plain window colour beside each left edge, which the outline checks rely on. The two caption
    // buttons touch, as 540 + 46 = 586.
    void resized() override
    {
        primary.setBounds (10, 10, 120, 28);
        disabledPrimary.setBounds (140, 10, 120, 28);
        segmentOn.setBounds (270, 10, 120, 28);
        segmentOff.setBounds (400, 10, 120, 28);
        plain.setBounds (10, 50, 120, 28);
        ghost.setBounds (140, 50, 120, 28);
        toggledGhost.setBounds (270, 50, 120, 28);
        chevron.setBounds (400, 50, 120, 28);
        disabledPlain.setBounds (530, 50, 120, 28);
        tick.setBounds (10, 90, 160, 24);
        level.setBounds (10, 130, 200, 24);
        offLevel.setBounds (220, 130, 200, 24);
        editor.setBounds (10, 170, 200, 28);
        close.setBounds (540, 0, 46, 32);
        minimise.setBounds (586, 0, 46, 32);
        tool.setBounds (220, 170, 40, 28);
    }

    // Declared before the controls, so it is destroyed after them.
    vm_app::Look look;
    juce::TextButton primary { "Apply" }, disabledPrimary { "Apply" }, segmentOn { "Song" }, segmentOff { "Automatic" },
        plain { "Find audio..." }, ghost { "Cancel" }, toggledGhost { "Loop" }, chevron { "More" },
        disabledPlain { "Later" };
    juce::ToggleButton tick { "Click on beats" };
    juce::Slider level, offLevel;
    juce::TextEditor editor;
    vm_app::WindowButton close { 2 }, minimise { 0 };
    vm_app::IconButton tool { "Snap", 14 };
};

// Gives each test a fresh gallery in its own window, so a hover state or focus set by one test
// doesn't reach the next.
class LookGallery : public ::testing::Test
{
protected:
    // Must stay ahead of the fixture, which is built on it and has to be gone before it is
    // destroyed.
    Gallery gallery;
    WindowFixture fixture { gallery, 660, 220 };

    // Takes a picture of the window and hands it to keepSnapshot under the given name. Pumping
    // first lets pending repaints happen, so a state changed just before the call is in the
    // picture. Other pending events, such as focus changes, are handled then too.
    juce::Image shot (const juce::String& name)
    {
        WindowFixture::pump (100);
        auto image = fixture.snapshot();
        velmora::test::keepSnapshot (image, name);
        return image;
    }
};

/** A point inside the button's fill, clear of its centred caption and rounded corners. */
juce::Point<int> fillPoint (const juce::Component& c)
{
    // For the primary button, at (10, 10) and 120 by 28, this is (14, 24).
    return { c.getX() + 4, c.getBounds().getCentreY() };
}

TEST_F (LookGallery, ButtonsFillAndOutlineByStyle)
{
    const auto image = shot ("look-gallery");
    // The button is held by reference, as a component can't be copied. An empty outline means that
    // the style draws none, which is not the same as one in the window's colour.
    struct Case { const char* name; const juce::Component& button; juce::Colour fill; std::optional<juce::Colour> outline; };
    // Snapshot pixels are opaque, so a translucent fill is flattened onto the window colour before
    // it is compared.
    const auto overWindow = [] (juce::Colour c) { return palette::window.overlaidWith (c); };
    // The outline column also carries half of the fill, which starts half a pixel in.
    const auto halfFill = [] (juce::Colour fill, juce::Colour outline) {
        return palette::window.overlaidWith (fill.withMultipliedAlpha (0.5f)).overlaidWith (outline);
    };
    // Where fill and outline are both the window colour, as for the ghost, the button shows
    // nothing but its caption.
    const Case cases[] = {
        { "primary", gallery.primary, palette::accent, {} },
        { "disabled primary", gallery.disabledPrimary, palette::raised, {} },
        { "segment on", gallery.segmentOn, palette::hover, palette::segmentOutline },
        { "segment off", gallery.segmentOff, palette::window, palette::window },
        { "plain", gallery.plain, palette::raised, palette::line },
        { "ghost", gallery.ghost, palette::window, palette::window },
        { "toggled ghost", gallery.toggledGhost, overWindow (palette::accentSoft), halfFill (palette::accentSoft, palette::accentSelect) },
        { "icon button on", gallery.tool, overWindow (palette::accentSoft), halfFill (palette::accentSoft, palette::accentSelect) },
    };
    for (const auto& c : cases)
    {
        const auto inner = fillPoint (c.button);
        EXPECT_TRUE (isNear (pixelAt (image, inner.x, inner.y), c.fill, 2))
            << c.name << " fill " << hexOf (pixelAt (image, inner.x, inner.y)) << " wanted " << hexOf (c.fill);
        // The one-pixel outline lies on the frame's left edge, which covers the first column.
        const auto edge = pixelAt (image, c.button.getX(), c.button.getBounds().getCentreY());
        // Without an outline the edge column is half covered by the fill alone.
        const auto outline = c.outline.value_or (palette::window.overlaidWith (c.fill.withMultipliedAlpha (0.5f)));
        // The edge column is blended in two steps that each round, so it gets one step more of
        // tolerance than the fill.
        EXPECT_TRUE (isNear (edge, outline, 3)) << c.name << " outline " << hexOf (edge) << " wanted " << hexOf (outline);
    }
}

TEST_F (LookGallery, CaptionsTakeTheirStylesTextColour)
{
    const auto image = shot ("look-captions");
    struct Case { const char* name; const juce::Component& button; juce::Colour text; };
    const Case cases[] = {
        { "primary", gallery.primary, palette::onAccent },
        { "disabled primary", gallery.disabledPrimary, palette::textDisabled },
        { "segment on", gallery.segmentOn, palette::text },
        { "segment off", gallery.segmentOff, palette::textDim },
        { "plain", gallery.plain, palette::text },
        { "ghost", gallery.ghost, palette::textDim },
        { "toggled ghost", gallery.toggledGhost, palette::accent },
        { "disabled", gallery.disabledPlain, palette::textDisabled },
        { "chevron", gallery.chevron, palette::text },
        { "tick label", gallery.tick, palette::textDim },
    };
    // Smoothed letters reach their full colour in few pixels, so a handful close to it is enough
    // to tell which colour was used.
    for (const auto& c : cases)
        EXPECT_GT (countNear (image, c.button.getBounds(), c.text, 16), 3) << c.name << " wants " << hexOf (c.text);
    // A ghost's caption is never drawn in the primary text colour.
    EXPECT_EQ (countNear (image, gallery.ghost.getBounds(), palette::text, 16), 0);
}

TEST_F (LookGallery, TheTickBoxIsAccentWithADarkCheck)
{
    const auto image = shot ("look-tick");
    // The box is 14 pixels square, 2 in from the left and centred in height: for a button at (10,
    // 90), 24 high, it starts at (12, 95).
    const auto box = juce::Rectangle<int> (gallery.tick.getX() + 2, gallery.tick.getBounds().getCentreY() - 7, 14, 14);
    EXPECT_TRUE (isNear (pixelAt (image, box.getX() + 3, box.getY() + 3), palette::accent, 2))
        << hexOf (pixelAt (image, box.getX() + 3, box.getY() + 3));
    EXPECT_GT (countNear (image, box, palette::onAccent, 10), 4);
    // Of the box's 196 pixels, more than 80 must be accent, which leaves room for the check and
    // the corners.
    EXPECT_GT (countNear (image, box, palette::accent, 2), 80);
}

TEST_F (LookGallery, BarSlidersFillToTheirValue)
{
    const auto image = shot ("look-sliders");
    struct Case { const char* name; const juce::Slider& slider; juce::Colour fill; juce::Colour line; };
    const Case cases[] = {
        { "on", gallery.level, palette::hover, palette::textFaint },
        { "off", gallery.offLevel, palette::raised.interpolatedWith (palette::hover, 0.5f), palette::line },
    };
    for (const auto& c : cases)
    {
        // JUCE keeps a one-pixel border around a bar.
        const auto b = c.slider.getBounds().reduced (1);
        // For the first slider b is (11, 131), 198 by 22, so its fill ends at x = 11 + 99 = 110.
        // The probes at 108 and 112 lie just clear of that edge on either side, so a blended
        // column can't upset them.
        const int middle = b.getCentreY();
        EXPECT_TRUE (isNear (pixelAt (image, b.getX() + b.getWidth() / 4, middle), c.fill, 2)) << c.name;
        EXPECT_TRUE (isNear (pixelAt (image, b.getX() + b.getWidth() / 2 - 2, middle), c.fill, 2)) << c.name;
        EXPECT_TRUE (isNear (pixelAt (image, b.getX() + b.getWidth() / 2 + 2, middle), palette::raised, 2)) << c.name;
        EXPECT_TRUE (isNear (pixelAt (image, b.getX() + b.getWidth() * 3 / 4, middle), palette::raised, 2)) << c.name;
        // The line runs along the bottom row of pixels, and only under the filled part.
        EXPECT_TRUE (isNear (pixelAt (image, b.getX() + b.getWidth() / 4, b.getBottom() - 1), c.line, 2))
            << c.name << " line " << hexOf (pixelAt (image, b.getX() + b.getWidth() / 4, b.getBottom() - 1));
        EXPECT_FALSE (isNear (pixelAt (image, b.getX() + b.getWidth() * 3 / 4, b.getBottom() - 1), c.line, 2)) << c.name;
    }
}

TEST_F (LookGallery, AFocusedEditorHasTheAccentOutline)
{
    const auto edgeOf = [this] (const juce::Image& image) {
        return pixelAt (image, gallery.editor.getX(), gallery.editor.getBounds().getCentreY());
    };
    // The unfocused outline has to be read before the focus is asked for below.
    EXPECT_TRUE (isNear (edgeOf (shot ("look-editor")), palette::line, 2));
    // On a busy display a late focus event from the X server can take the focus back once;
    // the look of a focused editor is what is tested here, so the focus is asked for again.
    for (int i = 0; i < 10; ++i)
    {
        gallery.editor.grabKeyboardFocus();
        WindowFixture::pump (50);
        if (gallery.editor.hasKeyboardFocus (true))
            break;
    }
    ASSERT_TRUE (gallery.editor.hasKeyboardFocus (true));
    const auto focused = shot ("look-editor-focused");
    // Taking the picture pumps messages, which can move the focus. Checking again keeps a lost
    // focus from showing up as a wrong outline colour.
    ASSERT_TRUE (gallery.editor.hasKeyboardFocus (true)) << "after the pump";
    EXPECT_TRUE (isNear (edgeOf (focused), palette::accent, 2)) << hexOf (edgeOf (focused));
    // Six pixels from the right is well clear of the short text at the left, so this reads the
    // editor's background.
    const auto inside = pixelAt (focused, gallery.editor.getRight() - 6, gallery.editor.getBounds().getCentreY());
    EXPECT_TRUE (isNear (inside, palette::window, 2)) << hexOf (inside);
}

TEST_F (LookGallery, TheCloseButtonLightsRedWithAWhiteCrossOnlyWhileHovered)
{
    const auto resting = shot ("look-close");
    EXPECT_EQ (countNear (resting, gallery.close.getBounds(), palette::closeHover, 2), 0);
    EXPECT_EQ (countNear (resting, gallery.close.getBounds(), palette::closeGlyph, 30), 0);

    // The hover state is set directly, so the test doesn't depend on where the mouse is. Both
    // buttons are lit before the one picture that serves both.
    gallery.close.setState (juce::Button::buttonOver);
    gallery.minimise.setState (juce::Button::buttonOver);
    const auto lit = shot ("look-close-lit");
    const auto b = gallery.close.getBounds();
    // A point near the corner is clear of the glyph, and with a tolerance of 0 it must be the
    // plain fill.
    EXPECT_TRUE (isNear (pixelAt (lit, b.getX() + 2, b.getY() + 2), palette::closeHover, 0));
    EXPECT_GT (countNear (lit, b, palette::closeGlyph, 30), 6);
    // The other kinds light in the raised fill, their glyph in the primary text colour.
    const auto m = gallery.minimise.getBounds();
    EXPECT_TRUE (isNear (pixelAt (lit, m.getX() + 2, m.getY() + 2), palette::hover, 0));
    EXPECT_EQ (countNear (lit, m, palette::closeGlyph, 20), 0);
    EXPECT_GE (countNear (lit, m, palette::text, 30), 8);
}

/** The bounding box of the pixels near colour, or an empty box. */
juce::Rectangle<int> boxOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Starts at the first match and grows to cover each later one, so matches at (790, 300) and
    // (800, 310) give a box 11 by 11. A single stray match far away would stretch it.
    juce::Rectangle<int> box;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isNear (pixelAt (image, x, y), colour, 2))
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

// A menu opens in a window of its own, outside the gallery's, so it is read from the screen and
// not from the fixture's snapshot.
TEST_F (LookGallery, APopupMenuShowsColourSwatchesAndTheStruckNoColourSwatch)
{
    juce::PopupMenu menu;
    // The menu is not a child of the gallery and can't inherit its look, so it is given one here.
    menu.setLookAndFeel (&gallery.look);
    menu.addColouredItem (1, "Orange", juce::Colour (0xffe69f00u));
    menu.addColouredItem (2, "No colour", palette::noColour);
    menu.addSeparator();
    menu.addItem (3, "Double the tempo", true, true);
    const juce::Rectangle<int> target { 800, 300, 1, 1 };
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (target));
    // Reaches 20 pixels above and to the left of the target point, and far enough the other way to
    // take in the menu.
    const juce::Rectangle<int> around { 780, 280, 400, 300 };
    WindowFixture::pump (400);
    // Waits for both the background and the ticked item's accent dot, so that a menu only partly
    // drawn is not accepted.
    const auto screen = WindowFixture::captureScreenWhen ([&] (const juce::Image& shot) {
        return countNear (shot, around, palette::raised, 0) > 1000 && countNear (shot, around, palette::accent, 2) > 10;
    });
    ASSERT_TRUE (screen.isValid());
    velmora::test::keepSnapshot (screen, "look-menu");
    EXPECT_GT (countNear (screen, around, palette::raised, 0), 1000) << "the menu's background";

    const auto orange = boxOf (screen, around, juce::Colour (0xffe69f00u));
    // The swatch's size is allowed to vary a little, as its smoothed border pixels may fall
    // outside the colour tolerance.
    EXPECT_GE (orange.getWidth(), 10);
    EXPECT_LE (orange.getWidth(), 12);
    EXPECT_GE (orange.getHeight(), 10);

    const auto grey = boxOf (screen, around, palette::sectionDefault);
    // Stops here if the swatch was not found, since the comparisons below mean nothing for an
    // empty box. The upper limit also shows that no other pixel in the area matches this grey, as
    // it would widen the box.
    ASSERT_GE (grey.getWidth(), 8);
    EXPECT_LE (grey.getWidth(), 12);
    EXPECT_GT (grey.getY(), orange.getBottom()) << "the second item's swatch";
    EXPECT_NEAR (grey.getX(), orange.getX(), 1);
    EXPECT_GT (countNear (screen, grey, palette::panel, 10), 4) << "the strike through the grey swatch";
    EXPECT_EQ (countNear (screen, orange, palette::panel, 10), 0) << "an ordinary swatch is not struck";
    // The item texts stay in the menu's text colour, never in the swatch colour.
    EXPECT_EQ (countNear (screen, around.withTrimmedLeft (orange.getRight() + 4 - around.getX()),
                          juce::Colour (0xffe69f00u), 2), 0);
    // The ticked item's accent dot.
    EXPECT_GT (countNear (screen, around, palette::accent, 2), 10);

    // Closing the menu needs messages to be handled, so the pump lets it leave the screen before
    // its look is taken away and another test begins.
    juce::PopupMenu::dismissAllActiveMenus();
    WindowFixture::pump (100);
    menu.setLookAndFeel (nullptr);
}

} // namespace
