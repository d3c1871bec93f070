/*
 * Builds the tempo menu from the processor's current state and turns a chosen item id back into a
 * tempo command kind, so the filling and the running must agree on the same id range.
 */
#include "app/look/TempoMenu.h"

#include "app/processor/Processor.h"
#include "core/editing/tempo_menu.h"

namespace vm_app
{

namespace
{

constexpr int headingItem = 300;
constexpr int firstItem = 301; ///< then one id per tempo command kind 0, 1, 2

} // namespace

void fillTempoMenu (juce::PopupMenu& menu, const Processor& processor)
{
    const bool allowed = processor.canChangeTempo();
    const auto heading = velmora::tempo_scope_title (processor.tempoCommandInput());
    // The heading's id lies just below firstItem, so runTempoMenuItem() would refuse it even if it
    // were passed on.
    menu.addItem (headingItem, juce::String::fromUTF8 (heading.c_str()), false);

    for (int kind = 0; kind < 3; ++kind)
    {
        juce::PopupMenu::Item entry (juce::String::fromUTF8 (velmora::tempo_command_title (kind).c_str()));
        entry.itemID = firstItem + kind;
        entry.isEnabled = allowed;
        entry.shortcutKeyDescription = juce::String::fromUTF8 (velmora::tempo_command_shortcut (kind).c_str());
        menu.addItem (std::move (entry));
    }
}

std::unique_ptr<juce::PopupMenu> tempoMenu (const Processor& processor)
{
    auto menu = std::make_unique<juce::PopupMenu>();
    fillTempoMenu (*menu, processor);
    return menu;
}

bool runTempoMenuItem (Processor& processor, int itemId)
{
    // The upper bound matches the three kinds of the loop in fillTempoMenu(). Id 302, for example,
    // runs kind 1.
    if (itemId < firstItem || itemId > firstItem + 2)
        return false;
    processor.changeTempo (itemId - firstItem);
    return true;
}

} // namespace vm_app
