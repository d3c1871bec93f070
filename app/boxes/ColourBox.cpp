/*
 * Wraps JUCE's colour selector in a card with two buttons, each of which reports through the one
 * callback: the current colour, or nullopt for Cancel. Neither closes the box.
 */
#include "app/boxes/ColourBox.h"

#include "app/look/Cards.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"

namespace vm_app
{

ColourBox::ColourBox (juce::Colour first, std::function<void (std::optional<juce::Colour>)> result)
    : onResult (std::move (result))
{
    colours.setCurrentColour (first, juce::dontSendNotification);
    colours.setColour (juce::ColourSelector::backgroundColourId, palette::panel);
    colours.setColour (juce::ColourSelector::labelTextColourId, palette::text);
    makePrimary (useButton);
    for (auto* button : { &useButton, &cancelButton })
    {
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
    }
    useButton.onClick = [this] {
        // Forces full opacity, since the first colour handed in may be translucent.
        if (onResult)
            onResult (colours.getCurrentColour().withAlpha (1.0f));
    };
    cancelButton.onClick = [this] {
        if (onResult)
            onResult (std::nullopt);
    };
    addAndMakeVisible (colours);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (useButton);
    setSize (360, 420);
    // The selector ends at y 356, 18 px above the buttons; its right edge, 344, is also that of
    // Cancel.
    colours.setBounds (16, 16, 328, 340);
    cancelButton.setBounds (248, 374, 96, 30);
    useButton.setBounds (90, 374, 150, 30);
}

void ColourBox::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getLocalBounds());
}

} // namespace vm_app
