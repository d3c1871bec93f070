/*
 * Pins the theme's colours to exact values, first in the palette and then in the look that hands
 * them to JUCE's components. Translucent colours are compared with their alpha byte, so a change
 * in rounding shows up as well as a change of hue. The look is only asked for its colours; nothing
 * is drawn. Changing a theme colour on purpose means changing its value here too.
 */
#include "app/look/Look.h"
#include "app/look/Palette.h"

#include <gtest/gtest.h>

namespace
{

using vm_app::colourAtAlpha;
namespace palette = vm_app::palette;

// The alpha byte is the fraction times 255, rounded: accentSelect's 0x59 is what 0.35 gives, as
// 0.35 * 255 = 89.25 becomes 89. textHaze and textHazeLight are only one step apart, so an alpha
// rounded the other way could make them equal.
TEST (Palette, ColoursMadeWithAnAlphaRoundTheAlphaByteToNearest)
{
    struct Case { const char* name; const juce::Colour& colour; juce::uint32 argb; };
    const Case cases[] = {
        { "accentSoft", palette::accentSoft, 0x298c9effu },     { "accentSelect", palette::accentSelect, 0x598c9effu },
        { "accentWash", palette::accentWash, 0x178c9effu },     { "amberSoft", palette::amberSoft, 0x1fe8a54bu },
        { "redSoft", palette::redSoft, 0x24f07178u },           { "textGhost", palette::textGhost, 0x3de3e6ecu },
        { "textHaze", palette::textHaze, 0x14e3e6ecu },         { "textHazeLight", palette::textHazeLight, 0x13e3e6ecu },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.colour.getARGB(), c.argb) << c.name;
}

TEST (Palette, AlphaOutsideZeroToOneIsClamped)
{
    struct Case { float alpha; juce::uint8 expected; };
    // Without the limits, 3.0 would ask for 765, which doesn't fit in a byte, and -0.5 for a
    // negative value.
    const Case cases[] = { { -0.5f, 0 }, { 0.0f, 0 }, { 0.35f, 0x59 }, { 1.0f, 255 }, { 3.0f, 255 } };
    for (const auto& c : cases)
        EXPECT_EQ (colourAtAlpha (palette::accent, c.alpha).getAlpha(), c.expected) << c.alpha;
    // The mask drops the alpha byte, to show that red, green and blue are left as they were.
    EXPECT_EQ (colourAtAlpha (palette::accent, 0.35f).getARGB() & 0xffffffu, 0x8c9effu);
}

TEST (Palette, NoColourIsNeverAColourAUserCanChoose)
{
    // The smallest value that differs from JUCE's default colour, which a menu item without a
    // colour carries; every colour a user can choose is opaque.
    EXPECT_EQ (palette::noColour.getARGB(), 0x00000001u);
    // The default colour is 0, so the single low bit is what tells "no colour" from an item that
    // was given no colour at all. With an alpha of 0 it would be invisible if drawn as it stands.
    EXPECT_NE (palette::noColour, juce::Colour());
    EXPECT_FALSE (palette::noColour.isOpaque());
    // The menu's swatch for this entry is drawn in the section default's grey, but the two values
    // must stay apart so that choosing one is not taken for the other.
    EXPECT_NE (palette::noColour, palette::sectionDefault);
}

// Names that share a colour must follow when it changes. A new value given to only one of a pair
// fails here.
TEST (Palette, SecondNamesHoldTheirSourcesValue)
{
    EXPECT_EQ (palette::sectionDefault, palette::laneAll);
    EXPECT_EQ (palette::markerDefault, palette::laneAll);
    // Equal in value but separate objects, so the address tells the two names apart.
    EXPECT_NE (&palette::sectionDefault, &palette::markerDefault);
    EXPECT_EQ (palette::markGreen, palette::laneBass);
    EXPECT_EQ (palette::markPink, palette::laneOther);
    EXPECT_EQ (palette::backdrop, palette::window);
    EXPECT_EQ (palette::canvas, palette::panel);
    EXPECT_EQ (palette::ink, palette::text);
    EXPECT_EQ (palette::rule, palette::line);
}

// A component without a colour of its own for an id takes the look's, so this table decides how an
// unstyled JUCE control appears. Some values are translucent and come from the palette: a button
// that is on uses accentSoft, and an editor's highlight uses accentSelect.
TEST (Look, SetsEveryColourIdOfTheTheme)
{
    // Building the look is enough, as it sets its colours without a component or a window.
    const vm_app::Look look;
    struct Case { const char* name; int id; juce::uint32 argb; };
    const Case cases[] = {
        { "window background", juce::ResizableWindow::backgroundColourId, 0xff15171cu },
        { "window text", juce::DocumentWindow::textColourId, 0xffe3e6ecu },
        { "label text", juce::Label::textColourId, 0xffe3e6ecu },
        { "button", juce::TextButton::buttonColourId, 0xff242830u },
        { "button on", juce::TextButton::buttonOnColourId, 0x298c9effu },
        { "button text off", juce::TextButton::textColourOffId, 0xffe3e6ecu },
        { "button text on", juce::TextButton::textColourOnId, 0xffe3e6ecu },
        { "toggle text", juce::ToggleButton::textColourId, 0xffaab1bdu },
        { "tick", juce::ToggleButton::tickColourId, 0xff8c9effu },
        { "tick disabled", juce::ToggleButton::tickDisabledColourId, 0xff5d6370u },
        { "slider track", juce::Slider::trackColourId, 0xffaab1bdu },
        { "slider background", juce::Slider::backgroundColourId, 0xff2e333du },
        { "slider thumb", juce::Slider::thumbColourId, 0xffe3e6ecu },
        { "scroll thumb", juce::ScrollBar::thumbColourId, 0xff3a404bu },
        { "editor background", juce::TextEditor::backgroundColourId, 0xff15171cu },
        { "editor text", juce::TextEditor::textColourId, 0xffe3e6ecu },
        { "editor outline", juce::TextEditor::outlineColourId, 0xff3a404bu },
        { "editor focused outline", juce::TextEditor::focusedOutlineColourId, 0xff8c9effu },
        { "editor highlight", juce::TextEditor::highlightColourId, 0x598c9effu },
        { "editor highlighted text", juce::TextEditor::highlightedTextColourId, 0xffe3e6ecu },
        { "caret", juce::CaretComponent::caretColourId, 0xffe3e6ecu },
        { "menu background", juce::PopupMenu::backgroundColourId, 0xff242830u },
        { "menu text", juce::PopupMenu::textColourId, 0xffe3e6ecu },
        { "menu highlight", juce::PopupMenu::highlightedBackgroundColourId, 0xff2e333du },
        { "menu highlighted text", juce::PopupMenu::highlightedTextColourId, 0xffe3e6ecu },
        { "combo background", juce::ComboBox::backgroundColourId, 0xff242830u },
        { "combo text", juce::ComboBox::textColourId, 0xffe3e6ecu },
        { "combo outline", juce::ComboBox::outlineColourId, 0xff3a404bu },
        { "combo arrow", juce::ComboBox::arrowColourId, 0xff8b92a0u },
        { "list background", juce::ListBox::backgroundColourId, 0xff1b1e24u },
        { "list text", juce::ListBox::textColourId, 0xffe3e6ecu },
        { "tooltip background", juce::TooltipWindow::backgroundColourId, 0xff30353fu },
        { "tooltip text", juce::TooltipWindow::textColourId, 0xffe3e6ecu },
        { "tooltip outline", juce::TooltipWindow::outlineColourId, 0xff444b57u },
    };
    // A guard on the table itself: a row that gets lost would otherwise go unnoticed, since the
    // loop checks only what is listed. Adding or removing an id means changing this number too.
    EXPECT_EQ (std::size (cases), 34u);
    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << c.name;
}

} // namespace
