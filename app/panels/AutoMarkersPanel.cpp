/*
 * Connects the panel's controls to the automatic marker form that the processor holds. The
 * constructor gives each control a handler that writes the form, mostly followed by changed(),
 * which renews the preview and then calls refresh(). refresh() goes the other way: it copies form,
 * model and preview into the controls without notifications, so the two directions do not feed
 * each other. It searches for a new layout and repaints only when something that matters to them
 * differs.
 */
#include "app/panels/AutoMarkersPanel.h"

#include "app/look/ColourHelpers.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/PopupMenus.h"
#include "app/look/Styles.h"
#include "app/panels/TypedNumber.h"
#include "core/hits/hit_names.h"

#include <cmath>

namespace vm_app
{

namespace
{

// Used both when One is chosen before any colour was picked and for the swatch while the form has
// none, so the two agree.
constexpr auto defaultColour = markerSwatches[0].hex;

// Only a count of exactly 1 takes the singular, so 0 reads "Add 0 markers".
juce::String countText (const char* verb, std::int64_t count)
{
    return juce::String (verb) + " " + juce::String (count) + (count == 1 ? " marker" : " markers");
}

} // namespace

AutoMarkersPanel::AutoMarkersPanel (Processor& owner)
    : processor (owner)
{
    // A click that lands on no field leaves the keyboard where it was; JUCE would otherwise
    // hand it to the panel's first text field, and the editor's shortcuts would type into it.
    setMouseClickGrabsKeyboardFocus (false);
    // The handlers below hold references into this form, so it must stay at the same place for as
    // long as the panel lives.
    auto& form = processor.autoMarkerForm();
    auto kindChip = [this, &form] (juce::TextButton& chip, int kind, const juce::String& tip) {
        setUp (chip, chip.getButtonText(), tip);
        makeSegment (chip);
        chip.onClick = [this, &form, kind] { form.kind = kind; changed(); };
    };
    kindChip (suggested, 3, "Suggest cues (Ctrl+Shift+M): markers for a draft cue list at the section starts, the fills "
                            "that lead into a section and the big hits");
    kindChip (hits, 0, {});
    kindChip (bars, 1, {});
    kindChip (sections, 2, {});

    auto rangeChip = [this, &form] (juce::TextButton& chip, int range, const juce::String& tip) {
        setUp (chip, chip.getButtonText(), tip);
        makeSegment (chip);
        chip.onClick = [this, &form, range] { form.range = range; changed(); };
    };
    rangeChip (whole, 0, {});
    rangeChip (section, 1, "The selected section: click one in the section band");
    rangeChip (selected, 2, "From the first to the last selected marker");

    auto toggle = [this] (juce::ToggleButton& button, bool& field, const juce::String& tip) {
        setUp (button, button.getButtonText(), tip);
        // field is a reference to a member of the form, so the click writes straight into it.
        button.onClick = [this, &button, &field] { field = button.getToggleState(); changed(); };
    };
    toggle (sectionStarts, form.sections,
            "A marker at the start of each section, named after it and in its colour (the song's own sections, or the "
            "sections Velmora detected)");
    toggle (fills, form.fills, "A marker named Fill where a fill leads into a section");
    toggle (bigHits, form.hits,
            "A marker named Hit at the hits that stand out most, where the song's energy jumps (a stab after a quiet "
            "passage)");
    toggle (vocals, form.vocals,
            "A marker named Vocals in where the singing clearly starts after at least 4 bars without it, and Vocals "
            "out where it stops before 4 bars without it; one of each in a section at most, none at Few (the song "
            "needs its vocals: Re-analyse finds them)");
    toggle (signatureOnly, form.signatureChangesOnly, {});
    toggle (skip, form.skipNear,
            "A place that has a marker within so many milliseconds is left alone. Off: a marker is added there all "
            "the same. Nothing you placed is ever moved or deleted.");
    setUp (perHit, perHit.getButtonText(),
           "A fill is a row of quick hits in one lane. On: a marker at each of its hits. Off: one marker, at its "
           "first hit");
    perHit.onClick = [this, &form] { form.runs = perHit.getToggleState() ? 1 : 0; changed(); };
    setUp (previewFirst, previewFirst.getButtonText(), {});
    // Whether the preview is on belongs to the processor and not to the form, so it goes through a
    // setter.
    previewFirst.onClick = [this] { processor.setAutoMarkerPreviewOn (previewFirst.getToggleState()); changed(); };

    setUp (detect, "Detect sections", {});
    // setUp() has just shown it; refresh() shows it again when the song has no sections.
    detect.setVisible (false);
    detect.onClick = [this] { processor.detectSections(); changed(); };

    auto densityChip = [this, &form] (juce::TextButton& chip, int density, const juce::String& tip) {
        setUp (chip, chip.getButtonText(), tip);
        makeSegment (chip);
        chip.onClick = [this, &form, density] { form.density = density; changed(); };
    };
    densityChip (few, 0, "At most one fill or hit marker in any minute, and no Vocals in or out. Section starts always count");
    densityChip (normal, 1, "At most two fill, hit or vocals markers in any minute. Section starts always count");
    densityChip (many, 2, "At most four fill, hit or vocals markers in any minute. Section starts always count");

    sensitivity.setSliderStyle (juce::Slider::LinearHorizontal);
    sensitivity.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    sensitivity.setRange (0.0, 100.0, 1.0);
    sensitivity.setTitle ("Sensitivity");
    sensitivity.setName ("sensitivity");
    sensitivity.setTooltip ("Sensitivity: which hits become markers, the same as the slider over the lanes (moving one "
                            "moves the other). 0: only the hits that stand out most; 100: every hit");
    sensitivity.setWantsKeyboardFocus (false);
    sensitivity.setMouseClickGrabsKeyboardFocus (false);
    sensitivity.onValueChange = [this] {
        // The slider runs opposite to the stored value: 80 on the slider stores 0.2, and 100
        // stores 0.
        processor.setSensitivity (1.0 - std::clamp (sensitivity.getValue(), 0.0, 100.0) / 100.0);
        changed();
    };
    addAndMakeVisible (sensitivity);

    auto colouringChip = [this, &form] (juce::TextButton& chip, const juce::String& name, int colouring) {
        setUp (chip, name, {});
        makeSegment (chip);
        chip.onClick = [this, &form, colouring] {
            form.colouring = colouring;
            // One needs a colour to work with, but a colour chosen earlier is kept.
            if (colouring == 1 && ! form.colour.has_value())
                form.colour = defaultColour;
            changed();
        };
    };
    colouringChip (source, "source", 2);
    colouringChip (one, "One", 1);
    colouringChip (none, "None", 0);
    setUp (swatch, "swatch", "The one colour");
    swatch.getProperties().set ("swatch", true);
    swatch.onClick = [this] { pickColour(); };

    setUpField (pattern, "pattern", false);
    pattern.setTooltip ("{n} counts 1, 2, 3; {name} is what the hit, bar or section is called; also {lane}, {bar}, "
                        "{section}, {signature} (7/8) and {count} (how many hits a fill has). Empty: the name alone. "
                        "Example: {section} {name}");
    setUpField (every, "every", true);
    setUpField (near, "near", true);

    setUp (add, "Add", "Add them all, as one step that Ctrl+Z takes back");
    makePrimary (add);
    // The handler calls refresh() alone and leaves the preview request to the other handlers.
    add.onClick = [this] { processor.addAutoMarkers(); refresh(); };

    refresh();
}

AutoMarkersPanel::~AutoMarkersPanel() = default;

// Shared set-up for the buttons. None of them takes the keyboard focus, neither by Tab nor by a
// click, so using one does not pull the focus out of a text field or away from the editor. It also
// shows the button, so hiding one has to come afterwards.
void AutoMarkersPanel::setUp (juce::Button& button, const juce::String& name, const juce::String& tip)
{
    button.setName (name);
    button.setTooltip (tip);
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (button);
}

// Shared set-up for the text fields. key names the form value that commitField() writes, so it
// must be one of the three names known there.
void AutoMarkersPanel::setUpField (juce::TextEditor& field, const juce::String& key, bool rightAligned)
{
    field.setName (key);
    field.setFont (Look::uiFont (12.0f));
    field.setSelectAllWhenFocused (true);
    field.setIndents (8, 0);
    field.setJustification (rightAligned ? juce::Justification::centredRight : juce::Justification::centredLeft);
    // Return commits before onDone is called, while the field still has its text. If onDone moves
    // the focus, onFocusLost commits the same text once more, which stores the same value again.
    field.onReturnKey = [this, &field, key] {
        commitField (key, field.getText());
        if (onDone)
            onDone();
    };
    field.onFocusLost = [this, &field, key] { commitField (key, field.getText()); };
    field.onEscapeKey = [this] {
        refresh();
        if (onDone)
            onDone();
    };
    addAndMakeVisible (field);
}

// The preview has to be renewed first, because refresh() takes the summary, the counts and the Add
// button's state from it.
void AutoMarkersPanel::changed()
{
    processor.refreshAutoMarkerPreview();
    refresh();
}

// Reads a typed text into the form. Text that is no number or is out of range leaves the stored
// value as it was. changed() runs in either case, so a field that has lost the focus shows the
// stored value again instead of the rejected text.
void AutoMarkersPanel::commitField (const juce::String& key, const juce::String& text)
{
    auto& form = processor.autoMarkerForm();
    const auto typed = text.trim().toStdString();
    if (key == "pattern")
    {
        // The pattern is stored untrimmed, so spaces at its ends count; one longer than 200
        // characters is ignored.
        if (text.length() <= 200)
            form.pattern = text.toStdString();
    }
    else if (key == "every")
    {
        // The fraction is dropped after the check, so 2.7 becomes 2 and 10000.9 still passes as
        // 10000, the largest value kept.
        if (const auto value = readTypedNumber (typed, false); value.has_value() && *value >= 1.0 && *value < 10001.0)
            form.every = static_cast<std::int64_t> (std::floor (*value));
    }
    else if (key == "near")
    {
        // The field is in milliseconds and the form in seconds: 250 is stored as 0.25, and the
        // limit is ten seconds.
        if (const auto value = readTypedNumber (typed, false); value.has_value() && *value <= 10000.0)
            form.nearSeconds = *value / 1000.0;
    }
    changed();
}

// Offers the marker swatches in a menu at the swatch button. Choosing one also switches the
// colouring to the one colour.
void AutoMarkersPanel::pickColour()
{
    juce::PopupMenu menu;
    // Ids start at 1 because JUCE reports 0 for a menu closed without a choice.
    int id = 1;
    for (const auto& item : markerSwatches)
    {
        juce::PopupMenu::Item entry (item.name);
        entry.itemID = id++;
        entry.colour = colourFromHex (item.hex, juce::Colour (0xffe3e6ecu));
        menu.addItem (entry);
    }
    // The answer comes later, when the panel may already be gone, so the callback holds a weak
    // pointer and tests it first.
    showMenu (std::move (menu), *this, juce::PopupMenu::Options().withTargetComponent (&swatch),
              [weak = juce::Component::SafePointer<AutoMarkersPanel> (this)] (int result) {
                  // The bound of 8 has to follow the length of markerSwatches, since higher ids
                  // are ignored. Result 3 takes the entry at index 2.
                  if (weak == nullptr || result < 1 || result > 8)
                      return;
                  auto& form = weak->processor.autoMarkerForm();
                  form.colour = markerSwatches[static_cast<std::size_t> (result - 1)].hex;
                  form.colouring = 1;
                  weak->changed();
              });
}

// Keeps one chip for each lane of the current view, in lane order, so that a chip's index is also
// its lane's index. refresh() and the click handlers rely on that.
void AutoMarkersPanel::makeChips()
{
    const auto view = processor.editorModel().view;
    // The same view needs no new chips unless it has lanes and there are no chips yet. Without
    // this test each refresh would replace the chips, even under the mouse.
    if (view == chipsView && (! chips.empty() || view == nullptr || view->lanes.empty()))
        return;
    for (auto& chip : chips)
        removeChildComponent (chip.get());
    chips.clear();
    chipsView = view;
    if (view == nullptr)
        return;
    for (std::uint64_t i = 0; i < view->lanes.size(); ++i)
    {
        const auto& lane = view->lanes[i];
        auto chip = std::make_unique<Chip> (laneTitle (lane), laneColour (lane.name));
        chip->setTooltip ("Hits of this lane count while it is shown (its name beside the timeline does the same)");
        // The handler keeps the lane's index and looks the view up again at the click, because the
        // model may hold another view, or none, by then.
        chip->onClick = [this, i] {
            const auto& model = processor.editorModel();
            if (model.view == nullptr || i >= model.view->lanes.size())
                return;
            processor.setLaneShown (i, ! model.lane_shown (i));
            changed();
        };
        addAndMakeVisible (*chip);
        chips.push_back (std::move (chip));
    }
}

// Brings all controls in line with the form, the model and the preview. The order matters: the
// chips come first, then states and visibility, then the summary, and only then the layout, which
// reads visibility and summary. It is called after every change made in the panel, so it has to be
// cheap when little has changed.
void AutoMarkersPanel::refresh()
{
    makeChips();
    const auto& form = processor.autoMarkerForm();
    const auto& preview = processor.autoMarkerPreview();
    const auto& model = processor.editorModel();
    const int k = form.kind;

    suggested.setToggleState (k == 3, juce::dontSendNotification);
    hits.setToggleState (k == 0, juce::dontSendNotification);
    bars.setToggleState (k == 1, juce::dontSendNotification);
    sections.setToggleState (k == 2, juce::dontSendNotification);

    // Taken before anything is shown or hidden, to be compared further down. On the first run
    // perHit and every are both still visible, which no kind allows, so the first refresh does
    // search for a layout.
    const bool wereBigHits = bigHits.isVisible(), wasDetect = detect.isVisible(), wasSource = source.isVisible();
    const bool wasSwatch = swatch.isVisible(), wasPerHit = perHit.isVisible(), wasEvery = every.isVisible();

    // The suggestions find no section start in a song that has none, so Detect sections stands there.
    const bool noSections = k == 3 && model.map != nullptr && model.sections.empty();
    for (auto* shown : { static_cast<juce::Component*> (&bigHits), static_cast<juce::Component*> (&vocals),
                         static_cast<juce::Component*> (&few), static_cast<juce::Component*> (&normal),
                         static_cast<juce::Component*> (&many) })
        shown->setVisible (k == 3);
    sectionStarts.setVisible (k == 3 && ! noSections);
    fills.setVisible (k == 3 && ! noSections);

    sectionStarts.setToggleState (form.sections, juce::dontSendNotification);
    fills.setToggleState (form.fills, juce::dontSendNotification);
    bigHits.setToggleState (form.hits, juce::dontSendNotification);
    vocals.setToggleState (form.vocals, juce::dontSendNotification);
    few.setToggleState (form.density == 0, juce::dontSendNotification);
    normal.setToggleState (form.density == 1, juce::dontSendNotification);
    many.setToggleState (form.density == 2, juce::dontSendNotification);
    // Density limits the fills, hits and vocals but not the section starts, so it has no effect
    // when those three are off.
    const bool densityCounts = form.fills || form.hits || form.vocals;
    for (auto* chip : { &few, &normal, &many })
        chip->setEnabled (densityCounts);

    detect.setVisible (noSections);
    std::string reason;
    // A reason given by the processor replaces the usual tooltip, so a disabled button can tell
    // why.
    detect.setEnabled (processor.canDetectSections (&reason));
    detect.setTooltip (! reason.empty() ? juce::String (reason)
                                        : "Find the song's sections from its sound (as the section band's menu does): "
                                          "then the markers start at them");

    whole.setToggleState (form.range == 0, juce::dontSendNotification);
    section.setToggleState (form.range == 1, juce::dontSendNotification);
    selected.setToggleState (form.range == 2, juce::dontSendNotification);

    source.setToggleState (form.colouring == 2, juce::dontSendNotification);
    one.setToggleState (form.colouring == 1, juce::dontSendNotification);
    // Kind 1 hides the source button, so colouring 2 shows as None there. The form itself keeps
    // the 2, and source is lit again when another kind is chosen.
    none.setToggleState (form.colouring == 0 || (k == 1 && form.colouring == 2), juce::dontSendNotification);
    source.setVisible (k != 1);

    swatch.setColour (juce::TextButton::buttonColourId,
                      colourFromHex (form.colour.value_or (defaultColour), juce::Colour (0xffb8bfcbu)));
    swatch.setVisible (form.colouring == 1);

    perHit.setVisible (k == 0);
    sensitivity.setVisible (k == 0);
    sensitivity.setEnabled (model.view != nullptr && ! model.view->lanes.empty());
    // While the mouse holds the slider, its value is left alone, or the refresh that its own
    // movement sets off could pull it from under the hand.
    if (! sensitivity.isMouseButtonDown())
        sensitivity.setValue (velmora::hit_level_percent (model.hitSensitivity), juce::dontSendNotification);

    for (std::size_t i = 0; i < chips.size(); ++i)
    {
        // The flag still comes from the last layout; if a new search runs below, it settles the
        // chips' visibility again.
        chips[i]->setVisible (k == 0 && laneChipsShown);
        chips[i]->setToggleState (model.lane_shown (i), juce::dontSendNotification);
    }

    every.setVisible (k == 1);
    signatureOnly.setVisible (k == 1);
    perHit.setToggleState (form.runs == 1, juce::dontSendNotification);
    signatureOnly.setToggleState (form.signatureChangesOnly, juce::dontSendNotification);
    every.setEnabled (! form.signatureChangesOnly);

    skip.setToggleState (form.skipNear, juce::dontSendNotification);
    near.setEnabled (form.skipNear);
    previewFirst.setToggleState (processor.autoMarkerPreviewOn(), juce::dontSendNotification);

    // A field with the focus keeps what is being typed; a refresh would otherwise replace it in
    // the middle of a word. The two number fields follow the same rule.
    if (! pattern.hasKeyboardFocus (true))
        pattern.setText (form.pattern, juce::dontSendNotification);
    // The hint shows what an empty pattern amounts to for the current kind. For bars it also
    // depends on whether only signature changes are marked.
    const char* hint = k == 0   ? "{name}  (Snare, Kick fill ...)"
                       : k == 1 ? (form.signatureChangesOnly ? "{signature}  (7/8 ...)" : "Bar {bar}")
                       : k == 3 ? "{name}  (Intro, Drop, Fill, Hit ...)"
                                : "{name}  (the section's name)";
    pattern.setTextToShowWhenEmpty (hint, palette::textFaint);

    if (! every.hasKeyboardFocus (true))
        every.setText (juce::String (form.every), juce::dontSendNotification);
    if (! near.hasKeyboardFocus (true))
    {
        const double ms = form.nearSeconds * 1000.0;
        // The small tolerance absorbs rounding in the multiplication, so 0.25 shows as "250",
        // while 0.0125 shows one decimal as "12.5".
        near.setText (std::abs (ms - std::round (ms)) <= 0.000001 ? juce::String (static_cast<std::int64_t> (std::round (ms)))
                                                                  : juce::String (ms, 1),
                      juce::dontSendNotification);
    }

    const bool ready = preview.addsAnything;
    const auto toRemove = preview.takenAway;
    add.setEnabled (ready);
    // The caption tells what a click will do. With nothing to add and 5 to take away it reads
    // "Remove 5 markers"; with 1 to add it reads "Add 1 marker", whatever is taken away.
    add.setButtonText (! ready ? juce::String ("Add")
                       : preview.added == 0 && toRemove > 0 ? countText ("Remove", toRemove)
                                                            : countText ("Add", preview.added));

    const juce::String newSummary (preview.summary);
    // These stand for all the groups that come and go. The density buttons and vocals share the
    // condition of bigHits, and signatureOnly that of every, so they need no test of their own.
    const bool visibilityChanged = wereBigHits != (k == 3) || wasPerHit != (k == 0) || wasEvery != (k == 1)
                                   || wasDetect != detect.isVisible() || wasSource != source.isVisible()
                                   || wasSwatch != swatch.isVisible();
    bool laidOut = false;
    // A new summary may wrap to another height and so call for another size step. Readiness counts
    // because the summary's colour is set during the layout.
    if (newSummary != summary || ready != summaryReady || visibilityChanged)
    {
        summary = newSummary;
        summaryReady = ready;
        searchSteps();
        laidOut = true;
    }
    // Needed when no search ran; after one it finds the labels as they are and changes nothing.
    fitLabels();

    // The panel's own painting: repainted only when something of it changed.
    const PaintKey drawn { k, sensitivity.isEnabled(), velmora::hit_level_percent (model.hitSensitivity), form.signatureChangesOnly,
                           form.every, form.skipNear };
    // The key gathers the values that paint() reads straight from the form, the model and the
    // slider. A further value read there has to join the key, or its change would not show until
    // something else repaints the panel.
    if (laidOut || ! (drawn == painted))
    {
        painted = drawn;
        repaint();
    }
}

} // namespace vm_app
