// How the look draws popup menus (with colour swatches) and combo boxes.

#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"

#include <cmath>

namespace vm_app
{

namespace
{

// An item's layout from the left: the inset, the tick column, a swatch and its gap, the name;
// on the right the shortcut, its gap before the name, and the inset.
constexpr int itemInset = 12;
constexpr int tickColumn = 14;
// A 12 px swatch and an 8 px gap. The 12 must match the square painted in drawPopupMenuItem.
constexpr int swatchColumn = 12 + 8;
constexpr int shortcutGap = 16;

juce::Font shortcutFont()
{
    return Look::uiFont (11.0f);
}

// Used for both measuring and drawing, so an item reserves exactly the room its shortcut is drawn
// in. The 2 extra pixels cover what rounding to the nearest pixel may take off.
int shortcutWidth (const juce::String& shortcut)
{
    return juce::roundToInt (shortcutFont().getStringWidthFloat (shortcut)) + 2;
}

juce::Colour comboTextColour (juce::ComboBox& box)
{
    return ! box.isEnabled() ? palette::textDisabled : hasStyle (box, "ghost") ? palette::textDim : palette::text;
}

} // namespace

void Look::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette::raised);
    g.setColour (palette::line);
    g.drawRect (0, 0, width, height, 1);
}

// Columns are cut from content in turn, left ones first and then the shortcut, and the name gets
// what remains. In an item 200 px wide with a swatch and a 40 px shortcut, content starts as 12 to
// 188, and the name ends up with 46 to 132.
void Look::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                              bool isHighlighted, bool isTicked, bool, const juce::String& text,
                              const juce::String& shortcutKeyText, const juce::Drawable*, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        const auto line = area.reduced (8, 0);
        g.setColour (palette::line);
        g.fillRect (line.getX(), line.getCentreY(), line.getWidth(), 1);
        return;
    }

    const auto a = area.toFloat();
    // An inactive item gets no highlight, so it does not look as if it could be chosen.
    if (isHighlighted && isActive)
    {
        g.setColour (palette::hover);
        g.fillRoundedRectangle ({ a.getX() + 4.0f, a.getY() + 1.0f, a.getWidth() - 8.0f, a.getHeight() - 2.0f }, 4.0f);
    }

    // The jmax keeps the width from going negative when the item is narrower than its two insets.
    auto content = area.withTrimmedLeft (itemInset).withWidth (juce::jmax (0, area.getWidth() - 2 * itemInset));
    if (isTicked)
    {
        g.setColour (palette::accent);
        g.fillEllipse (juce::Rectangle<float> ((float) content.getX(), a.getCentreY() - 3.0f, 6.0f, 6.0f));
    }
    // Removed whether or not the item is ticked, so that names line up down the menu.
    content.removeFromLeft (tickColumn);

    // The item's text colour serves as its swatch: a non-null pointer means the item carries one,
    // and the name itself is still painted in the normal text colours.
    if (textColour != nullptr)
    {
        const juce::Rectangle<float> swatch { (float) content.getX(), a.getCentreY() - 6.0f, 12.0f, 12.0f };
        // noColour is a marker and would be all but invisible if painted, so the default section
        // colour goes through paintSwatch in its place.
        if (*textColour == palette::noColour)
            paintSwatch (g, swatch, palette::sectionDefault, 3.0f);
        else
        {
            g.setColour (*textColour);
            g.fillRoundedRectangle (swatch, 3.0f);
        }
        content.removeFromLeft (swatchColumn);
    }

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (shortcutFont());
        g.setColour (isActive ? palette::textFaint : palette::textDisabled);
        g.drawText (shortcutKeyText, content.removeFromRight (shortcutWidth (shortcutKeyText)),
                    juce::Justification::centredRight, false);
        content.removeFromRight (shortcutGap);
    }

    g.setFont (getPopupMenuFont());
    g.setColour (isActive ? palette::text : palette::textDisabled);
    g.drawFittedText (text, content, juce::Justification::centredLeft, 1);
}

void Look::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                      int& idealWidth, int& idealHeight)
{
    // The base call supplies the height, and both sizes for a separator. For other items the width
    // is replaced below.
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
    if (isSeparator)
        return;
    // JUCE hands over the name and its shortcut as one text: "name   shortcut".
    const int gap = text.indexOf ("   ");
    // The first run of three spaces ends the name: "Copy   Ctrl+C" has its gap at 4, so the name
    // is "Copy" and the shortcut starts at 7.
    const auto name = gap < 0 ? text : text.substring (0, gap);
    const auto shortcut = gap < 0 ? juce::String() : text.substring (gap + 3);
    // The fixed part is 24 + 14 + 20 = 58 px. These are the same constants drawPopupMenuItem cuts
    // off, so a changed column reaches both methods.
    idealWidth = 2 * itemInset + tickColumn + swatchColumn + (int) std::ceil (getPopupMenuFont().getStringWidthFloat (name));
    if (shortcut.isNotEmpty())
        idealWidth += shortcutGap + shortcutWidth (shortcut);
}

juce::Font Look::getPopupMenuFont()
{
    return uiFont (12.0f);
}

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const bool enabled = box.isEnabled();
    // Passing true counts the box's children. The text label covers most of the box, and without
    // this the hover look would go out whenever the pointer was over the text.
    const bool hot = enabled && box.isMouseOver (true);
    const auto frame = frameOf (box.getLocalBounds());
    if (! hasStyle (box, "ghost"))
    {
        g.setColour (hot ? palette::hover : palette::raised);
        g.fillRoundedRectangle (frame, 6.0f);
        g.setColour (palette::line);
        g.drawRoundedRectangle (frame, 6.0f, 1.0f);
    }
    else if (hot)
    {
        g.setColour (palette::hover);
        g.fillRoundedRectangle (frame, 6.0f);
    }
    // The 13 px arrow box ends 7.5 px from the right edge and is centred vertically.
    drawIcon (g, 5, { (float) width - 20.5f, ((float) height - 13.0f) / 2.0f, 13.0f, 13.0f },
              enabled ? palette::textFaint : palette::textDisabled);
    // The text is the box's label, coloured when the box is laid out; a box switched on or off
    // later repaints but is not laid out again, so its label takes the colour here too.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            label->setColour (juce::Label::textColourId, comboTextColour (box));
}

juce::Font Look::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (12.0f, 1);
}

void Look::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 23 px from the right edge and the arrow starts at 20.5, so long text stops
    // 2.5 px short of it. Changing the arrow's place in drawComboBox means changing the 24 here.
    label.setBounds (1, 1, box.getWidth() - 24, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, comboTextColour (box));
}

juce::PopupMenu::Options Look::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    // Only the item height is changed; the other options stay as LookAndFeel_V4 builds them.
    return LookAndFeel_V4::getOptionsForComboBoxPopupMenu (box, label).withStandardItemHeight (26);
}

} // namespace vm_app
