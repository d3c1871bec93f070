#include "app/look/PopupMenus.h"

namespace vm_app
{

void showMenu (juce::PopupMenu menu, juce::Component& owner, const juce::PopupMenu::Options& options,
               std::function<void (int)> chosen)
{
    // Sub-menus take the look of the window they open from.
    menu.setLookAndFeel (&owner.getLookAndFeel());
    menu.showMenuAsync (options, std::move (chosen));
}

} // namespace vm_app
