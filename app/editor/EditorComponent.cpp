/*
 * Constructs the editor, gives its controls their first state and drives its updates. The
 * constructor makes the children, fills in texts and values for the standalone program, overrides
 * some of them for a plug-in, then connects actions, listens to the processor and takes its first
 * size. From then on a processor notice or an input wakes a 30 Hz timer, whose ticks follow
 * playback and refresh the display. The timer stops itself once nothing moves, and a one-shot
 * timer may then remove the tooltip window. A count of wakes lets that late removal notice that
 * the editor has become active again.
 */
#include "app/editor/EditorComponent.h"

#include "app/editor/EditorMemory.h"
#include "app/editor/EditorTexts.h"
#include "app/editor/FactsPanel.h"
#include "app/editor/ListWindow.h"
#include "app/editor/PromptBox.h"
#include "app/editor/SettingsBox.h"
#include "app/editor/ReadoutBox.h"
#include "app/editor/StatusPanel.h"
#include "app/export/ExportBox.h"
#include "app/list/MarkerListPanel.h"
#include "app/panels/AutoMarkersPanel.h"
#include "app/panels/SimilarPanel.h"
#include "core/beatmap/beat_map.h"
#include "core/song/loaded_song.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"
#include "app/show/ShowView.h"
#include "app/timeline/HitsHeader.h"
#include "app/timeline/TimelineView.h"
#include "app/timeline/TrackStrip.h"

#include <cmath>

namespace vm_app
{

namespace
{

// Limits for setResizeLimits; the first size of 1320 by 760 has to stay within them.
constexpr int minimumWidth = 1000;
constexpr int minimumHeight = 640;
constexpr int maximumWidth = 3840;
constexpr int maximumHeight = 2160;

// Turns a slider into a plain bar from 0 to maximum. It has no text box of its own, because
// separate BarText components carry the captions and values.
void makeLevelSlider (juce::Slider& slider, double maximum)
{
    slider.setSliderStyle (juce::Slider::LinearBar);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Values snap to steps of 0.01 and are clipped to the range: with a maximum of 1.5, 0.333
    // becomes 0.33 and 1.7 becomes 1.5.
    slider.setRange (0.0, maximum, 0.01);
}

} // namespace

// The action may refer to the editor that made it, so the editor owns its painters and they go
// with it.
EditorComponent::Painter::Painter (std::function<void (juce::Graphics&)> action)
    : paintAction (std::move (action))
{
    // Clicks pass through to whatever lies underneath; the second false extends that to child
    // components.
    setInterceptsMouseClicks (false, false);
}

void EditorComponent::Painter::paint (juce::Graphics& g)
{
    // Calling an empty std::function would throw, so a painter without an action draws nothing.
    if (paintAction)
        paintAction (g);
}

//==================================================================================================
EditorComponent::EditorComponent (Processor& owner)
    : juce::AudioProcessorEditor (owner), processor (owner)
{
    // Needed before the first refresh, which runs at the end of this constructor.
    memory = std::make_unique<Memory>();
    // Children without a look of their own inherit this one through their parent, so one call
    // covers them all. The destructor has to take it back.
    setLookAndFeel (&look);
    // A promise to JUCE that paint covers the whole area, so nothing behind the editor is drawn. A
    // paint that left gaps would show stale pixels.
    setOpaque (true);
    setWantsKeyboardFocus (true);

    // These four parts come before addChildren, which dereferences their pointers to name and add
    // them.
    feedbackBox = std::make_unique<FeedbackBox> ([this] { showFeedback (false); });
    readoutBox = std::make_unique<ReadoutBox>();
    levelLight = std::make_unique<Painter> ([this] (juce::Graphics& g) {
        // Reads levelLight when painting, not when the lambda is made; by then the pointer has
        // been assigned.
        paintLevelLight (g, levelLight->getLocalBounds().toFloat());
    });
    dimmingLayer = std::make_unique<Painter> ([] (juce::Graphics& g) {
        g.fillAll (palette::window.withAlpha (0.5f));
    });
    addChildren();
    makeMarkerList();
    makeSidePanels();

    // The standalone texts go in first. applyPluginDifferences replaces some of them later, and
    // the reverse order would bring the standalone texts back in a plug-in.
    setTooltips();
    clickBeatsToggle.getProperties().set ("dot", true);
    clickHitsToggle.getProperties().set ("dot", true);
    clickMarkersToggle.getProperties().set ("dot", true);
    clickLabel.setFont (Look::uiFont (12.0f, 0));
    clickLabel.setColour (juce::Label::textColourId, palette::textDim);
    clickLabel.setJustificationType (juce::Justification::centredLeft);
    // Removes the label's default border, so that the text starts at its left edge.
    clickLabel.setBorderSize ({});
    clickLabel.setInterceptsMouseClicks (false, false);

    setFirstStates();
    // Has to follow setFirstStates, which leaves the save button inactive; this call makes it
    // active again for a plug-in.
    if (! processor.isStandalone())
        applyPluginDifferences();
    showSidePanelButton.setTooltip ("Show the side panel (Ctrl+B)");

    installActions();
    // From here the processor may call processorChanged, which refreshes the whole editor, so
    // every child has to exist by now.
    processor.addListener (this);

    // The second argument asks for a corner resizer; setWindowControls takes it away again for a
    // window that brings its own frame.
    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // Calls resized() at once, so the layout already runs here and needs all the children made
    // above.
    setSize (1320, 760);
    refresh();
    wakeTimer();
}

EditorComponent::~EditorComponent()
{
    // Ticks, list windows and processor notices end in the destructor's body, while all members
    // are still alive, so none of them can reach a half-destroyed editor.
    stopTimer();
    retiredListWindow.reset();
    listWindow.reset();
    processor.removeListener (this);
    // The look is a member and is destroyed before the component base class, which must not be
    // left pointing to it.
    setLookAndFeel (nullptr);
}

void EditorComponent::addChildren()
{
    beatLevelSlider.setName ("beat click level");
    hitLevelSlider.setName ("hit click level");
    markerLevelSlider.setName ("marker click level");
    songLevelSlider.setName ("song level");
    songLevelText.setName ("song level text");
    beatLevelText.setName ("beat level text");
    hitLevelText.setName ("hit level text");
    markerLevelText.setName ("marker level text");
    speedField.setName ("speed field");
    levelLight->setName ("song level light");
    dimmingLayer->setName ("dimming layer");
    feedbackBox->setName ("feedback box");

    // Each added child goes in front of the earlier ones, so the order of the calls sets the first
    // stacking: the readout over part 0, the dimming layer over part 1, the feedback box and the
    // prompt over part 2. Moving a call changes what covers what.
    addFramePart (0);
    addAndMakeVisible (*readoutBox);
    addFramePart (1);
    // addChildComponent leaves a child hidden until something shows it; addAndMakeVisible shows it
    // straight away.
    addChildComponent (*dimmingLayer);
    addFramePart (2);
    addChildComponent (*feedbackBox);
    prompt = std::make_unique<PromptBox>();
    addChildComponent (*prompt);

    for (auto* slider : { &beatLevelSlider, &hitLevelSlider, &markerLevelSlider, &songLevelSlider })
        addAndMakeVisible (slider);
    for (auto* text : { &songLevelText, &beatLevelText, &hitLevelText, &markerLevelText })
        addAndMakeVisible (text);
    addAndMakeVisible (*levelLight);
    addChildComponent (clickLabel);

    juce::Button* const buttons[] = {
        &openButton, &previousBarButton, &playButton, &nextBarButton, &saveButton, &settingsButton,
        &shortcutsButton, &audioButton, &aboutButton, &showModeButton, &findAudioButton, &okButton,
        &keepProjectButton, &loadFileButton, &showDifferencesButton,
        &addMarkerButton, &markerToolButton, &snapButton, &loopButton, &undoButton, &redoButton,
        &findSimilarButton, &markerListButton, &suggestCuesButton, &hitDetectionButton, &sidePanelButton,
        &clickBeatsToggle, &clickHitsToggle, &clickMarkersToggle, &songTab, &automaticTab, &similarTab,
    };
    for (auto* button : buttons)
    {
        // A clicked button would otherwise take the keyboard focus away from the editor, whose
        // keyPressed handles the shortcuts.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    // The loop above made these visible too. They have to start hidden, because offersOtherMap()
    // reads its answer from the visibility of keepProjectButton.
    for (auto* hidden : { &keepProjectButton, &loadFileButton, &showDifferencesButton })
        hidden->setVisible (false);
    addFramePart (3);
    addAndMakeVisible (speedField);
    useTrackAudioButton.setWantsKeyboardFocus (false);
    addChildComponent (useTrackAudioButton);
    for (auto* caption : { &minimiseButton, &maximiseButton, &closeButton })
    {
        caption->setWantsKeyboardFocus (false);
        addChildComponent (caption);
    }
    showSidePanelButton.setWantsKeyboardFocus (false);
    addChildComponent (showSidePanelButton);
    // The sliders give up the focus for the same reason as the buttons. The speed field is left
    // out because numbers are typed into it.
    for (auto* slider : { &beatLevelSlider, &hitLevelSlider, &markerLevelSlider, &songLevelSlider })
        slider->setWantsKeyboardFocus (false);
}

// The shortcuts are written out as plain text here, with no tie to the key handling, so a changed
// key needs its text changed by hand.
void EditorComponent::setTooltips()
{
    songTab.setTooltip ("The song: what it is, what the analysis found, what made the map");
    automaticTab.setTooltip ("Automatic markers from hits, bars or sections (Ctrl+M)");
    similarTab.setTooltip ("Every other place that sounds like a time selection (Ctrl+F)");
    songLevelSlider.setTooltip ("How loud the song is, from silent to full. The clicks keep their own levels. "
                                "The light at its right end turns red when the sound is too loud and is cut off");
    // Title and description are for screen readers, which cannot convey the colour of the light.
    songLevelSlider.setTitle ("Song level");
    songLevelSlider.setDescription ("How loud the song is. The light at its right end is a clip light: "
                                    "red when the sound was too loud and cut off");
    speedField.setTooltip ("Playback speed, 1 to 200 %, pitch preserved: type a number and press Return "
                           "(Space: and play), or use Up and Down or the mouse wheel over it (Shift: by 10 %). "
                           "[ slower, ] faster, \\ back to 100 %. Markers placed while it plays at another speed "
                           "land where the song is heard");
    suggestCuesButton.setTooltip ("Suggest cues (Ctrl+Shift+M): markers for a draft cue list at the section starts, "
                                  "the fills that lead into a section and the big hits, shown on the timeline "
                                  "before Add adds them");
    findSimilarButton.setTooltip ("Find similar (Ctrl+F): every other place that sounds like a time selection. "
                                  "Make the time selection with Shift+drag over the waveform, or with I and O");
    markerListButton.setTooltip ("Marker list: every marker with its exact time and timecode, shown or hidden "
                                 "(Ctrl+L). From there: export (Ctrl+E)");
    hitDetectionButton.setTooltip ("Hit detection: the lanes of hits under the timeline, shown or hidden");
    sidePanelButton.setTooltip ("Side panel: Song, Automatic and Similar, shown or hidden (Ctrl+B); "
                                "the timeline takes its width");
    addMarkerButton.setTooltip ("Add marker (M) at the playhead. While playing: where it is heard.");
    markerToolButton.setTooltip ("Marker tool (T): while it is on, a click in the timeline adds a marker there");
    snapButton.setTooltip ("What a marker snaps to when it is put or dragged (N for the next). "
                           "Hold Alt to move freely.");
    loopButton.setTooltip ("Loop (L): play the selected section, or from the first to the last selected marker, "
                           "again and again");
    settingsButton.setTooltip ("Settings: step sizes of the arrow keys, the snap radius, marker names, "
                               "the live marker offset");
    shortcutsButton.setTooltip ("Keyboard shortcuts (F1)");
    aboutButton.setTooltip ("About Velmora: the version, the licences and the notices of the software it uses");
    audioButton.setTooltip ("The audio device");
    openButton.setTooltip ("Open a song or a beat map (or drop the file on the window)");
    previousBarButton.setTooltip ("Previous bar (Left)");
    nextBarButton.setTooltip ("Next bar (Right)");
    playButton.setTooltip ("Play and pause (Space)");
    showModeButton.setTooltip ("Show mode (Shift+F): the bar and beat, the next marker counting down and the song, "
                               "full screen, for running the show. Esc goes back");
    clickBeatsToggle.setTooltip ("The click on beats, on or off");
    clickHitsToggle.setTooltip ("The click on hits, on or off");
    clickMarkersToggle.setTooltip ("The click on markers, on or off");
    beatLevelSlider.setTooltip ("How loud the click on beats is (the dot switches it on and off)");
    hitLevelSlider.setTooltip ("How loud the click on hits is (the dot switches it on and off). "
                               "A hidden lane's hits do not click");
    markerLevelSlider.setTooltip ("How loud the click on markers is, a sound of its own on every marker "
                                  "(the dot switches it on and off)");
    useTrackAudioButton.setTooltip ("Take the song from the audio item on this track (the one under the playhead, "
                                    "else the first) and analyse it");
    saveButton.setTooltip ("Save the beat map beside the song (Ctrl+S)");
}

// Takes the first levels, toggles and speed from the player, which outlives the editor, so a
// reopened editor shows what was set before.
void EditorComponent::setFirstStates()
{
    openButton.setActive (true);
    addMarkerButton.setActive (true);
    saveButton.setActive (false);
    playButton.setActive (true);
    makeGhost (okButton);
    makePrimary (useTrackAudioButton);
    for (auto* tab : { &songTab, &automaticTab, &similarTab })
        makeSegment (*tab);

    auto& player = processor.playback();
    // The clicks may go up to 1.5 but the song only to 1.0. The ranges are set before the values,
    // so a click level of 1.2 shows as 1.2.
    makeLevelSlider (beatLevelSlider, 1.5);
    makeLevelSlider (hitLevelSlider, 1.5);
    makeLevelSlider (markerLevelSlider, 1.5);
    makeLevelSlider (songLevelSlider, 1.0);
    // The player already holds these values, so they are set without notifying anyone.
    songLevelSlider.setValue (player.songVolume(), juce::dontSendNotification);
    beatLevelSlider.setValue (player.beat_level.load(), juce::dontSendNotification);
    hitLevelSlider.setValue (player.hit_level.load(), juce::dontSendNotification);
    markerLevelSlider.setValue (player.marker_level.load(), juce::dontSendNotification);
    clickBeatsToggle.setToggleState (player.click_beats.load(), juce::dontSendNotification);
    clickHitsToggle.setToggleState (player.click_hits.load(), juce::dontSendNotification);
    clickMarkersToggle.setToggleState (player.click_markers.load(), juce::dontSendNotification);
    speedField.setPercent (player.requestedSpeed());
    songLevelText.setTexts ("Song", mixerPercentText (player.songVolume()));
    for (auto* text : { &beatLevelText, &hitLevelText, &markerLevelText })
        text->leftInset = 24;
    songLevelText.rightInset = 16;
}

// Changes only what differs when a DAW runs the transport: play, song level and speed are switched
// off, and saving becomes an export. Nothing here is undone later, as an editor keeps its kind for
// life.
void EditorComponent::applyPluginDifferences()
{
    playButton.setEnabled (false);
    playButton.setTooltip ("In a DAW, the DAW plays the song");
    clickBeatsToggle.setTooltip ("The click on beats, in time with the DAW's playback, mixed into this track "
                                 "(off at first). The project keeps whether it is on");
    clickHitsToggle.setTooltip ("The click on hits, in time with the DAW's playback, mixed into this track "
                                "(off at first)");
    clickMarkersToggle.setTooltip ("The click on markers, in time with the DAW's playback, mixed into this track "
                                   "(off at first). The project keeps whether it is on");
    songLevelSlider.setEnabled (false);
    songLevelSlider.setTooltip ("In a DAW, the DAW plays the song, at its own level");
    speedField.setEnabled (false);
    speedField.setReadOnly (true);
    speedField.setTooltip ("In a DAW, the DAW plays the song, at its own speed");
    saveButton.setIcon (26);
    saveButton.setCaption ("Export map");
    saveButton.setActive (true);
    saveButton.setTooltip ("Export map: write the beat map to a .velmora file of its own. (The DAW saves it in "
                           "its project. Markers for REAPER, a cue list, bars, hits and the tempo map: Ctrl+E.)");
    songLevelText.setEnabled (false);
}

//==================================================================================================
void EditorComponent::setWindowControls (WindowControls controls)
{
    windowControls = std::move (controls);
    // Kept apart from the controls themselves, since each function in them may be empty.
    windowControlsGiven = true;
    for (auto* caption : { &minimiseButton, &maximiseButton, &closeButton })
        caption->setVisible (true);
    setResizable (true, false);
    // isMaximised is tested before it is called, because an empty function would throw; without it
    // the button shows the unmaximised look.
    maximiseButton.setMaximised (windowControls.isMaximised && windowControls.isMaximised());
    // The size has not changed, so JUCE would not lay out by itself, yet the caption buttons now
    // need room.
    resized();
    repaint();
}

void EditorComponent::setAudioSettingsAction (std::function<void()> action)
{
    audioSettingsAction = std::move (action);
    resized();
}

void EditorComponent::setSongTitle (const juce::String& title)
{
    // Refresh passes the title on again and again, up to 30 times a second; without this return
    // each pass would cost a layout.
    if (title == titleText)
        return;
    titleText = title;
    resized();
}

juce::String EditorComponent::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    // The title is painted, not a child component, so its tip is found by position.
    if (titleBounds.contains (mouse))
    {
        const auto song = processor.currentSong().first;
        juce::String path;
        // The map's own file comes first; a map not yet saved falls back to the path of its audio
        // source.
        if (song != nullptr && ! song->mapPath.empty())
        {
            // u8string gives UTF-8 on every platform. Its characters are char8_t in C++20, hence
            // the cast below.
            const auto text = song->mapPath.u8string();
            path = juce::String::fromUTF8 (reinterpret_cast<const char*> (text.data()), static_cast<int> (text.size()));
        }
        else if (song != nullptr && song->map != nullptr)
            path = juce::String::fromUTF8 (song->map->source.path.c_str());
        // The path goes on a second line, unless it is empty or would only repeat the title.
        return path.isEmpty() || path == titleText ? titleText : titleText + "\n" + path;
    }
    if (readoutBox->isVisible() && readoutBox->getBounds().contains (mouse))
        return readoutBox->tooltipText();
    return {};
}

void EditorComponent::paintLevelLight (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (palette::window);
    g.fillRoundedRectangle (area, 2.0f);
    // A clip holds the light red at full height for 1.5 s: with the last clip at 4000 ms it is
    // still red at 5000 and no longer at 5500. The field starts far in the past, so a new editor
    // does not begin red.
    const bool clipped = juce::Time::getMillisecondCounterHiRes() - lastClipMs < 1500.0;
    // Without a clip the peak is the filled share: 0.5 in a light 20 pixels high fills 10.
    const float height = clipped ? area.getHeight() : area.getHeight() * songPeak;
    if (height <= 0.0f)
        return;
    // A clip outranks the level; otherwise a peak above 0.89 is amber and anything lower green.
    g.setColour (clipped ? palette::red : songPeak > 0.89f ? palette::amber : palette::green);
    // Only the top edge moves, so the bar grows from the bottom.
    g.fillRoundedRectangle (area.withTop (area.getBottom() - height), 2.0f);
}

// Refreshes at once rather than at the next tick, since the timer may be stopped; the wake then
// keeps ticks coming for whatever the notice set moving.
void EditorComponent::processorChanged()
{
    refresh();
    wakeTimer();
}

void EditorComponent::timerCallback()
{
    // Keys and playback are brought up to date before refresh, so the display shows this tick's
    // state and not the last one's.
    updateHeldKeys();
    processor.followPlayback();
    refresh();
    ++stillTicks;
    // With nothing moving the window waits for the processor's word or the user's hand.
    if (! keepsTicking())
    {
        stopTimer();
        // A tip can still be on its way: it shows 0.7 s after the mouse rests.
        tooltipDrop.call = [this, now = wakes] { dropTooltips (now); };
        // Longer than the tooltip delay of 700 ms, so a tip that is still waiting can appear and
        // keep its window.
        tooltipDrop.startTimer (2000);
    }
}

void EditorComponent::dropTooltips (int wakesWhenStopped)
{
    // A stop at wake count 7 asks for a drop with 7. If an input comes first the count is 8, and
    // the drop does nothing; the next stop asks for its own. A visible tip also keeps the window.
    if (wakes == wakesWhenStopped && ! isTimerRunning() && tooltipWindow != nullptr && ! tooltipWindow->isVisible())
        tooltipWindow.reset();
}

bool EditorComponent::keepsTicking() const
{
    // About one second at 30 Hz. The count goes on during playback and only a wake resets it, so
    // after a long playback the timer can stop on the first tick that finds nothing moving.
    constexpr int ticksAfterWake = 30;
    if (stillTicks < ticksAfterWake || processor.somethingMoves() || heldArrow != 0 || ! heldKeys.empty())
        return true;
    // The light needs ticks until the peak has reached zero and the red has run out; stopping
    // sooner would leave it lit on the screen.
    if (songPeak > 0.0f || juce::Time::getMillisecondCounterHiRes() - lastClipMs < 1500.0)
        return true;
    // A button held without moving sends no events, so a resting drag has to keep the ticks going
    // itself.
    return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

void EditorComponent::wakeTimer()
{
    stillTicks = 0;
    // Makes a tooltip drop that is already waiting out of date.
    ++wakes;
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
    // Starting a running timer resets its countdown, so wakes arriving faster than the ticks would
    // keep putting the next one off.
    if (! isTimerRunning())
        startTimerHz (30);
}

} // namespace vm_app
