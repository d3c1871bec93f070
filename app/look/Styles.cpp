/*
 * Keeps drawing marks as named properties on components and reads them back as booleans, where a
 * missing mark counts as false and so does the text "left" or "right" of a chevron.
 */
#include "app/look/Styles.h"

namespace vm_app
{

void makePrimary (juce::Button& button)
{
    button.getProperties().set ("primary", true);
}

void makeSegment (juce::Button& button)
{
    button.getProperties().set ("segment", true);
}

void makeGhost (juce::Component& component)
{
    component.getProperties().set ("ghost", true);
}

void makeChevron (juce::Button& button, bool pointsLeft)
{
    button.getProperties().set ("chevron", pointsLeft ? "left" : "right");
}

bool hasStyle (const juce::Component& component, const juce::Identifier& name)
{
    return (bool) component.getProperties().getWithDefault (name, false);
}

} // namespace vm_app
