// What the standalone program's script runner asks of the editor beyond its keys and buttons.

#include "app/editor/EditorComponent.h"

#include "app/editor/SettingsBox.h"

namespace vm_app
{

bool EditorComponent::applySetting (const juce::String& key, const juce::String& text)
{
    return settings->applySetting (key, text);
}

} // namespace vm_app
