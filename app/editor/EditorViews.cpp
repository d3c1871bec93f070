// The timeline's companions in the editor: the track strip beside it, the hits header over its
// hit-detection band, the docked marker list under it and the show view over everything in show
// mode; where the layout puts them, what the refresh brings up to date and the keys that go to them.

#include "app/editor/EditorComponent.h"

#include "app/editor/PromptBox.h"
#include "app/editor/SettingsBox.h"
#include "app/list/MarkerListPanel.h"
#include "app/show/ShowView.h"
#include "app/timeline/HitsHeader.h"
#include "app/timeline/TimelineView.h"
#include "app/timeline/TrackStrip.h"

#include <algorithm>

namespace vm_app
{

void EditorComponent::addTimelineViews()
{
    strip = std::make_unique<TrackStrip> (processor, *timelineView);
    strip->setName ("track strip");
    strip->onLayoutChange = [this] {
        resized();
        repaint();
    };
    header = std::make_unique<HitsHeader> (processor);
    header->setName ("hits header");
    // The timeline lays out lane k in row k, as many as fit: the first rows of the lanes.
    header->rowCount = [this] { return static_cast<std::size_t> (timelineView->rowLayout().laneCount); };
    addAndMakeVisible (*strip);
    addChildComponent (*header);

    // A press in the timeline takes the keys back from the marker list.
    timelineView->onPress = [this] { processor.setListFocus (false); };

    show = std::make_unique<ShowView> (processor);
    show->setName ("show view");
    show->onBack = [this] {
        setShowMode (false);
        refresh();
    };
    show->onFullScreen = [this] { toggleFullScreen(); };
    addChildComponent (*show);
}

void EditorComponent::placeTimelineViews()
{
    strip->setBounds (laidOut.trackStrip);

    // The timeline lays its bands out for the size it was just given; the layout's numbers
    // follow them here, and the ideal height (which the docked list's height needs) in refresh.
    const auto rows = timelineView->rowLayout();
    const auto space = timelineView->laneSpace();
    timelineNumbers.lanesBlock = rows.gap;
    timelineNumbers.headerBand = rows.hitsHeader;
    timelineNumbers.laneRows = space.rows;
    timelineNumbers.laneTotal = space.used;
    timelineNumbers.laneAvailable = space.available;
    timelineNumbers.laneReserved = space.reserved;
    const auto origin = laidOut.timeline.getPosition();
    laidOut.lanesBlock = rows.gap.isEmpty() ? juce::Rectangle<int>() : rows.gap + origin;
    laidOut.hitsHeader = rows.hitsHeader.isEmpty() ? juce::Rectangle<int>() : rows.hitsHeader + origin;

    header->setCompact (compact);
    header->setVisible (! laidOut.hitsHeader.isEmpty());
    header->setBounds (laidOut.hitsHeader);
    strip->resized();
    strip->repaint();

    if (processor.markerListShown() && ! processor.markerListFloating())
        markerList->setBounds (laidOut.list);

    // The show view keeps its title band's right end free for the window's own buttons, which
    // stay over it unless the window is full screen.
    const bool fullScreen = windowIsFullScreen();
    show->setBounds (getLocalBounds());
    show->setTopInset (compact ? 44 : 48);
    show->setRightInset (! windowControlsGiven || fullScreen ? 0 : compact ? 124 : 142);
}

std::uint64_t EditorComponent::lanesWalkedByRefresh() const noexcept
{
    return lanesWalked + header->lanesWalked();
}

void EditorComponent::refreshTimelineViews (bool song)
{
    strip->refresh();
    header->refresh();
    syncListWindow();
    if (processor.markerListShown())
        markerList->refresh();
    updateShowView (song);
}

//==================================================================================================
bool EditorComponent::isShowMode() const
{
    return show != nullptr && show->isVisible();
}

void EditorComponent::updateShowView (bool available)
{
    if (! available && processor.showMode())
        processor.setShowMode (false);
    const bool shown = available && processor.showMode();
    if (! shown && fullScreenAvailable() && windowIsFullScreen())
        windowControls.setFullScreen (false);
    const bool stillFull = windowIsFullScreen();

    showModeButton.setEnabled (available);
    if (showModeButton.getToggleState() != shown)
        showModeButton.setToggleState (shown, juce::dontSendNotification);
    const bool captions = windowControlsGiven && ! (shown && stillFull);
    for (auto* caption : { &minimiseButton, &maximiseButton, &closeButton })
        if (caption->isVisible() != captions)
            caption->setVisible (captions);
    show->setFullScreenAvailable (fullScreenAvailable());
    show->setFullScreenTicked (stillFull);
    show->setTitle (titleText);

    if (shown == showShown)
    {
        if (shown)
            show->positionNow();
        return;
    }
    showShown = shown;
    show->setVisible (shown);
    if (shown)
    {
        show->setBounds (getLocalBounds());
        show->toFront (false);
        for (auto* over : { static_cast<juce::Component*> (&minimiseButton), static_cast<juce::Component*> (&maximiseButton),
                            static_cast<juce::Component*> (&closeButton), static_cast<juce::Component*> (dimmingLayer.get()) })
            over->toFront (false);
        for (auto* box : overlayBoxes())
            if (box != nullptr && box->isVisible())
                box->toFront (false);
        show->positionNow();
    }
    resized();
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}

int EditorComponent::showCaptionCode (juce::Point<float> point) const
{
    if (windowIsFullScreen())
        return 0;
    return show->isCaptionPoint (point.toInt()) ? 1 : 0;
}

//==================================================================================================
std::optional<bool> EditorComponent::listKey (const juce::KeyPress& key)
{
    if (! processor.markerListShown())
        return std::nullopt;
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        processor.setListFocus (true);
        return markerList->keyPressed (key);
    }
    const bool ctrlA = key.getModifiers().isCtrlDown() && (code == 'A' || code == 'a');
    const bool listOwns = code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey
                          || code == juce::KeyPress::F2Key || ctrlA;
    if (listOwns && processor.listHasFocus() && markerList->keyPressed (key))
        return true;
    return std::nullopt;
}

void EditorComponent::startRename()
{
    const auto& model = processor.editorModel();
    if (! model.selectedIds.empty())
        timelineView->beginMarkerRename (model.selectedIds.front());
    else if (model.selectedSection.has_value())
        timelineView->beginSectionRename (*model.selectedSection);
}

} // namespace vm_app
