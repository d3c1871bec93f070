// The editor layout as the views and the text command interface change it.

#include "app/processor/Processor.h"

namespace vm_app
{

void Processor::setLayout (const UiLayout& changed, bool persist, bool evenIfSame)
{
    if ((! storeLayout (changed) && ! evenIfSame) || ! persist)
        return;
    if (standalone)
    {
        // Tells the listeners.
        if (evenIfSame)
            settingsChosen ({ "layoutSideWidth", "layoutSideFolded", "layoutLaneHeight", "layoutListHeight", "layoutHitsHidden" });
        else
            settingsChanged();
        return;
    }
    markStateChanged();
    tellListeners();
}

void Processor::setHitsShown (bool shown)
{
    auto changed = layout;
    changed.hitsHidden = ! shown;
    setLayout (changed, true);
}

} // namespace vm_app
