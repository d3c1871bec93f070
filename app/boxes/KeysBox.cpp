/*
 * Shows the shortcut rows as a card of two columns, keys and wrapped description. Texts are
 * wrapped once, in the constructor; placeRows then only moves the rows and sizes the card, so
 * fitHeight can change the spacing cheaply and as often as the window changes.
 */
#include "app/boxes/KeysBox.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"

#include <cmath>

namespace vm_app
{

KeysBox::KeysBox (const std::vector<ShortcutRow>& shortcuts, std::function<void()> closeAction)
    : onClose (std::move (closeAction))
{
    for (const auto& [keys, description] : shortcuts)
    {
        Row row;
        row.keys = juce::String::fromUTF8 (keys.c_str());
        row.text = juce::String::fromUTF8 (description.c_str());
        // 736 is the width paint draws in, 940 - 204; a different value would wrap the text for
        // another column.
        row.description = layoutText (row.text, Look::uiFont (11.5f, 0), palette::textDim, 736.0f);
        rows.push_back (std::move (row));
    }
    closeButton.setWantsKeyboardFocus (false);
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);
    closeButton.setBounds (836, 14, 80, 28);
    placeRows (3.0f, 18.0f);
}

// With gap 3 and least 18, a 15 px text steps by 18 and a 30 px one by 33; with 1 and 16 they step
// by 16 and 31.
void KeysBox::placeRows (float gap, float least)
{
    float y = 48.0f;
    for (auto& row : rows)
    {
        row.top = y;
        y += std::max (std::ceil (row.description.getHeight()) + gap, least);
    }
    setSize (940, static_cast<int> (std::ceil (y + 10.0f)));
}

// Starts from the wide spacing each time, so a card once tightened opens up again when the window
// grows.
void KeysBox::fitHeight (int most)
{
    placeRows (3.0f, 18.0f);
    // One line of 11.5 px text is at most 15 px high: 16 px apart still leaves a pixel between rows.
    if (getHeight() > most)
        placeRows (1.0f, 16.0f);
}

std::vector<float> KeysBox::rowTops() const
{
    std::vector<float> tops;
    for (const auto& row : rows)
        tops.push_back (row.top);
    return tops;
}

juce::StringArray KeysBox::descriptions() const
{
    juce::StringArray texts;
    for (const auto& row : rows)
        texts.add (row.text);
    return texts;
}

void KeysBox::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getLocalBounds());
    g.setFont (Look::uiFont (15.0f, 2));
    g.setColour (palette::text);
    g.drawText ("Keyboard shortcuts", juce::Rectangle<int> (24, 14, 300, 28), juce::Justification::centredLeft, true);
    g.setFont (Look::uiFont (11.5f, 1));
    for (const auto& row : rows)
    {
        g.setColour (palette::text);
        g.drawText (row.keys, juce::Rectangle<float> (24.0f, row.top, 144.0f, 16.0f), juce::Justification::topLeft,
                    true);
        row.description.draw (g, { 180.0f, row.top, static_cast<float> (getWidth() - 204),
                                   row.description.getHeight() });
    }
}

} // namespace vm_app
