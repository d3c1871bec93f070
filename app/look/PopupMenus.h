#pragma once

// Showing a popup menu in the look of the component it belongs to.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vm_app
{

/** Shows menu asynchronously with options, drawn by owner's look-and-feel, and hands the chosen
    item id (0 when dismissed) to chosen. A menu's window has no parent to take a look from, so
    a menu shown any other way draws in JUCE's default look. */
void showMenu (juce::PopupMenu menu, juce::Component& owner, const juce::PopupMenu::Options& options,
               std::function<void (int)> chosen);

} // namespace vm_app
