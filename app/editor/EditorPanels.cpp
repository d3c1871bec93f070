// Opening and closing what lies over the editor or beside it, as far as the processor keeps
// it: the feedback and export boxes, the marker list, show mode and its full screen.

#include "app/editor/EditorComponent.h"

#include "app/list/MarkerListPanel.h"

namespace vm_app
{

void EditorComponent::showFeedback (bool shown)
{
    if (feedbackBox->isVisible() == shown)
        return;
    if (shown)
    {
        // One box over the editor at a time; what was typed stays in the box.
        setAboutShown (false);
        showKeys (false);
        setSettingsShown (false);
        showExport (false);
        feedbackBox->refresh();
    }
    feedbackBox->setVisible (shown);
    placeOverlays();
    if (shown)
        feedbackBox->toFront (false);
    else
        focusBackIfShowing();
}

void EditorComponent::showExport (bool shown)
{
    if (processor.exportShown() == shown)
        return;
    processor.showExport (shown);
    syncExportBox();
    placeOverlays();
    if (! shown)
        focusBackIfShowing();
}

void EditorComponent::setListShown (bool shown)
{
    processor.setListShown (shown);
    if (! shown)
    {
        processor.setListFocus (false);
        markerList->cancelEdit();
    }
    syncListWindow();
}

void EditorComponent::setShowMode (bool on)
{
    // Leaving show mode leaves the window's full screen first, so the frame comes back.
    if (! on && fullScreenAvailable() && windowIsFullScreen())
        windowControls.setFullScreen (false);
    processor.setShowMode (on);
}

void EditorComponent::toggleFullScreen()
{
    if (! processor.showMode() || ! fullScreenAvailable())
        return;
    windowControls.setFullScreen (! windowIsFullScreen());
    resized();
    repaint();
    refresh();
}

bool EditorComponent::windowIsFullScreen() const
{
    return windowControlsGiven && windowControls.isFullScreen && windowControls.isFullScreen();
}

bool EditorComponent::fullScreenAvailable() const
{
    return windowControlsGiven && windowControls.setFullScreen && windowControls.isFullScreen;
}

} // namespace vm_app
