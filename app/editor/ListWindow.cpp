/*
 * Moves one marker list panel between the editor and a window of its own. The buttons change the
 * processor's shown and floating flags first and then have syncListWindow bring the components
 * into line with them. The editor owns the panel throughout; the window merely displays it and
 * hands its key presses back to the editor.
 */
#include "app/editor/ListWindow.h"

#include "app/list/MarkerListPanel.h"
#include "app/look/Palette.h"

namespace vm_app
{

EditorComponent::ListWindow::ListWindow (EditorComponent& owner, juce::Component& panel)
    : juce::DocumentWindow ("Markers - Velmora", palette::window, juce::DocumentWindow::closeButton, true),
      editor (owner)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&panel, false);
    setResizable (true, false);
    setResizeLimits (620, 220, 3840, 2160);
    centreAroundComponent (&owner, 1040, 440);
}

EditorComponent::ListWindow::~ListWindow()
{
    // The panel is let go before the base class is torn down, as it outlives this window.
    clearContentComponent();
}

void EditorComponent::ListWindow::closeButtonPressed()
{
    // The flag has to change first, since syncListWindow reads it to decide that this window goes.
    editor.processor.setListFloating (false);
    editor.syncListWindow();
}

bool EditorComponent::ListWindow::keyPressed (const juce::KeyPress& key)
{
    return editor.keyPressed (key);
}

void EditorComponent::makeMarkerList()
{
    markerList = std::make_unique<MarkerListPanel> (processor);
    markerList->onFloat = [this] {
        processor.setListFloating (! processor.markerListFloating());
        syncListWindow();
    };
    markerList->onClose = [this] { setListShown (false); };
    markerList->onDone = [this] { focusBackIfShowing(); };
    markerList->onExport = [this] { showExport (true); };
    markerList->onActivity = [this] {
        processor.setListFocus (processor.markerListShown());
        // The keys reach the list through the editor, or through the list's window that hands them on.
        if (listWindow != nullptr)
            listWindow->grabKeyboardFocus();
        else if (isShowing())
            grabKeyboardFocus();
    };
    addChildComponent (*markerList);
}

juce::DocumentWindow* EditorComponent::floatingListWindow() const noexcept
{
    return listWindow.get();
}

void EditorComponent::syncListWindow()
{
    const bool shown = processor.markerListShown();
    // While the editor is not showing, a floating list has no window and is not docked either.
    const bool floating = shown && processor.markerListFloating() && isShowing();
    const bool docked = shown && ! processor.markerListFloating();
    // The window's existence is compared too, so a repeated call with nothing changed ends here
    // without a new layout.
    if (docked == listDocked && floating == listFloats && (listWindow != nullptr) == floating)
        return;
    listDocked = docked;
    listFloats = floating;
    if (! floating)
    {
        if (listWindow != nullptr)
        {
            listWindow->clearContentComponent();
            listWindow->setVisible (false);
            // The call may come from this window's own close button, so the window is hidden now
            // and destroyed from a later message, once its handler has returned. The safe pointer
            // covers an editor deleted in between.
            retiredListWindow = std::move (listWindow);
            juce::MessageManager::callAsync ([owner = juce::Component::SafePointer<EditorComponent> (this)] {
                if (owner != nullptr)
                    owner->retiredListWindow.reset();
            });
        }
        // As a child of the editor the panel inherits its look again; in the separate window it
        // has to be given that look explicitly.
        markerList->setLookAndFeel (nullptr);
        addChildComponent (*markerList);
        markerList->setVisible (docked);
    }
    else if (listWindow == nullptr)
    {
        removeChildComponent (markerList.get());
        listWindow = std::make_unique<ListWindow> (*this, *markerList);
        markerList->setLookAndFeel (&look);
        listWindow->setVisible (true);
        markerList->setVisible (true);
    }
    markerListButton.setToggleState (shown, juce::dontSendNotification);
    markerList->refresh();
    resized();
    repaint();
}

} // namespace vm_app
