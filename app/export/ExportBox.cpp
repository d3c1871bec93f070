/*
 * Wires the export overlay's controls to the processor and keeps what they show in step with it. A
 * click or slider move writes one field of the settings and calls edited, which reports the key
 * and then runs refresh; the text fields go through their commit methods, which also end in
 * refresh. refresh takes a snapshot of the settings, the run and the song, sets each control
 * without sending a notification, and compares newly built texts with those stored. When a text
 * differs it calls layout, and it repaints the box only if something the box draws has changed.
 */
#include "app/export/ExportBox.h"

#include "app/look/Look.h"
#include "app/look/Styles.h"
#include "app/panels/TypedNumber.h"
#include "core/export/export_names.h"
#include "core/export/ltc_signal.h"
#include "core/export/magicq_csv.h"
#include "core/export/midi_profile.h"
#include "core/export/placement_notes.h"
#include "core/hits/hit_names.h"
#include "core/text/text_helpers.h"
#include "core/time/frame_rate.h"
#include "core/time/timecode_text.h"

#include <cmath>

namespace vm_app
{

namespace
{

// Rounds because a level such as 0.29 times 100 comes out just below 29 in binary and would be cut
// to 28.
juce::String percentOf (double level)
{
    return juce::String (static_cast<std::int64_t> (std::round (level * 100.0)));
}

void tick (juce::Button& button, bool on)
{
    // A notification would run the button's onClick, which calls edited and so refresh again,
    // while refresh is still setting the controls.
    button.setToggleState (on, juce::dontSendNotification);
}

} // namespace

ExportBox::ExportBox (Processor& owner)
    : processor (owner)
{
    // A click that lands on no field leaves the keyboard where it was; JUCE would otherwise
    // hand it to the box's first text field, and the editor's shortcuts would type into it.
    setMouseClickGrabsKeyboardFocus (false);
    // The callbacks below capture the settings object itself by reference, so it must stay at the
    // same address for as long as the box lives.
    auto& s = processor.editableExportSettings();
    // Each control names the key it sets, which a save then writes even when it did not change.
    auto option = [this] (juce::ToggleButton& button, const char* key, std::function<void (bool)> write) {
        setUp (button);
        // A toggle button has already changed its state when onClick runs, so getToggleState gives
        // the new choice. The key is kept as a bare pointer, which is why callers pass string
        // literals.
        button.onClick = [this, &button, key, write = std::move (write)] { write (button.getToggleState()); edited (key); };
    };
    option (markers, "exportMarkers", [&s] (bool on) { s.markers = on; });
    option (regions, "exportSectionsWithMarkers", [&s] (bool on) { s.sectionsWithMarkers = on; });
    option (bars, "exportBars", [&s] (bool on) { s.bars = on; });
    option (hits, "exportHits", [&s] (bool on) { s.hits = on; });
    option (midi, "exportMidi", [&s] (bool on) { s.midi = on; });
    option (midiMarkers, "exportMarkersInMidi", [&s] (bool on) { s.markersInMidi = on; });
    // The separator and the decimal comma change together: with commas for both, 1,5 would fall
    // apart into two columns. refresh reads the tick back from the separator alone.
    option (semicolons, "exportSemicolons", [&s] (bool on) { s.separator = on ? ';' : ','; s.decimalComma = on; });
    option (numbering, "exportMarkerNumbers",
            [&s] (bool on) { s.markerNumbers = on ? velmora::marker_numbers_time : velmora::marker_numbers_own; });
    option (bom, "exportCueBom", [&s] (bool on) { s.bom = on; });
    option (ltc, "exportLtc", [&s] (bool on) { s.ltc = on; });
    option (click, "exportClick", [&s] (bool on) { s.click = on; });
    option (clickMarkers, "exportClickMarkers", [&s] (bool on) { s.clickMarkers = on; });
    option (clickSong, "exportClickWithSong", [&s] (bool on) { s.clickWithSong = on; });

    auto segment = [this] (juce::TextButton& button, const char* key, std::function<void()> write) {
        setUp (button);
        makeSegment (button);
        // A segment writes a fixed value instead of a toggled one, so clicking the chosen one
        // again leaves the value as it was. refresh then ticks the one that matches.
        button.onClick = [this, key, write = std::move (write)] { write(); edited (key); };
    };
    segment (reaperFormat, "exportMarkersFormat", [&s] { s.markersFormat = velmora::markers_format_reaper; });
    segment (cueFormat, "exportMarkersFormat", [&s] { s.markersFormat = velmora::markers_format_cue_list; });
    segment (magicqFormat, "exportMarkersFormat", [&s] { s.markersFormat = velmora::markers_format_magicq; });
    setUp (choose);
    choose.onClick = [this] { if (onChooseFolder) onChooseFolder(); };
    setUp (exportButton);
    makePrimary (exportButton);
    // Refreshing at once lets the buttons show the run's new state without waiting for the next
    // refresh from elsewhere.
    exportButton.onClick = [this] { processor.startExport (false); refresh(); };
    setUp (close);
    close.onClick = [this] { if (onClose) onClose(); };
    setUp (cancel, "Stop writing: nothing is written, and files that were there stay as they were");
    cancel.onClick = [this] { processor.cancelExport(); refresh(); };
    segment (reaperProfile, "exportMidiProfile", [&s] { s.midiProfile = velmora::MidiProfile::reaper; });
    segment (otherProfile, "exportMidiProfile", [&s] { s.midiProfile = velmora::MidiProfile::generic; });
    segment (mono, "exportLtcStereo", [&s] { s.ltcStereo = false; });
    segment (stereo, "exportLtcStereo", [&s] { s.ltcStereo = true; });
    // One pair of buttons serves both WAV files, so each click writes the two rates together;
    // refresh ticks the pair by the timecode's rate only. The bit depths below work the same way.
    segment (rate44, "exportWavRate", [&s] { s.ltcRate = s.clickRate = 44100; });
    segment (rate48, "exportWavRate", [&s] { s.ltcRate = s.clickRate = 48000; });
    segment (bits16, "exportWavBits", [&s] { s.ltcBits = s.clickBits = 16; });
    segment (bits24, "exportWavBits", [&s] { s.ltcBits = s.clickBits = 24; });
    cancel.setVisible (false);

    magicqFormat.setTooltip ("Timecode, name and note in the order ChamSys MagicQ reads them, for Cue Stack > VIEW TC > IMPORT TC TIMINGS");
    semicolons.setTooltip ("For a spreadsheet program set to a language that writes 1,5 for one and a half");
    numbering.setTooltip ("Off: every marker keeps a number of its own (10001 on) from one export to the next, clear of the "
                          "bar and hit markers, so that a newer export imported over an older one replaces markers. On: 1, "
                          "2, 3 in time order, for whatever takes the marker number on as a cue number");
    bom.setTooltip ("A spreadsheet program on Windows needs the mark to read names with letters outside ASCII when the file "
                    "is opened by a double click. Switch it off if a console's import shows odd characters before Number");
    reaperProfile.setTooltip (velmora::midi_profile_name (velmora::MidiProfile::reaper).note);
    otherProfile.setTooltip (velmora::midi_profile_name (velmora::MidiProfile::generic).note);
    stereo.setTooltip ("One file for both: the song (its channels mixed to one) on the left and the timecode on the right, "
                       "at the song's own sample rate");
    clickMarkers.setTooltip ("A third sound on every one of your markers");
    clickSong.setTooltip ("The song mixed in at this level, at its own sample rate and channels. Where the mix would clip, "
                          "the whole file is turned down to avoid clipping");
    for (auto* rate : { &rate44, &rate48 })
        rate->setTooltip ("The sample rate of the timecode WAV in mono and of the click track without the song. With the "
                          "song a file has the song's own rate");

    setUpSlider (beatLevel, s.clickBeat, "exportClickBeat");
    setUpSlider (barLevel, s.clickBar, "exportClickBar");
    setUpSlider (markerLevel, s.clickMarker, "exportClickMarker");
    setUpSlider (songLevel, s.clickSong, "exportClickSong");

    // Item ids are the rate index plus one, because a combo box uses id 0 for no selection: index
    // 0 has id 1 and index 6 has id 7.
    for (int i = 0; i < 7; ++i)
        frameRate.addItem (velmora::frame_rate_name (i), i + 1);
    frameRate.setName ("frame rate");
    frameRate.setWantsKeyboardFocus (false);
    frameRate.setMouseClickGrabsKeyboardFocus (false);
    frameRate.setTooltip ("The frame rate of the timecode in the cue list and in the timecode WAV (the marker list shows "
                          "the same). The start of the song keeps its timecode. Timecode audio (LTC) runs at 24, 25, 29.97 "
                          "(DF or NDF) or 30 fps");
    frameRate.onChange = [this] {
        const int id = frameRate.getSelectedId();
        // With nothing selected the id is 0, which would become the rate index -1.
        if (id >= 1 && id <= 7)
        {
            // The rate has its own setter in the processor, so this control does not go through
            // edited and has to refresh by itself.
            processor.setTimecodeRate (id - 1, true);
            refresh();
        }
    };
    addAndMakeVisible (frameRate);

    styleField (start);
    start.setName ("start");
    start.setTooltip ("Start timecode: the timecode at the song's start. Type 01:00:00:00 (the usual start) or seconds "
                      "(the marker list shows the same)");
    start.onReturnKey = [this] { commitStartTimecode (true); if (returnFocus) returnFocus(); };
    // Leaving the field by a click elsewhere takes the text too, but without the forced write that
    // Return brings.
    start.onFocusLost = [this] { commitStartTimecode(); };
    start.onEscapeKey = [this] { refresh(); if (returnFocus) returnFocus(); };
    addAndMakeVisible (start);
    setUpNumberField (preRoll, false);
    preRoll.setName ("pre-roll");
    preRoll.setTooltip ("Seconds of timecode before the song, counting up to its start, so that the console locks on "
                        "before the first note. The file then starts that much before the song");
    setUpNumberField (level, true);
    level.setName ("level");
    level.setTooltip ("The level of the timecode in dBFS: -18 is usual. A console's timecode input wants a steady, "
                      "moderate level");

    setUp (apply);
    // setUp makes every button visible, so the two REAPER buttons are hidden again here; refresh
    // shows them when the processor reports that it runs in REAPER.
    apply.setVisible (false);
    apply.onClick = [this] { processor.applyToReaper (false); refresh(); };
    setUp (checkGrid, "Read REAPER's bar lines and compare them with the map's bars: every bar more than a millisecond off is named");
    checkGrid.setVisible (false);
    checkGrid.onClick = [this] { processor.checkReaperGrid(); refresh(); };

    refresh();
}

ExportBox::~ExportBox() = default;

// Gives a button its name, focus rules and optional tooltip, and adds it to the box. The name is
// taken from the first text and stays when refresh changes the text: the export button is still
// named "Export" while it reads "Writing...".
void ExportBox::setUp (juce::Button& button, const juce::String& tip)
{
    button.setName (button.getButtonText());
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    if (tip.isNotEmpty())
        button.setTooltip (tip);
    addAndMakeVisible (button);
}

// Binds a slider straight to one level in the settings. The field is captured by reference, so it
// has to outlive the slider; the callers pass members of the processor's settings.
void ExportBox::setUpSlider (juce::Slider& slider, double& field, const char* key)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Steps of 0.01 make each step one whole percent, the unit in which the levels are shown and
    // compared for repainting.
    slider.setRange (0.0, 1.0, 0.01);
    slider.setWantsKeyboardFocus (false);
    slider.setMouseClickGrabsKeyboardFocus (false);
    slider.onValueChange = [this, &slider, &field, key] { field = slider.getValue(); edited (key); };
    addAndMakeVisible (slider);
}

void ExportBox::styleField (juce::TextEditor& field)
{
    field.setFont (Look::uiFont (12.0f));
    field.setJustification (juce::Justification::centredLeft);
    // Typing after entering the field replaces the old value instead of adding to it.
    field.setSelectAllWhenFocused (true);
    field.setIndents (8, 0);
}

// Return and the loss of focus both take the text, so a number typed and then left by a click is
// not lost. isLevel picks the setting and its range in commitNumberField.
void ExportBox::setUpNumberField (juce::TextEditor& field, bool isLevel)
{
    styleField (field);
    field.onReturnKey = [this, &field, isLevel] { commitNumberField (field, isLevel); if (returnFocus) returnFocus(); };
    field.onFocusLost = [this, &field, isLevel] { commitNumberField (field, isLevel); };
    field.onEscapeKey = [this] { refresh(); if (returnFocus) returnFocus(); };
    addAndMakeVisible (field);
}

// The new value must already be in the settings when this is called, since refresh reads them back
// and would otherwise put the old value into the control.
void ExportBox::edited (const char* key)
{
    processor.settingsEdited ({ key });
    refresh();
}

void ExportBox::commitNumberField (juce::TextEditor& field, bool isLevel)
{
    // A decimal comma is accepted as well as a point: "-18,5" is read as -18.5.
    const auto typed = field.getText().trim().replaceCharacter (',', '.').toStdString();
    // Text that gives no number changes no setting and reports no key; the lines after this block
    // still run and bring the stored value back.
    if (const auto value = readTypedNumber (typed, true); value.has_value())
    {
        auto& s = processor.editableExportSettings();
        // Values outside the range are moved to its nearer end: a level of -75 becomes -60 and one
        // of 3 becomes 0, while a pre-roll of 900 seconds becomes 600.
        if (isLevel)
            s.ltcLevel = std::clamp (*value, -60.0, 0.0);
        else
            s.ltcPreroll = std::clamp (*value, 0.0, 600.0);
        processor.settingsEdited ({ isLevel ? "exportLtcLevel" : "exportLtcPreroll" });
    }
    // Emptying the field removes what was typed, including rejected text. refresh fills in the
    // stored value in its standard form, but only once the field no longer has the keyboard focus.
    field.clear();
    refresh();
}

void ExportBox::commitStartTimecode (bool returned)
{
    // The start is compared as the text of song time 0 at the current rate, so merely passing
    // through the field without a change writes nothing.
    const auto current = velmora::format_time_as_timecode (0.0, processor.exportSettings().timecode);
    const auto typed = start.getText().trim().toStdString();
    // Return sets the start even to the one shown, which another program may have changed.
    if (returned || typed != current)
        (void) processor.setTimecodeStart (start.getText().toStdString(), true);
    // Forgetting the text last shown makes refresh write the field again even when the start is
    // unchanged. Without it, a rejected "abc" would stay, because the start would still equal
    // startText.
    startText.clear();
    refresh();
}

// Gives "-18" for -18.0 and "2.5" for 2.5. A small negative such as -0.04 rounds to "-0.0", loses
// its ending and would read "-0", so it is turned into "0".
juce::String ExportBox::numberText (double value)
{
    auto text = juce::String (value, 1);
    if (text.endsWith (".0"))
        text = text.dropLastCharacters (2);
    return text == "-0" ? juce::String ("0") : text;
}

juce::String ExportBox::placementText (const velmora::ExportSettings& s) const
{
    const auto song = processor.currentSong().first;
    // Without a song or without its map the notes are made for an offset of 0.
    const double offset = song != nullptr && song->map != nullptr ? song->map->source.projectOffsetSec : 0.0;
    juce::String text;
    // The frame-rate box offers rates that timecode audio cannot use, since the CSV lists may
    // still need them, so the clash is told in words and put before the other notes.
    if (s.ltc && ! velmora::is_timecode_rate (s.timecode.rate))
        text = "Timecode audio (LTC) runs at 24, 25, 29.97 (DF or NDF) or 30 fps: choose one of those under Timecode. ";
    return text + juce::String::fromUTF8 (velmora::placement_notes (s, offset).c_str());
}

// Brings the whole box in line with the processor; it can run at any time and as often as needed,
// because it sends no control notifications and skips layout and painting when nothing changed.
// Controls come first, then the texts, and the layout last, since it needs the new texts in place.
void ExportBox::refresh()
{
    // A copy, so all the controls below are set from one and the same state.
    const auto s = processor.exportSettings();
    const auto& run = processor.exportState();
    const auto song = processor.currentSong().first;
    const bool cueList = s.markersFormat == velmora::markers_format_cue_list;
    const bool magicq = s.markersFormat == velmora::markers_format_magicq;

    tick (markers, s.markers);
    tick (cueFormat, cueList);
    tick (magicqFormat, magicq);
    // REAPER is ticked for every format that is neither of the other two, so one of the three is
    // always chosen.
    tick (reaperFormat, ! cueList && ! magicq);
    for (auto* format : { &reaperFormat, &cueFormat, &magicqFormat })
        format->setEnabled (s.markers);
    // The format decides which sub-options are seen, and the markers tick decides whether they can
    // be used. MagicQ has none of the four.
    regions.setVisible (! cueList && ! magicq);
    numbering.setVisible (! cueList && ! magicq);
    semicolons.setVisible (cueList);
    bom.setVisible (cueList);
    for (auto* sub : { &regions, &numbering, &semicolons, &bom })
        sub->setEnabled (s.markers);
    tick (regions, s.sectionsWithMarkers);
    tick (semicolons, s.separator == ';');
    tick (numbering, s.markerNumbers == velmora::marker_numbers_time);
    tick (bom, s.bom);

    tick (bars, s.bars);
    tick (hits, s.hits);
    hits.setButtonText ("Hits at sensitivity " + juce::String (velmora::hit_level_percent (s.hitSensitivity)) + "  (REAPER marker CSV)");

    tick (midi, s.midi);
    tick (midiMarkers, s.markersInMidi);
    midiMarkers.setEnabled (s.midi);
    tick (otherProfile, s.midiProfile == velmora::MidiProfile::generic);
    tick (reaperProfile, s.midiProfile != velmora::MidiProfile::generic);
    reaperProfile.setEnabled (s.midi);
    otherProfile.setEnabled (s.midi);

    tick (ltc, s.ltc);
    tick (mono, ! s.ltcStereo);
    tick (stereo, s.ltcStereo);
    // The casts give the list one element type, as buttons and text fields share only their base
    // class.
    for (auto* c : { static_cast<juce::Component*> (&mono), static_cast<juce::Component*> (&stereo),
                     static_cast<juce::Component*> (&preRoll), static_cast<juce::Component*> (&level) })
        c->setEnabled (s.ltc);
    auto showNumber = [] (juce::TextEditor& field, double value) {
        const auto text = numberText (value);
        // A field being typed in is left alone, or a refresh during typing would overwrite the
        // input. The check includes child components, and equal text is not set again.
        if (! field.hasKeyboardFocus (true) && field.getText() != text)
            field.setText (text, juce::dontSendNotification);
    };
    showNumber (preRoll, s.ltcPreroll);
    showNumber (level, s.ltcLevel);

    tick (click, s.click);
    tick (clickMarkers, s.clickMarkers);
    tick (clickSong, s.clickWithSong);
    clickMarkers.setButtonText ("Markers " + percentOf (s.clickMarker) + " %");
    clickSong.setButtonText ("Song " + percentOf (s.clickSong) + " %");
    // A slider rounds to its step, so with a notification merely showing a stored 0.333 would
    // write 0.33 back into the settings.
    beatLevel.setValue (s.clickBeat, juce::dontSendNotification);
    barLevel.setValue (s.clickBar, juce::dontSendNotification);
    markerLevel.setValue (s.clickMarker, juce::dontSendNotification);
    songLevel.setValue (s.clickSong, juce::dontSendNotification);
    for (auto* c : { static_cast<juce::Component*> (&clickMarkers), static_cast<juce::Component*> (&clickSong),
                     static_cast<juce::Component*> (&beatLevel), static_cast<juce::Component*> (&barLevel) })
        c->setEnabled (s.click);
    // These two levels need their own tick besides the click track's, because without it their
    // sound is not in the file.
    markerLevel.setEnabled (s.click && s.clickMarkers);
    songLevel.setEnabled (s.click && s.clickWithSong);

    tick (rate44, s.ltcRate == 44100);
    // A rate other than 44100 shows as 48 kHz, and below a depth other than 24 shows as 16-bit, so
    // neither pair is ever without a tick.
    tick (rate48, s.ltcRate != 44100);
    tick (bits24, s.ltcBits == 24);
    tick (bits16, s.ltcBits != 24);
    // Rate and depth are shared, so either of the two WAV files is enough to enable them.
    for (auto* c : { &rate44, &rate48, &bits16, &bits24 })
        c->setEnabled (s.ltc || s.click);

    // Only a rate that changed in the processor is put in: the box announces an item chosen from
    // its list only after it has selected it, and putting the old rate back in between would
    // lose the choice.
    if (s.timecode.rate != shownRate)
    {
        frameRate.setSelectedId (s.timecode.rate + 1, juce::dontSendNotification);
        shownRate = s.timecode.rate;
    }
    // Of the marker formats, the cue list and MagicQ use the timecode; with the REAPER CSV alone
    // the rate and start are disabled unless the LTC file is ticked.
    const bool timecodeUsed = (s.markers && (cueList || magicq)) || s.ltc;
    frameRate.setEnabled (timecodeUsed);
    start.setEnabled (timecodeUsed);
    const juce::String startNow (velmora::format_time_as_timecode (0.0, s.timecode));
    // startText holds what was last put in, so the field is written only when the start itself
    // moved and nobody is typing there.
    if (startNow != startText && ! start.hasKeyboardFocus (true))
    {
        start.setText (startNow, juce::dontSendNotification);
        startText = startNow;
    }

    const bool chosen = s.markers || s.bars || s.hits || s.midi || s.ltc || s.click;
    // An export needs at least one kind ticked, no run under way, an open song and a folder.
    exportButton.setEnabled (chosen && ! run.running && song != nullptr && ! s.folder.empty());
    exportButton.setButtonText (run.running ? "Writing..." : "Export");
    cancel.setVisible (run.running);
    // Cancel stays visible but disabled once pressed, until the run has ended; Close is hidden for
    // that whole time.
    cancel.setEnabled (run.running && ! run.cancelling);
    close.setVisible (! run.running);

    const bool connected = processor.inReaper();
    apply.setVisible (connected);
    checkGrid.setVisible (connected);
    // While a question of the processor is up, Apply is disabled so that a second one cannot be
    // started on top of it.
    const bool asking = processor.reaperQuestion().up;
    apply.setEnabled (connected && song != nullptr && ! asking);
    const juce::String applyTip ("Write the tempo map, the time signatures, the sections as regions and your markers into "
                                 "this REAPER project, at the song's place on this track. One undo step; applying again "
                                 "replaces what was applied before");
    if (apply.getTooltip() != applyTip)
        apply.setTooltip (applyTip);
    checkGrid.setEnabled (connected && song != nullptr);
    juce::String description, placement, resultText;
    if (connected)
    {
        description = "The tempo map, the time signatures, the sections as regions and your markers, written into this "
                      "project where the song lies on this track. One undo step; applying again replaces what it "
                      "wrote, and nothing else of the project.";
        resultText = juce::String::fromUTF8 (processor.reaperResult().text.c_str());
        placement = juce::String::fromUTF8 (processor.songPlacement().notice.c_str());
        // When the result already contains the placement notice, the notice is dropped so that the
        // same sentence does not appear twice.
        if (placement.isNotEmpty() && resultText.contains (placement))
            placement.clear();
    }
    const auto key = description + "\n" + placement + "\n" + resultText;
    const bool failed = processor.reaperResult().problem;
    bool mustLayout = false;
    // The three texts are compared as one key. The failure flag is compared separately, because it
    // can change while the texts stay the same.
    if (connected != reaperShown || key != reaperKey || failed != reaperFailed)
    {
        reaperShown = connected;
        reaperKey = key;
        reaperDescription = description;
        reaperPlacement = placement;
        reaperResultText = resultText;
        reaperFailed = failed;
        mustLayout = true;
    }

    juce::StringArray names;
    for (const auto& [kind, path] : velmora::export_file_names (s))
    {
        auto name = juce::String::fromUTF8 (path.filename().string().c_str());
        if (kind == velmora::ExportKind::magicq && song != nullptr && song->map != nullptr)
        {
            // An exception leaving this block would end refresh halfway, with some controls new
            // and others old, so only the remark about left-out entries is given up and the file
            // name is still listed.
            try
            {
                const velmora::TimecodeFit fit (*song->map, s.timecode, s.projectOffset);
                if (fit.leftOut > 0)
                    name << " (" << juce::String::fromUTF8 (fit.left_out_text().c_str()) << ": left out)";
            }
            catch (const std::exception&)
            {
                // The export itself reports offsets that are not numbers.
            }
        }
        names.add (name);
    }
    const auto newFiles = names.isEmpty() ? juce::String ("Nothing is chosen: tick at least one of them.") : names.joinIntoString (",   ");
    const auto newFolder = s.folder.empty() ? juce::String ("No folder yet: choose one.")
                                            : juce::String::fromUTF8 (velmora::elide_middle (s.folder.string(), 96).c_str());
    const auto newNotes = placementText (s);

    juce::String newStatus;
    // Cancelling is told before any stage. The percent is cut, not rounded, so 0.427 shows 42 and
    // 0.999 still shows 99. Without a run the last summary is shown.
    if (run.running)
    {
        if (run.cancelling)
            newStatus = "Cancelling ...";
        else if (run.stage.isNotEmpty())
            newStatus = run.stage + " ... " + juce::String (static_cast<int> (run.progress * 100.0)) + " %";
        else
            newStatus = "Writing the files ...";
    }
    else
        newStatus = run.summary;

    std::vector<juce::String> texts;
    // The cast needs the marker format numbers to equal the matching ExportKind values, so the two
    // must be kept in step. The first text follows the chosen format and the other five are fixed.
    for (auto kind : { static_cast<velmora::ExportKind> (s.markersFormat), velmora::ExportKind::bars, velmora::ExportKind::hits, velmora::ExportKind::tempo_map,
                       velmora::ExportKind::timecode, velmora::ExportKind::click })
    {
        const auto text = velmora::export_kind_description (kind);
        // The length is passed along, so the text does not have to end in a zero byte.
        texts.emplace_back (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
    }
    // The sizes are compared first, which keeps the index below inside both lists. On the first
    // refresh the stored list is empty, so it is built then.
    bool rebuilt = texts.size() != descriptions.size();
    for (std::size_t i = 0; ! rebuilt && i < texts.size(); ++i)
        rebuilt = texts[i] != descriptions[i].text;
    if (rebuilt)
    {
        // The new entries have empty areas, so a layout has to follow; rebuilt in the condition
        // below makes sure of it.
        descriptions.clear();
        for (auto& text : texts)
            descriptions.push_back ({ text, {} });
    }

    // A height of 0 asks for a layout even when the texts are the same, as the box has no size to
    // show them in yet.
    if (newFiles != files || newFolder != folderLine || newNotes != notes || newStatus != status || rebuilt || getHeight() == 0)
    {
        files = newFiles;
        folderLine = newFolder;
        notes = newNotes;
        status = newStatus;
        mustLayout = true;
    }
    // Runs after all the texts are stored, and once at most, however many of them changed.
    if (mustLayout)
        layout();

    // The box's own painting: repainted only when something of it changed.
    const PaintKey drawn { s.markers, s.bars, s.hits, s.midi, s.ltc, s.click, std::llround (s.clickBeat * 100.0),
                           std::llround (s.clickBar * 100.0), s.markersFormat, run.progress };
    if (mustLayout || ! (drawn == painted))
    {
        // The marker and song levels are not part of this key: they stand in the texts of their
        // own buttons, which repaint themselves.
        painted = drawn;
        repaint();
    }
}

} // namespace vm_app
