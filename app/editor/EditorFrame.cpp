// The editor's frame: the regions of the whole window, the three dividers and what their drags
// change, the side panel's contents, the caption hit test and the overlay boxes of this room.

#include "app/editor/EditorComponent.h"

#include "app/boxes/ShortcutRows.h"
#include "app/editor/FactsPanel.h"
#include "app/editor/PaneSizes.h"
#include "app/editor/PromptBox.h"
#include "app/editor/SettingsBox.h"
#include "app/editor/ReadoutBox.h"
#include "app/editor/StatusPanel.h"
#include "app/list/MarkerListPanel.h"
#include "app/look/LaneHeights.h"
#include "app/timeline/TimelineView.h"
#include "core/song/loaded_song.h"

namespace vm_app
{

//==================================================================================================
void EditorComponent::addFramePart (int part)
{
    // The parts go in at three places of the editor's child order, so that the timeline's
    // backdrop lies under everything and the boxes over the buttons.
    if (part == 0)
    {
        // Part 0 must come first: it creates the panels, boxes and swatch button that the later
        // parts add to the editor, and those parts use the pointers without a test.
        facts = std::make_unique<FactsPanel> (false);
        notes = std::make_unique<FactsPanel> (true);
        // Clicks pass through the notes to whatever lies behind, which also keeps them from
        // blocking the caption in hitTestCaption.
        notes->setInterceptsMouseClicks (false, false);
        statusPanel = std::make_unique<StatusPanel> ([this] { processor.cancelOpen(); });
        // The view refers to the panel that facts owns, so the panel is created first.
        factsView = std::make_unique<FactsView> (*facts);
        factsView->onScrolled = [this] { repaint (laidOut.factsBand); };
        about = std::make_unique<AboutBox> ([this] { setAboutShown (false); }, nullptr, [this] { showFeedback (true); });
        swatchButton = std::make_unique<SwatchButton>();
        emptyState = std::make_unique<Painter> ([this] (juce::Graphics& g) {
            paintTimelineCards (g, emptyState->getLocalBounds());
        });
        emptyState->setName ("timeline backdrop");
        // The backdrop's cards and empty-song text lie over the timeline, which paints under them.
        timelineView = std::make_unique<TimelineView> (processor);
        addAndMakeVisible (*timelineView);
        addTimelineViews();
        addAndMakeVisible (*emptyState);
        // Children added later lie over earlier ones, so the dividers follow the timeline and its
        // backdrop to be reachable by the mouse. They are added hidden, and placeDividers shows
        // the ones whose region exists.
        for (auto* divider : { &lanesDivider, &sidePanelDivider, &listDivider })
            addChildComponent (divider);
        sidePanelDivider.setVisible (true);
        setupDividers();
    }
    else if (part == 1)
    {
        addAndMakeVisible (*factsView);
        addAndMakeVisible (*notes);
        addChildComponent (*statusPanel);
    }
    else if (part == 2)
    {
        addChildComponent (*about);
        makeKeysBox();
        settings = std::make_unique<SettingsBox> (*this);
        addChildComponent (*settings);
    }
    else
    {
        // Any part number other than 0, 1 or 2 ends here.
        swatchButton->setEnabled (false);
        swatchButton->setTooltip ("The colour of the selected markers, or of the selected section");
        addAndMakeVisible (*swatchButton);
    }
}

void EditorComponent::setupDividers()
{
    sidePanelDivider.setTooltip ("Drag: the side panel wider or narrower (past its narrowest it folds away; Ctrl+B "
                                 "folds and unfolds it). Double click: its first width");
    lanesDivider.setTooltip ("Drag: more room for the lanes or for the waveform. Double click: the first height");
    listDivider.setTooltip ("Drag: more rows of the marker list or fewer. Double click: the first height");

    for (auto* divider : { &lanesDivider, &sidePanelDivider, &listDivider })
    {
        // Each drag starts with a snapshot in drag, and the onDrag handlers work out every size
        // from that snapshot and the distance. Sizes therefore don't build up errors from one
        // mouse move to the next.
        divider->onDragStart = [this, divider] { startDividerDrag (*divider); };
        divider->onDragEnd = [this] { endDividerDrag(); };
    }

    sidePanelDivider.onDrag = [this] (int distance) {
        // The width available runs from the left edge of the main area to the right edge of the
        // side panel, which stays put while the divider moves.
        const auto r = sideWidthFromDrag (drag.sideWidth, drag.start.sideCollapsed, distance,
                                          laidOut.side.getRight() - laidOut.mainArea.getX(), 8);
        auto proposed = drag.start;
        // The stored width changes only when the drag gives a positive one. A fold that gives none
        // keeps the earlier width for the next unfolding.
        proposed.sideCollapsed = r.folded;
        if (r.width > 0)
            proposed.sideWidth = r.width;
        // A folded panel still shows a strip 24 wide. With the divider at x 900 and a panel of
        // 300, a new width of 340 puts the divider at 900 + 300 - 340 = 860, and folding puts it
        // at 900 + 300 - 24 = 1176.
        const int startShown = drag.start.sideCollapsed ? 24 : drag.sideWidth;
        const int nowShown = r.folded ? 24 : r.width;
        dragDividerTo (proposed, sidePanelDivider, drag.position.x + startShown - nowShown);
    };
    lanesDivider.onDrag = [this] (int distance) {
        const auto& lanes = timelineNumbers;
        // Without lane rows there is no height per row to work out.
        if (lanes.laneRows <= 0)
            return;
        auto proposed = drag.start;
        // The divider is at the top of the lanes, so dragging up, a negative distance, must make
        // them taller; hence the minus sign. The result is the height of one row, not of the
        // block.
        proposed.laneHeight = laneHeightFromDrag (drag.laneTotal, -distance, lanes.laneRows, compact,
                                                  lanes.laneAvailable, lanes.laneReserved);
        // Four rows going from 240 in total to 70 each take 280, so the divider moves up by 40. It
        // follows the height actually granted, not the raw mouse distance.
        dragDividerTo (proposed, lanesDivider, drag.position.y + drag.laneTotal - proposed.laneHeight * lanes.laneRows);
    };
    listDivider.onDrag = [this] (int distance) {
        auto proposed = drag.start;
        // As with the lanes, the list grows upwards from a fixed bottom edge. It is kept between
        // the layout's minimum and the room up to the top of the main area.
        proposed.listHeight = listHeightFromDrag (drag.listHeight, -distance, laidOut.listMinimum,
                                                  laidOut.list.getBottom() - laidOut.mainArea.getY(), 8);
        dragDividerTo (proposed, listDivider, drag.position.y + drag.listHeight - proposed.listHeight);
    };

    sidePanelDivider.onDoubleClick = [this] {
        auto first = processor.uiLayout();
        // Zero in the layout stands for no chosen size and brings back the first width. The lane
        // and list heights use zero in the same way, and each double click leaves the other sizes
        // alone.
        first.sideWidth = 0;
        first.sideCollapsed = false;
        storeLayout (first, true, true);
        resized();
    };
    lanesDivider.onDoubleClick = [this] {
        auto first = processor.uiLayout();
        first.laneHeight = 0;
        storeLayout (first, true, true);
        resized();
    };
    listDivider.onDoubleClick = [this] {
        auto first = processor.uiLayout();
        first.listHeight = 0;
        storeLayout (first, true, true);
        resized();
    };
}

void EditorComponent::startDividerDrag (const Divider& divider)
{
    // Sizes are taken from the screen and not from the stored layout, where a size may be zero
    // because none was chosen. The layout itself is kept too, so that a drag changes only its own
    // fields.
    drag.start = processor.uiLayout();
    drag.sideWidth = laidOut.side.getWidth();
    drag.laneTotal = timelineNumbers.laneTotal;
    drag.listHeight = laidOut.list.getHeight();
    drag.position = divider.getPosition();
    // Until the mouse moves, pending equals the start and unsaved is false, so a mere press on a
    // divider stores nothing.
    drag.pending = drag.start;
    drag.unsaved = false;
}

void EditorComponent::dragDividerTo (const UiLayout& proposed, Divider& divider, int position)
{
    // Kept in both modes, because endDividerDrag saves whatever was proposed last.
    drag.pending = proposed;
    drag.unsaved = true;
    if (isLiveLayout())
    {
        // Many mouse moves give the same clamped or rounded size, and a new layout of the whole
        // window is spared for those.
        if (processor.uiLayout() == proposed)
            return;
        storeLayout (proposed, false);
        resized();
        return;
    }
    // Without live layout only the divider follows the mouse. The regions keep their sizes until
    // endDividerDrag stores the pending layout.
    if (divider.isVertical())
        divider.setTopLeftPosition (position, divider.getY());
    else
        divider.setTopLeftPosition (divider.getX(), position);
}

void EditorComponent::endDividerDrag()
{
    if (drag.unsaved)
    {
        // A live drag has set the layout already, without saving: it is saved now even though
        // the processor holds it, or the user's sizes would be lost at the next start.
        drag.unsaved = false;
        storeLayout (drag.pending, true, true);
    }
    // This lays out the regions from the stored sizes and brings a divider that was moved on its
    // own back to its region.
    resized();
    repaint();
}

void EditorComponent::storeLayout (const UiLayout& changed, bool save, bool evenIfSame)
{
    processor.setLayout (changed, save, evenIfSame);
}

void EditorComponent::setSideFolded (bool folded)
{
    auto changed = processor.uiLayout();
    if (changed.sideCollapsed == folded)
        return;
    // Only the flag changes; the width stays in the layout, so unfolding gives the panel its
    // former size.
    changed.sideCollapsed = folded;
    storeLayout (changed, true);
    resized();
    repaint();
}

void EditorComponent::resetLayout()
{
    storeLayout (UiLayout {}, true);
    resized();
    repaint();
}

void EditorComponent::setTimelineNumbers (const TimelineNumbers& numbers)
{
    // Equal numbers must end here: resized sets the timeline's bounds, and if the timeline
    // answered with the same numbers, the two would call each other without end. A field added to
    // TimelineNumbers has to join this comparison, or a change in it alone is ignored.
    const auto& t = timelineNumbers;
    if (numbers.idealHeight == t.idealHeight && numbers.lanesBlock == t.lanesBlock && numbers.headerBand == t.headerBand
        && numbers.laneRows == t.laneRows && numbers.laneTotal == t.laneTotal
        && numbers.laneAvailable == t.laneAvailable && numbers.laneReserved == t.laneReserved)
        return;
    // Stored before resized, because regionInputs reads the numbers from this member.
    timelineNumbers = numbers;
    resized();
}

//==================================================================================================
RegionInputs EditorComponent::regionInputs() const
{
    RegionInputs in;
    in.width = getWidth();
    in.height = getHeight();
    in.layout = processor.uiLayout();
    // The strip's presence is read from its button, so the button's visibility must be set before
    // resized is called.
    in.versionStrip = keepProjectButton.isVisible();
    // A floating marker list takes no room in this window.
    in.listDocked = processor.markerListShown() && ! processor.markerListFloating();
    in.sidePanelOpen = processor.autoMarkersShown() || processor.similarShown();
    in.timeline = timelineNumbers;
    in.markerRows = static_cast<int> (processor.markerListModel().rows.size());
    in.markerListHeight = markerListHeight;
    // Passed as a function because the height of the notes depends on a width that only the layout
    // works out.
    in.notesHeight = [this] (int w) { return notes->heightFor (w); };
    in.notice = noticeText().isNotEmpty();
    return in;
}

void EditorComponent::resized()
{
    // Everything below reads laidOut, so the regions are worked out first. The compact flag is a
    // result of the layout too, and is kept for the lane drag and the caption hit test.
    laidOut = layoutEditorRegions (regionInputs());
    compact = laidOut.compact;
    layoutTopBar (laidOut.captionBar);
    layoutToolRow (laidOut.toolBar);

    keepProjectButton.setBounds (laidOut.keepProject);
    loadFileButton.setBounds (laidOut.loadFile);
    showDifferencesButton.setBounds (laidOut.showDifferences);
    okButton.setBounds (laidOut.noticeOk);
    // The mode is set before the bounds, so the timeline already knows it when its new size
    // arrives.
    timelineView->setCompact (compact);
    timelineView->setBounds (laidOut.timeline);
    placeTimelineViews();
    emptyState->setBounds (laidOut.mainArea);
    useTrackAudioButton.setBounds (laidOut.useTrackAudio);
    statusPanel->setBounds (laidOut.statusPanel);
    placeSideContents();
    placeSidePanels();
    placeDividers();
    placeOverlays();
}

void EditorComponent::placeSideContents()
{
    // Folding swaps the three tabs for the one button that opens the panel again.
    const bool folded = processor.uiLayout().sideCollapsed;
    showSidePanelButton.setVisible (folded);
    showSidePanelButton.setBounds (laidOut.showSidePanel);
    for (auto* tab : { &songTab, &automaticTab, &similarTab })
        tab->setVisible (! folded);
    songTab.setBounds (laidOut.songTab);
    automaticTab.setBounds (laidOut.automaticTab);
    similarTab.setBounds (laidOut.similarTab);

    // An empty region means that the layout gave the facts no room, for instance when another tab
    // has the panel. Hidden panels then keep their old bounds.
    const bool songShown = ! folded && ! laidOut.factsView.isEmpty();
    factsView->setVisible (songShown);
    notes->setVisible (songShown && ! laidOut.notes.isEmpty());
    if (! songShown)
        return;
    // The rows are laid out to the width found by the layout before the scrolling view around them
    // is placed.
    facts->layoutRows (laidOut.factsWidth);
    factsView->setBounds (laidOut.factsView);
    notes->layoutRows (laidOut.notes.getWidth());
    notes->setBounds (laidOut.notes);
}

void EditorComponent::placeDividers()
{
    // While a drag without live layout is under way, the divider is ahead of the stored sizes, and
    // placing it here would pull it back from under the mouse.
    const bool dragging = lanesDivider.isDragging() || sidePanelDivider.isDragging() || listDivider.isDragging();
    if (dragging && ! isLiveLayout())
        return;
    const auto& side = laidOut.side;
    sidePanelDivider.setVisible (! side.isEmpty());
    // The strip of 8 lies just left of the panel, in the gap that the width calculation of the
    // drag is also given.
    sidePanelDivider.setBounds (side.getX() - 8, side.getY(), 8, side.getHeight());

    const auto& list = laidOut.list;
    listDivider.setVisible (! list.isEmpty());
    listDivider.setBounds (list.getX(), list.getY() - 8, list.getWidth(), 8);

    const auto& lanes = laidOut.lanesBlock;
    lanesDivider.setVisible (! lanes.isEmpty() && timelineNumbers.laneRows > 0);
    // This divider lies across the top edge of the lanes: with the block at y 400 it covers 396 to
    // 404. It is inset by 1 on both sides, and the max keeps a very narrow block from giving a
    // negative width.
    lanesDivider.setBounds (lanes.getX() + 1, lanes.getY() - 4, std::max (lanes.getWidth() - 2, 0), 8);
}

//==================================================================================================
void EditorComponent::updateMaximiseButton()
{
    // Without window controls, or without a way to ask them, the button shows the state that isn't
    // maximised.
    maximiseButton.setMaximised (windowControlsGiven && windowControls.isMaximised && windowControls.isMaximised());
}

int EditorComponent::hitTestCaption (juce::Point<float> point)
{
    // The result is 0 for a point that isn't free caption, 1 for the bare caption, and 2, 3 or 4
    // for the minimise, maximise and close buttons. The right and bottom edges are outside: at
    // height 48, y 47.9 counts and 48 doesn't.
    const float captionHeight = compact ? 44.0f : 48.0f;
    if (! windowControlsGiven || point.x < 0.0f || point.y < 0.0f || point.x >= static_cast<float> (getWidth())
        || point.y >= captionHeight)
        return 0;
    // The window buttons are tested before the loop over the children, which would answer 0 for a
    // button that takes clicks.
    const std::pair<juce::Component*, int> captionButtons[] = { { &minimiseButton, 2 }, { &maximiseButton, 3 },
                                                                 { &closeButton, 4 } };
    for (const auto& [button, code] : captionButtons)
        if (button->isVisible() && button->getBounds().toFloat().contains (point))
            return code;
    if (isShowMode())
        return showCaptionCode (point);
    for (auto* child : getChildren())
    {
        bool clicks = false;
        bool childClicks = false;
        child->getInterceptsMouseClicks (clicks, childClicks);
        // Only a child that takes clicks itself blocks the caption; one that merely lets its own
        // children have them doesn't. The readout box blocks it whatever its click setting is.
        const bool takesClicks = clicks || child == static_cast<juce::Component*> (readoutBox.get());
        if (child->isVisible() && takesClicks && child->getBounds().toFloat().contains (point))
            return 0;
    }
    return 1;
}

//==================================================================================================
void EditorComponent::setAboutShown (bool shown)
{
    if (shown)
    {
        // The rows are laid out before placeOverlays gives the box its place.
        about->layoutRows();
        about->setVisible (true);
        placeOverlays();
        about->toFront (false);
    }
    else
        about->setVisible (false);
    // The box can also be closed from inside, so the button is set to match here, without a
    // notification that would report the change as a new one.
    aboutButton.setToggleState (shown, juce::dontSendNotification);
}

void EditorComponent::makeKeysBox()
{
    const auto& model = processor.editorModel();
    // The order is normal, large, fine, and the values are those of the moment the box is made.
    const NudgeSizes nudge { model.nudgeSeconds, model.nudgeLargeSeconds, model.nudgeFineSeconds };
    keys = std::make_unique<KeysBox> (makeShortcutRows (nudge), [this] { showKeys (false); });
    addChildComponent (*keys);
}

void EditorComponent::showKeys (bool shown)
{
    if (shown)
    {
        // A new box each time, so the card names the nudge sizes of now; hiding only hides,
        // because the box's own Close button is what asks for it.
        keys = nullptr;
        // makeKeysBox adds the box hidden, so it is shown, placed and brought to the front
        // afterwards.
        makeKeysBox();
        keys->setVisible (true);
        placeOverlays();
        keys->toFront (false);
    }
    else if (keys != nullptr)
    {
        keys->setVisible (false);
        placeOverlays();
    }
    shortcutsButton.setToggleState (shown, juce::dontSendNotification);
}

void EditorComponent::setOpenProgress (const OpenProgress& progress)
{
    statusPanel->setProgress (progress);
}

bool EditorComponent::hasSong() const
{
    // The first member of the pair is null as long as no song is open.
    return processor.currentSong().first != nullptr;
}

} // namespace vm_app
