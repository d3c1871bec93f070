// What the standalone program's script runner asks of the editor beyond its keys and buttons.

#include "app/editor/EditorComponent.h"

#include "app/editor/SettingsBox.h"
#include "app/timeline/TimelineView.h"

namespace vm_app
{

void EditorComponent::startRename()
{
    const auto& model = processor.editorModel();
    if (! model.selectedIds.empty())
        timelineView->beginMarkerRename (model.selectedIds.front());
    else if (model.selectedSection.has_value())
        timelineView->beginSectionRename (*model.selectedSection);
}

bool EditorComponent::applySetting (const juce::String& key, const juce::String& text)
{
    return settings->applySetting (key, text);
}

} // namespace vm_app
