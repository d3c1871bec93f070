#include "app/look/PopupMenus.h"
#include "app/look/Wakeups.h"

namespace vm_app
{

void showMenu (juce::PopupMenu menu, juce::Component& owner, const juce::PopupMenu::Options& options,
               std::function<void (int)> chosen)
{
    // Sub-menus take the look of the window they open from.
    menu.setLookAndFeel (&owner.getLookAndFeel());
    // A menu is a window of its own, so the window it opened from hears nothing of the choice.
    menu.showMenuAsync (options, [chosen = std::move (chosen)] (int result) {
        if (chosen)
            chosen (result);
        wakeWindows();
    });
}

} // namespace vm_app
