// The side panels and the export box in the editor: the automatic-markers and find-similar
// panels take the side content in place of the song's facts, and the export box lies over the
// editor as an overlay. They keep nothing of their own, so showing them follows the processor.

#include "app/editor/EditorComponent.h"

#include "app/export/ExportBox.h"
#include "app/panels/AutoMarkersPanel.h"
#include "app/panels/SimilarPanel.h"

namespace vm_app
{

void EditorComponent::makeSidePanels()
{
    autoPanel = std::make_unique<AutoMarkersPanel> (processor);
    similarView = std::make_unique<SimilarPanel> (processor);
    exportOverlay = std::make_unique<ExportBox> (processor);
    autoPanel->setName ("automatic markers panel");
    similarView->setName ("find similar panel");
    exportOverlay->setName ("export box");

    autoPanel->onDone = [this] { focusBackIfShowing(); };
    similarView->onDone = [this] { focusBackIfShowing(); };
    exportOverlay->returnFocus = [this] { focusBackIfShowing(); };
    exportOverlay->onClose = [this] { showExport (false); };
    exportOverlay->onChooseFolder = [this] { chooseExportFolder(); };
    refreshExportBox = [this] { exportOverlay->refresh(); };

    // Under the feedback and prompt boxes, so that a question about the export lies over it.
    const int below = getIndexOfChildComponent (feedbackBox.get());
    addChildComponent (*autoPanel, below);
    addChildComponent (*similarView, below + 1);
    addChildComponent (*exportOverlay, below + 2);
}

void EditorComponent::placeSidePanels()
{
    if (autoPanel == nullptr)
        return;
    const bool folded = processor.uiLayout().sideCollapsed;
    const bool autoOpen = ! folded && processor.autoMarkersShown();
    const bool similarOpen = ! folded && ! autoOpen && processor.similarShown();
    autoPanel->setVisible (autoOpen);
    similarView->setVisible (similarOpen);
    if (autoOpen)
        autoPanel->setBounds (laidOut.sideContent);
    if (similarOpen)
        similarView->setBounds (laidOut.sideContent);
    // The box sizes itself to its texts and centres itself in the editor.
    if (exportOverlay->isVisible())
        exportOverlay->layout();
}

void EditorComponent::syncExportBox()
{
    const bool shown = processor.exportShown();
    if (exportOverlay->isVisible() == shown)
        return;
    exportOverlay->setVisible (shown);
    if (shown)
    {
        exportOverlay->refresh();
        // Laid out again even when its texts are as before: the editor may have been resized.
        exportOverlay->layout();
        exportOverlay->toFront (false);
    }
    updateDimmer();
    if (! shown)
        focusBackIfShowing();
}

void EditorComponent::refreshSidePanels()
{
    if (autoPanel->isVisible())
        autoPanel->refresh();
    // Also while folded away, so that its list and texts are current when it shows again.
    if (processor.similarShown() && ! processor.autoMarkersShown())
        similarView->refresh();
    // A box that shows from now on is refreshed by the sync itself.
    if (exportOverlay->isVisible())
        exportOverlay->refresh();
    syncExportBox();
}

} // namespace vm_app
