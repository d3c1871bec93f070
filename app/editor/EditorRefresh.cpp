// The editor's one routine that follows the processor. It runs on every processor call and 30
// times a second, so each step compares with what the last run left and touches a component
// only when something changed.

#include "app/editor/EditorComponent.h"
#include "app/look/Palette.h"
#include "app/timeline/TimelineView.h"

#include "app/editor/EditorMemory.h"
#include "app/editor/EditorTexts.h"
#include "app/editor/FactsPanel.h"
#include "app/editor/PromptBox.h"
#include "app/editor/ReadoutBox.h"
#include "app/editor/SettingsBox.h"
#include "app/editor/StatusPanel.h"
#include "app/export/ExportBox.h"
#include "app/look/ColourHelpers.h"
#include "core/beatmap/beat_map.h"
#include "core/song/loaded_song.h"
#include "core/songview/bar_counts.h"
#include "core/text/clock_text.h"

#include <cmath>
#include <map>
#include <set>

namespace vm_app
{

namespace
{

// Copies the processor's state into the editor's components, in one direction: toggles and sliders
// are set without notification, so following a value does not send it back as a user's change.
// refresh() runs the steps in a fixed order, from dimming and layout through facts, readout, title
// and tools to questions and notices, and repaints the timeline last. The steps that are costly
// build the new value, compare it with Memory or with the component, store it, and only then lay
// out or repaint. The first flag in Memory forces such steps through on the first run, whatever
// the starting values are.
void setToggle (juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

void setShown (juce::Component& component, bool shown)
{
    if (component.isVisible() != shown)
        component.setVisible (shown);
}

/** The "Bars to check" row rewritten with the counts, and its label's tooltip. */
std::pair<FactRow, std::string> barsToCheckRow (const velmora::SummaryRow& row, const velmora::BarCounts& counts)
{
    // The remark in brackets moves from the value to the tooltip: "12 (5 near the end)" gives "5
    // near the end". Without a bracket it stays empty and the tooltip leaves it out.
    std::string detail;
    if (const auto open = row.value.find ('('); open != std::string::npos)
    {
        detail = row.value.substr (open + 1);
        if (! detail.empty() && detail.back() == ')')
            detail.pop_back();
    }
    FactRow rewritten { row.label,
                        std::to_string (counts.percent()) + " % of bars; " + std::to_string (counts.marked)
                            + " very uncertain (amber)",
                        row.detail };
    // With 12 flagged and 8 marked of 80 bars, the tip opens "12 of the 80 bars are to check" and
    // later names the 8 as drawn in amber.
    std::string tip = std::to_string (counts.flagged) + " of the " + std::to_string (counts.bars) + " bars are to check";
    if (! detail.empty())
        tip += " (" + detail + ")";
    tip += ". Very uncertain, drawn in amber: the " + std::to_string (counts.marked)
           + " with the lowest confidence (the lowest tenth of the song's bars). The other bars to check have a grey "
             "\"?\" after their number.";
    return { rewritten, tip };
}

} // namespace

//==================================================================================================
const juce::String& EditorComponent::noticeText() const noexcept { return memory->notice; }
// Error and result are both set from one kind, so they are not true together; a plain notice has
// both false.
bool EditorComponent::noticeIsError() const noexcept { return memory->noticeError; }
bool EditorComponent::noticeIsResult() const noexcept { return memory->noticeResult; }
const juce::String& EditorComponent::bandSignature() const noexcept { return memory->bands; }

// Runs on the message thread's timer as well as after calls, so a step must be cheap when nothing
// changed. The layout comes before the steps that fill the components, and the questions come
// before the notices and the differences, which take the prompt only if it is still free.
void EditorComponent::refresh()
{
    updateDimmer();

    // The remembered revision starts at -1, which no count from zero up equals, so the first run
    // lays out.
    if (const auto revision = static_cast<std::int64_t> (processor.layoutGeneration());
        revision != memory->layoutRevision)
    {
        // Stored before the work, so that a refresh set off by the layout itself does not start it
        // again.
        memory->layoutRevision = revision;
        closeAutoMarkersIfFolded();
        relayout();
    }

    // The local keeps its hold on the song until the run ends, so the plain pointer handed to the
    // steps stays valid even if the processor changes songs.
    const auto song = processor.currentSong().first;
    const auto* loaded = song.get();

    refreshFacts (loaded);
    const auto status = processor.editorModel().playhead_status();
    // In show mode the readout is left as it was. Its last data stays in Memory, so the first run
    // afterwards still sees the difference.
    if (! processor.showMode())
        refreshReadout (loaded, status);
    refreshTitle (loaded);

    const bool hasOne = loaded != nullptr;
    const bool playing = processor.isPlaying();
    refreshTools (hasOne, playing);
    refreshTimelineViews (hasOne);
    refreshSidePanels();
    refreshMixer();
    refreshLevel();
    if (settings->isVisible())
        settings->setDeviceLatency (processor.outputLatencySeconds());
    raiseQuestions();
    refreshNotices (loaded);
    raiseDifferences();

    // Both values are stored only outside show mode. A change made during show mode therefore
    // still counts as new on the first run after it, and the timeline is repainted then.
    const auto modelRevision = static_cast<std::int64_t> (processor.editorModel().changeCount);
    if ((modelRevision != memory->modelRevision || playing != memory->playing) && ! processor.showMode())
    {
        memory->modelRevision = modelRevision;
        memory->playing = playing;
        emptyState->repaint();
        timelineView->repaint();
    }
    // Works on a copy of all the numbers, so that the setter gets the others unchanged along with
    // the new ideal height.
    auto numbers = timelineNumbers;
    numbers.idealHeight = timelineView->idealHeight();
    setTimelineNumbers (numbers);
    // Cleared at the very end, because the steps above read it.
    memory->first = false;
}

// Puts the dimming layer under whatever boxes are open. The array runs from back to front, and the
// prompt comes last so that it lies over the rest.
void EditorComponent::updateDimmer()
{
    // The export box lies between the settings and the feedback box, so a question about it shows over it.
    juce::Component* const boxes[] = { about.get(), keys.get(), settings.get(), exportOverlay.get(), feedbackBox.get(), prompt.get() };
    bool any = false;
    for (auto* box : boxes)
        any = any || (box != nullptr && box->isVisible());
    // Acts only when the first box opens or the last one closes; a second box opened over another
    // is not restacked here.
    if (any == memory->dimmed)
        return;
    memory->dimmed = any;
    dimmingLayer->setVisible (any);
    if (! any)
        return;
    // The layer comes forward first and the visible boxes after it in array order, so each lands
    // above the one before. The argument false leaves the keyboard focus where it is.
    dimmingLayer->toFront (false);
    for (auto* box : boxes)
        if (box != nullptr && box->isVisible())
            box->toFront (false);
}

// Rebuilds the fact rows once for each load, not on each run, since it ends by scrolling to the
// top and laying out.
void EditorComponent::refreshFacts (const velmora::LoadedSong* song)
{
    const auto* view = song != nullptr ? song->view.get() : nullptr;
    const auto load = static_cast<std::int64_t> (processor.songNumber());
    // The load number is compared too, because the address alone cannot tell a new view placed
    // where a freed one was.
    if (! memory->first && view == memory->factsView && load == memory->factsLoad)
        return;
    memory->factsView = view;
    memory->factsLoad = load;

    std::vector<FactRow> main;
    std::vector<FactRow> secondary;
    std::map<std::string, std::string> tooltips;
    if (view != nullptr)
    {
        const auto counts = velmora::count_uncertain_bars (view->bars, processor.markerFlags());
        std::optional<FactRow> heldBack;
        for (const auto& row : view->rows)
        {
            // Held back until the loop is over, since the "Bars" row it belongs under may come
            // later in the list. With no bars counted, the row goes through unchanged.
            if (row.label == "Bars to check" && counts.bars != 0)
            {
                auto [rewritten, tip] = barsToCheckRow (row, counts);
                tooltips[row.label] = tip;
                heldBack = rewritten;
                continue;
            }
            if (! row.detail.empty())
                tooltips[row.label] = row.detail;
            auto& list = row.label == "Analysed with" || row.label == "Shown by" ? secondary : main;
            list.push_back ({ row.label, row.value, row.detail });
        }
        if (heldBack.has_value())
        {
            // In a list of Tempo, Bars, Beats the row goes in at index 2, straight after Bars.
            // Without a Bars row it goes to the end; at + 1 would step past the end there.
            auto at = std::find_if (main.begin(), main.end(), [] (const FactRow& r) { return r.label == "Bars"; });
            main.insert (at == main.end() ? at : at + 1, *heldBack);
        }
    }
    facts->setRows (std::move (main), std::move (tooltips));
    notes->setRows (std::move (secondary), {});
    factsView->setViewPosition (0, 0);
    relayout();
}

// Fills a fresh Data on each run and compares it whole with the last one, so a field not set here
// falls back to its default instead of keeping an old song's value.
void EditorComponent::refreshReadout (const velmora::LoadedSong* song, const velmora::PlayheadStatus& status)
{
    ReadoutBox::Data d;
    d.clock = utf8Text (status.timeText);
    const auto* view = song != nullptr ? song->view.get() : nullptr;
    if (view != nullptr)
    {
        const bool inBar = status.bar.has_value();
        // The playhead can be on a beat but in no bar, which reads "Beat 3, before the first bar".
        // The bar and beat numbers are filled in only inside a bar.
        if (inBar)
        {
            d.bar = juce::String (*status.bar);
            if (status.beat.has_value())
                d.beat = juce::String (*status.beat);
        }
        else
            d.position = view->beats.empty() ? juce::String ("No beats")
                         : status.beat.has_value() ? "Beat " + juce::String (*status.beat) + ", before the first bar"
                                                   : juce::String ("Before the first beat");
        if (status.bpm.has_value())
            d.tempo = juce::String (*status.bpm, 1);
        d.meter = utf8Text (status.label);

        // Measuring walks all the bars, so it is done once for a view. The weak pointer does not
        // keep an old view alive, and it locks to null once that view is gone, so a new view at
        // the same address is measured afresh.
        if (memory->measuredView.lock().get() != view)
        {
            memory->measuredView = song->view;
            memory->barsToCheck = std::any_of (view->bars.begin(), view->bars.end(),
                                               [] (const velmora::ViewBar& b) { return b.uncertain; });
            memory->widestMeter = {};
            // Starts below zero so that the first label is taken even if its width is 0.
            float widest = -1.0f;
            const auto font = Look::uiFont (13.0f, 1);
            std::set<std::string> seen;
            for (const auto& bar : view->bars)
            {
                // Cuts a remark from the label: "4/4 (fitted)" is measured as "4/4". A label
                // without one is kept whole.
                const auto text = bar.label.substr (0, bar.label.find (" ("));
                // Each different text is measured once, so 200 bars of 4/4 cost one measurement.
                if (! seen.insert (text).second)
                    continue;
                const float width = font.getStringWidthFloat (utf8Text (text));
                if (width > widest)
                {
                    widest = width;
                    memory->widestMeter = utf8Text (text);
                }
            }
        }
        d.widestMeter = memory->widestMeter;

        const auto& flags = processor.markerFlags();
        const auto index = processor.editorModel().bar_index_at (processor.editorModel().playhead);
        // The flags are indexed by bar, so the index is checked against their size before it is
        // used. A bar that is marked is left out of toCheck below, so the two are not set
        // together.
        const bool marked = status.uncertain && index.has_value() && *index < flags.size() && flags[*index] != 0;
        d.veryUncertain = marked;
        d.toCheck = status.uncertain && ! marked;
        d.songHasBarsToCheck = memory->barsToCheck;
        // The marks for fitted, corrected and user tempo belong to a bar, so they stay off before
        // the first one.
        d.fitted = inBar && status.regridded;
        d.corrected = inBar && status.relevelled;
        d.detectionKnown = status.relevelledInRange;
        d.detectedAtDouble = status.relevelledWithPin;
        d.userTempo = inBar && status.userTempo;
        d.tempoCommands = processor.canChangeTempo();
        d.songPresent = true;
        d.confidence = status.conf;
    }
    else
        d.message = processor.opening() ? "Analysing ..." : "No song is open";

    if (! memory->first && d == memory->readout)
        return;
    memory->readout = d;
    auto& box = *readoutBox;
    // Taken before setData changes them. The readout changes constantly during playback, and the
    // whole editor is laid out again only if one of the three widths moved.
    const int widths[] = { box.currentWidth(), box.reservedWidth(), box.stableWidth() };
    box.setData (d, compact);
    if (widths[0] != box.currentWidth() || widths[1] != box.reservedWidth() || widths[2] != box.stableWidth())
        relayout();
}

// An open song wins over one being analysed, and that wins over the empty state. The subtitle and
// the unsaved dot are kept in members that paintTitle reads.
void EditorComponent::refreshTitle (const velmora::LoadedSong* song)
{
    juce::String title;
    juce::String subtitle;
    bool unsaved = false;
    if (song != nullptr && song->view != nullptr)
    {
        const auto& view = *song->view;
        title = view.rows.empty() ? juce::String ("Song") : trackAudioBaseName (utf8Text (view.rows.front().value));
        if (processor.isStandalone() && processor.editHistory().is_modified())
        {
            subtitle = "Unsaved changes";
            unsaved = true;
        }
        else
        {
            // Cuts the fraction off instead of rounding: 3:25.98 reads 3:25. If there is no point,
            // rfind finds nothing and the text stays whole.
            const auto clock = velmora::format_clock (view.durationSec, 2);
            subtitle = utf8Text (clock.substr (0, clock.rfind ('.'))) + "   " + juce::String (view.bars.size()) + " bars";
        }
    }
    else if (processor.opening())
    {
        title = utf8Text (processor.openProgress().fileName);
        subtitle = "Analysing";
    }
    else
    {
        title = "Velmora";
        subtitle = "No song open";
    }
    if (! memory->first && title == memory->title && subtitle == subtitleText && unsaved == unsavedShown)
        return;
    memory->title = title;
    subtitleText = subtitle;
    unsavedShown = unsaved;
    setSongTitle (title); // lays out again when the title changed
    // Needed even when the title is the same, since a change of the subtitle or the dot alone does
    // not lay out.
    repaint (titleBounds.expanded (16));
}

// The arrays here run in step, in the order beats, hits, markers; an entry added to one must be
// added to all at the same place, and to the loop's count.
void EditorComponent::refreshMixer()
{
    auto& player = processor.playback();
    const std::pair<juce::Slider*, double> levels[] = { { &songLevelSlider, player.songVolume() },
                                                        { &beatLevelSlider, player.beat_level.load() },
                                                        { &hitLevelSlider, player.hit_level.load() },
                                                        { &markerLevelSlider, player.marker_level.load() } };
    // A slider held by the mouse is left alone, or it would be pulled back under the user's hand.
    for (const auto& [slider, value] : levels)
        if (! slider->isMouseButtonDown() && slider->getValue() != value)
            slider->setValue (value, juce::dontSendNotification);

    const bool ons[] = { player.click_beats.load(), player.click_hits.load(), player.click_markers.load() };
    juce::ToggleButton* const toggles[] = { &clickBeatsToggle, &clickHitsToggle, &clickMarkersToggle };
    juce::Slider* const sliders[] = { &beatLevelSlider, &hitLevelSlider, &markerLevelSlider };
    BarText* const texts[] = { &beatLevelText, &hitLevelText, &markerLevelText };
    const char* const shortCaptions[] = { "Beats", "Hits", "Markers" };
    const char* const longCaptions[] = { "Click beats", "Click hits", "Click markers" };
    for (int i = 0; i < 3; ++i)
    {
        setToggle (*toggles[i], ons[i]);
        texts[i]->setTexts (shortClicks ? shortCaptions[i] : longCaptions[i], mixerPercentText (sliders[i]->getValue()));
        texts[i]->setDim (! ons[i]);
        auto& properties = sliders[i]->getProperties();
        // A missing property reads as false, the same as a click that is on, so contains makes
        // sure it is written the first time. Changing a property does not redraw the slider, hence
        // the repaint.
        if (! properties.contains ("off") || static_cast<bool> (properties["off"]) != ! ons[i])
        {
            properties.set ("off", ! ons[i]);
            sliders[i]->repaint();
        }
    }
    songLevelText.setTexts ("Song", mixerPercentText (songLevelSlider.getValue()));
    speedField.setPercent (player.requestedSpeed());
}

// Rises to a new peak at once and falls by 15 % a run. From 1.0 in silence it goes 0.85, 0.72,
// 0.61, and reaches 0 on the 39th run, when it drops below 0.002.
void EditorComponent::refreshLevel()
{
    // Reads and clears the peak in one atomic step, so a value stored by another thread in between
    // is not lost. This goes on in show mode too.
    const float peak = processor.playback().peak.exchange (0.0f);
    if (peak > 1.0f)
        lastClipMs = juce::Time::getMillisecondCounterHiRes();
    const float old = songPeak;
    float level = std::max (0.85f * old, std::min (peak, 1.0f));
    if (level < 0.002f)
        level = 0.0f;
    songPeak = level;
    // Small steps are not worth a repaint. A clip is, even when the level already stood at 1.0 and
    // has not moved.
    if ((std::abs (level - old) > 0.004f || peak > 1.0f) && ! processor.showMode())
        levelLight->repaint();
}

void EditorComponent::refreshBands (bool song)
{
    // The signature has a character for every lane, so it is written again only when the lanes
    // or their switches changed, never at the 30 runs a second that find them as they were.
    const auto& model = processor.editorModel();
    // Whether there is a song is part of the key, because without one the signature has no lanes
    // and both switches read as off.
    const std::pair<bool, std::uint64_t> key { song, model.laneChangeCount };
    if (! memory->first && key == memory->bandsKey)
        return;
    memory->bandsKey = key;
    std::string bands;
    if (song && model.view != nullptr)
    {
        const auto lanes = model.view->lanes.size();
        bands.reserve (lanes + 2);
        // Three lanes with the second hidden, energy on and vocals off give "101Ev".
        for (std::uint64_t lane = 0; lane < lanes; ++lane)
            bands += model.lane_shown (lane) ? '1' : '0';
        lanesWalked += lanes;
    }
    bands += song && model.showEnergy ? 'E' : 'e';
    bands += song && model.showVocals ? 'V' : 'v';
    auto text = juce::String (bands);
    // The count can move without a visible change, as when a lane is hidden and shown again
    // between two runs. The text is then the same and no layout follows.
    if (text != memory->bands)
    {
        memory->bands = std::move (text);
        relayout();
    }
}

void EditorComponent::refreshTools (bool song, bool playing)
{
    auto& model = processor.editorModel();
    if (processor.isStandalone())
    {
        playButton.setIcon (playing ? 4 : 3);
        playButton.setEnabled (song && processor.audioOutputAvailable());
    }
    setToggle (playButton, playing);
    previousBarButton.setEnabled (song);
    nextBarButton.setEnabled (song);

    refreshBands (song);

    const bool autoOpen = processor.autoMarkersShown();
    const bool similarOpen = processor.similarShown();
    findSimilarButton.setEnabled (song);
    setToggle (findSimilarButton, similarOpen);
    suggestCuesButton.setEnabled (song);
    // The cue button shares the automatic markers panel, so it is lit only when that panel is open
    // on form kind 3.
    setToggle (suggestCuesButton, autoOpen && processor.autoMarkerForm().kind == 3);
    addMarkerButton.setEnabled (song);
    markerToolButton.setEnabled (song);
    setToggle (markerToolButton, model.clickAddsMarkers);
    snapButton.setEnabled (song);
    if (const auto caption = snapCaption (model.altHeld, model.snapMode, shortSnap); caption != snapButton.getCaption())
    {
        snapButton.setCaption (caption);
        snapButton.repaint();
    }
    // Holding Alt takes the light off the button while the chosen snap mode stays as it is.
    setToggle (snapButton, model.snapMode != 0 && ! model.altHeld);

    // Stays transparent when nothing is selected or the selected id is no longer found. Markers go
    // before a section, and of several markers the first one gives the colour.
    juce::Colour swatch { 0x00000000u };
    const bool selection = ! model.selectedIds.empty() || model.selectedSection.has_value();
    if (! model.selectedIds.empty())
    {
        if (const auto index = model.marker_index (model.selectedIds.front()); index.has_value())
            swatch = colourFromHex (utf8Text (model.shownMarkers[*index].colour), palette::markerDefault);
    }
    else if (model.selectedSection.has_value())
    {
        if (const auto index = model.section_index (*model.selectedSection); index.has_value())
            swatch = colourFromHex (utf8Text (model.sections[*index].colour), palette::sectionDefault);
    }
    swatchButton->setEnabled (song && selection);
    swatchButton->setSwatchColour (swatch);
    // A loop that is on keeps the button enabled even without a range, so it can still be switched
    // off.
    loopButton.setEnabled (song && processor.isStandalone() && (model.loop || model.loop_range().has_value()));
    setToggle (loopButton, model.loop);

    const auto& history = processor.editHistory();
    const auto undoLabel = history.undo_label();
    const auto redoLabel = history.redo_label();
    undoButton.setEnabled (! undoLabel.empty());
    undoButton.setTooltip (undoLabel.empty() ? juce::String ("Nothing to undo") : "Undo: " + utf8Text (undoLabel) + " (Ctrl+Z)");
    redoButton.setEnabled (! redoLabel.empty());
    redoButton.setTooltip (redoLabel.empty() ? juce::String ("Nothing to redo") : "Redo: " + utf8Text (redoLabel) + " (Ctrl+Y)");

    const bool saving = processor.isSaving();
    const bool modified = history.is_modified();
    if (processor.isStandalone())
    {
        // Saving goes before modified: during a save the caption reads "Saving" and the button is
        // not active, even if there are newer changes.
        const juce::String caption = saving ? "Saving" : modified ? "Save *" : "Save";
        if (caption != saveButton.getCaption())
            saveButton.setCaption (caption);
        if (saveButton.isActive() != (modified && ! saving))
            saveButton.setActive (modified && ! saving);
    }
    saveButton.setEnabled (song && ! saving);

    // Exactly one of the three tabs is lit; if both panels count as open, the automatic one wins.
    setToggle (songTab, ! autoOpen && ! similarOpen);
    setToggle (automaticTab, autoOpen);
    setToggle (similarTab, similarOpen && ! autoOpen);

    // The prompt is looked at before raiseQuestions has run, so a question raised in this run
    // hides the button on the next.
    setShown (useTrackAudioButton, processor.inReaper() && ! song && ! processor.opening() && ! isPromptShowing());
    setToggle (markerListButton, processor.markerListShown());
    setToggle (hitDetectionButton, ! processor.uiLayout().hitsHidden);
    setToggle (sidePanelButton, ! processor.uiLayout().sideCollapsed);

    // The two panels take up room, so opening or closing one moves the rest.
    if (autoOpen != memory->autoShown || similarOpen != memory->similarShown)
    {
        memory->autoShown = autoOpen;
        memory->similarShown = similarOpen;
        relayout();
    }
    if (autoOpen)
        processor.refreshAutoMarkerPreview();
}

// Chooses the one text for the notice line and the banner's text, then updates the buttons that go
// with them. A save problem and a result at once show the problem; the result appears when the
// problem is gone.
void EditorComponent::refreshNotices (const velmora::LoadedSong* song)
{
    const bool opening = processor.opening();
    const auto& other = processor.otherVersion();
    const bool banner = other.facts.has_value() && ! opening;
    juce::String bannerNow;
    if (banner)
        bannerNow = fileNameText (other.path) + " beside the audio holds another version of this beat map (saved "
                    + utf8Text (other.facts->modified) + "). Nothing is replaced unless you choose.";

    // The first of these that says anything; the first four are errors, the fifth a result.
    const std::pair<juce::String, int> candidates[] = {
        { utf8Text (processor.openError()), 1 },
        { processor.statusLine(), 1 },
        { processor.saveProblem(), 1 },
        { processor.settingsProblem(), 1 },
        { processor.resultLine(), 2 },
        { song != nullptr ? utf8Text (song->notice) : juce::String(), 0 },
        { processor.audioOutputText(), 0 },
    };
    juce::String notice;
    int kind = 0;
    for (const auto& [text, k] : candidates)
        if (text.isNotEmpty())
        {
            notice = text;
            kind = k;
            break;
        }

    // Worked out before the steps below overwrite Memory and the visibility, since afterwards old
    // and new would be equal. For the notice only its coming or going counts: another text in the
    // same place needs a repaint, not a layout.
    const bool missingAudio = song != nullptr && ! song->hasAudio && ! opening;
    const bool audioShown = processor.isStandalone() && audioSettingsAction != nullptr;
    const bool newLayout = notice.isEmpty() != memory->notice.isEmpty() || statusPanel->isVisible() != opening
                           || findAudioButton.isVisible() != missingAudio || audioButton.isVisible() != audioShown
                           || banner != memory->bannerShown || bannerNow != memory->banner;

    if (banner != memory->bannerShown || bannerNow != memory->banner)
    {
        memory->bannerShown = banner;
        memory->banner = bannerNow;
        bannerText = bannerNow;
        for (auto* button : { &keepProjectButton, &loadFileButton, &showDifferencesButton })
            button->setVisible (banner);
        repaint();
    }
    // Set on each run, outside the block above, because a comparison can start or end while the
    // banner stays the same.
    showDifferencesButton.setEnabled (! other.comparing);
    setShown (findAudioButton, missingAudio);
    setShown (audioButton, audioShown);
    if (notice != memory->notice || (kind == 1) != memory->noticeError || (kind == 2) != memory->noticeResult)
    {
        memory->notice = notice;
        memory->noticeError = kind == 1;
        memory->noticeResult = kind == 2;
        repaint();
    }
    // Errors and results get the OK button; a plain notice does not.
    if (const bool ok = kind == 1 || processor.resultLine().isNotEmpty(); ok != okButton.isVisible())
    {
        okButton.setVisible (ok);
        repaint (laidOut.notice); // the text's room follows the button
    }
    setShown (*statusPanel, opening);
    // Read by paintTimelineCards, which leaves out the invitation to open a song while one is on
    // its way.
    openInProgress = opening;
    if (opening)
    {
        const auto& open = processor.openProgress();
        setOpenProgress ({ utf8Text (open.fileName), utf8Text (open.stage), open.percent });
        statusPanel->repaint();
    }
    // Left to the end, so that the layout sees the new texts and which components are now visible.
    if (newLayout)
        relayout();
}

} // namespace vm_app
