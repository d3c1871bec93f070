// What every control of the editor does when used. The actions never change the map
// themselves: a change always goes through the processor, whose listener call brings refresh.

#include "app/editor/EditorComponent.h"

#include "app/editor/SettingsBox.h"
#include "app/editor/StatusPanel.h"
#include "app/look/ColourHelpers.h"
#include "app/look/Palette.h"
#include "app/look/PopupMenus.h"
#include "core/editor/timeline_ticks.h"

namespace vm_app
{

namespace
{

} // namespace

void EditorComponent::installActions()
{
    installTopBarActions();
    installToolActions();
    installMixerActions();
}

void EditorComponent::installTopBarActions()
{
    openButton.onClick = [this] {
        // Without a host track there is only one source to offer, so the file chooser opens
        // directly instead of a menu with a single useful item.
        if (! processor.inReaper())
        {
            chooseFile (false);
            return;
        }
        juce::PopupMenu menu;
        menu.addItem (1, "Open a song or a beat map...");
        menu.addItem (2, "Use this track's audio");
        // The menu answers after this handler has returned, and the editor may be gone by then;
        // the safe pointer turns null in that case. A dismissed menu answers 0, which matches
        // neither item.
        juce::Component::SafePointer<EditorComponent> editor (this);
        showMenu (std::move (menu), *this, juce::PopupMenu::Options().withTargetComponent (&openButton), [editor] (int item) {
            if (editor == nullptr)
                return;
            if (item == 1)
                editor->chooseFile (false);
            else if (item == 2)
                editor->useTrackAudio();
        });
    };
    // The standalone program saves through save, a plug-in through saveMapAs.
    saveButton.onClick = [this] {
        if (processor.isStandalone())
            save();
        else
            saveMapAs (false);
    };
    settingsButton.onClick = [this] { setSettingsShown (! settings->isVisible()); };
    findAudioButton.onClick = [this] { chooseFile (true); };
    // The load is handed over as an action instead of being run here, so whenSafeToLeave decides
    // when it happens.
    loadFileButton.onClick = [this] {
        whenSafeToLeave ([this] { processor.loadOtherVersion(); }, Leaving::openAnother);
    };
    previousBarButton.onClick = [this] { processor.stepBar (-1); };
    nextBarButton.onClick = [this] { processor.stepBar (1); };
    playButton.onClick = [this] { processor.setPlaying (! processor.isPlaying()); };
    // The card may not exist yet; a null pointer counts as hidden, so the first click shows it.
    shortcutsButton.onClick = [this] { showKeys (keys == nullptr || ! keys->isVisible()); };
    audioButton.onClick = [this] {
        // Calling an empty std::function throws, so an action that was never set is skipped.
        if (audioSettingsAction)
            audioSettingsAction();
    };
    aboutButton.onClick = [this] { setAboutShown (! about->isVisible()); };
    showModeButton.onClick = [this] {
        setShowMode (! processor.showMode());
        refresh();
    };
    // One button serves several kinds of notice. All of them are dismissed at once, without asking
    // which one is on show.
    okButton.onClick = [this] {
        processor.dismissOpenError();
        processor.dismissStatus();
        processor.dismissSaveProblem (false);
        processor.dismissSettingsProblem();
        processor.dismissResult();
    };
    keepProjectButton.onClick = [this] { processor.dismissOtherVersion(); };
    showDifferencesButton.onClick = [this] {
        differencesAsked = false;
        processor.compareVersions();
    };
    useTrackAudioButton.onClick = [this] { useTrackAudio(); };
    showSidePanelButton.onClick = [this] { setSideFolded (false); };
    // Both tests are needed: the controls as a whole may not have been given, and a given set may
    // still leave this function empty. The two buttons below follow the same rule.
    minimiseButton.onClick = [this] {
        if (windowControlsGiven && windowControls.minimise)
            windowControls.minimise();
    };
    maximiseButton.onClick = [this] {
        if (windowControlsGiven && windowControls.maximiseOrRestore)
            windowControls.maximiseOrRestore();
    };
    closeButton.onClick = [this] {
        if (windowControlsGiven && windowControls.close)
            windowControls.close();
    };
    statusPanel->cancelButton().onClick = [this] { processor.cancelOpen(); };
}

void EditorComponent::installToolActions()
{
    // The handlers keep this reference after the method returns. It names the processor's own
    // model, not a local, so it must stay the same object for as long as the buttons can be
    // clicked.
    auto& model = processor.editorModel();
    addMarkerButton.onClick = [this] { processor.addMarkerAtPlayhead (altHeldNow()); };
    // The flag is changed in the model directly, so the listeners have to be told by hand.
    markerToolButton.onClick = [this, &model] {
        model.set_click_adds_markers (! model.clickAddsMarkers);
        processor.tellListeners();
    };
    // Each click moves on to the next snap mode, starting from the one in the model at that
    // moment.
    snapButton.onClick = [this, &model] {
        model.set_snap_mode (velmora::next_snap_mode (model.snapMode));
        processor.settingsChanged();
    };
    swatchButton->onClick = [this] { showColourMenu(); };
    loopButton.onClick = [this, &model] { processor.setLoop (! model.loop); };
    undoButton.onClick = [this] { processor.undo(); };
    redoButton.onClick = [this] { processor.redo(); };
    // This is a toggle, except while the side panel is folded: the list may then be switched on
    // yet out of sight, so the click shows it instead of turning it off.
    findSimilarButton.onClick = [this] {
        setSimilarShown (processor.uiLayout().sideCollapsed || ! processor.similarShown());
    };
    markerListButton.onClick = [this] {
        setListShown (! processor.markerListShown());
    };
    suggestCuesButton.onClick = [this] { suggestCues(); };
    hitDetectionButton.onClick = [this] {
        // Passing the hidden flag as the shown value flips the state: hidden true asks for shown
        // true. The button then takes its state from the layout as it now stands, without a
        // notification that could call back into the handlers.
        processor.setHitsShown (processor.uiLayout().hitsHidden);
        hitDetectionButton.setToggleState (! processor.uiLayout().hitsHidden, juce::dontSendNotification);
        relayout();
    };
    sidePanelButton.onClick = [this] {
        // The layout is copied, changed and handed back as a whole, which keeps its other fields.
        // closeAutoMarkersIfFolded reads the layout from the processor, so it has to come after
        // setLayout.
        auto changed = processor.uiLayout();
        changed.sideCollapsed = ! changed.sideCollapsed;
        processor.setLayout (changed, true);
        closeAutoMarkersIfFolded();
        relayout();
    };
    // The song page has no flag of its own: it is chosen by switching the other two pages off.
    songTab.onClick = [this] {
        processor.showAutoMarkers (false);
        processor.showSimilar (false);
        relayout();
        focusBackIfShowing();
        refresh();
    };
    automaticTab.onClick = [this] { setAutoMarkersShown (true); };
    similarTab.onClick = [this] { setSimilarShown (true); };
}

void EditorComponent::installMixerActions()
{
    clickBeatsToggle.onClick = [this] { processor.setClickBeats (clickBeatsToggle.getToggleState()); };
    clickHitsToggle.onClick = [this] { processor.setClickHits (clickHitsToggle.getToggleState()); };
    clickMarkersToggle.onClick = [this] { processor.setClickMarkers (clickMarkersToggle.getToggleState()); };
    beatLevelSlider.onValueChange = [this] {
        processor.setClickBeatLevel (static_cast<float> (beatLevelSlider.getValue()));
    };
    hitLevelSlider.onValueChange = [this] { processor.setClickHitLevel (static_cast<float> (hitLevelSlider.getValue())); };
    // A drag brings many value changes, each passed on with false; settingChosen follows once,
    // when the drag ends. The song level below works the same way, while the beat and hit levels
    // have no step at the end.
    markerLevelSlider.onValueChange = [this] {
        processor.setClickMarkerLevel (static_cast<float> (markerLevelSlider.getValue()), false);
    };
    markerLevelSlider.onDragEnd = [this] { processor.settingChosen ("clickMarkerLevel"); };
    songLevelSlider.onValueChange = [this] {
        processor.setSongVolume (static_cast<float> (songLevelSlider.getValue()), false);
    };
    songLevelSlider.onDragEnd = [this] { processor.settingChosen ("songVolume"); };
    speedField.onSpeed = [this] (int percent) { processor.setSpeed (percent); };
    speedField.onDone = [this] { focusBackIfShowing(); };
    // Space goes on to the editor, which plays or pauses; the field gives the keyboard back.
    speedField.onSpace = [this] { focusBackIfShowing(); };
}

//==================================================================================================
void EditorComponent::useTrackAudio()
{
    whenSafeToLeave ([this] { processor.takeTrackAudio(); }, Leaving::openAnother);
}

void EditorComponent::relayout()
{
    // resized is called directly because JUCE calls it only when the size changes, and here the
    // contents change while the bounds stay the same.
    resized();
    repaint();
}

bool EditorComponent::altHeldNow() const
{
    // Either source is enough: the keyboard's state at this moment or the flag kept in the model.
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown() || processor.editorModel().altHeld;
}

void EditorComponent::runEdit (const std::optional<velmora::Command>& command)
{
    // An empty command means there is nothing to change, which lets callers pass on the result of
    // a command builder unchecked.
    if (command.has_value())
        processor.run (*command, velmora::AddedAt::editor, false);
}

void EditorComponent::closeAutoMarkersIfFolded()
{
    // The side panel can be folded with the automatic markers page still on; this turns the page
    // off then and does nothing in any other state.
    if (processor.uiLayout().sideCollapsed && processor.autoMarkersShown())
        processor.showAutoMarkers (false);
}

void EditorComponent::setAutoMarkersShown (bool shown)
{
    // The two pages exclude each other, so the other one is switched off before this one comes on.
    // Hiding a page touches neither the other page nor the fold.
    if (shown && processor.similarShown())
        processor.showSimilar (false);
    processor.showAutoMarkers (shown);
    if (shown)
        setSideFolded (false);
    relayout();
    refresh();
}

void EditorComponent::setSimilarShown (bool shown)
{
    // The mirror image of setAutoMarkersShown: the automatic markers go off first, and only
    // showing unfolds the side panel.
    if (shown && processor.autoMarkersShown())
        processor.showAutoMarkers (false);
    processor.showSimilar (shown);
    if (shown)
        setSideFolded (false);
    relayout();
    refresh();
}

void EditorComponent::suggestCues()
{
    // The similar page would compete with the suggestions for the side panel, so it goes first;
    // unfolding comes before relayout so that the new layout includes the panel.
    if (processor.similarShown())
        processor.showSimilar (false);
    processor.suggestMarkers();
    setSideFolded (false);
    relayout();
}

void EditorComponent::findSimilarFromKeys()
{
    if (processor.autoMarkersShown())
        processor.showAutoMarkers (false);
    processor.showSimilar (true);
    setSideFolded (false);
    relayout();
    // The search needs a time selection. Without one the page still opens, but no search is
    // started here.
    if (processor.editorModel().timeSelection.has_value())
        processor.findSimilar();
}

//==================================================================================================
void EditorComponent::showColourMenu()
{
    juce::PopupMenu menu;
    // A colour carried by an item is drawn as its swatch.
    for (int i = 0; i < 8; ++i)
    {
        // Item ids are one above the swatch index, because a JUCE menu answers 0 when it is
        // dismissed. The ids 100 and 101 further down lie clear of the swatches' 1 to 8.
        const auto& swatch = markerSwatches[static_cast<std::size_t> (i)];
        menu.addColouredItem (i + 1, swatch.name, colourFromHex (swatch.hex, palette::text));
    }
    menu.addSeparator();
    menu.addColouredItem (100, "No colour", palette::noColour);
    menu.addItem (101, "Another colour...");
    juce::Component::SafePointer<EditorComponent> editor (this);
    showMenu (std::move (menu), *this, juce::PopupMenu::Options().withTargetComponent (swatchButton.get()), [editor] (int item) {
        if (editor != nullptr)
            editor->colourMenuChosen (item);
    });
}

void EditorComponent::colourMenuChosen (int item)
{
    auto& model = processor.editorModel();
    // The id goes back to an index by subtracting one: item 3 takes markerSwatches[2]. A 0 from a
    // dismissed menu passes through every branch without effect.
    if (item >= 1 && item <= 8)
        recolourSelection (std::string (markerSwatches[static_cast<std::size_t> (item - 1)].hex));
    else if (item == 100)
        runEdit (model.recolour_command (std::nullopt));
    else if (item == 101)
    {
        juce::Component::SafePointer<EditorComponent> editor (this);
        // Assigning the new box destroys any earlier one still open. The editor owns the box,
        // while the callback holds only a safe pointer to the editor.
        colourBox = std::make_unique<ColourBox> (palette::accent, [editor] (std::optional<juce::Colour> chosen) {
            if (editor == nullptr)
                return;
            // Without alpha the display string has six digits, so the colour ff1a2b3c becomes
            // "#1A2B3C". When nothing was chosen no edit runs, but the box is still removed below.
            if (chosen.has_value())
                editor->runEdit (editor->processor.editorModel().recolour_command (
                    "#" + chosen->toDisplayString (false).toUpperCase().toStdString()));
            // The box is the caller: it goes once its own call has returned.
            juce::MessageManager::callAsync ([editor] {
                // The editor is tested again, since it may be deleted between the box's call and
                // this later message.
                if (editor != nullptr)
                    editor->colourBox = nullptr;
            });
        });
        addAndMakeVisible (*colourBox);
        colourBox->setCentrePosition (getLocalBounds().getCentre());
        // The false brings the box to the front without giving it the keyboard focus.
        colourBox->toFront (false);
    }
}

} // namespace vm_app
