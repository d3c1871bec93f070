/*
 * Builds a dialog of typed fields and two-state toggles and ties each to a setting held by the
 * processor or its editor model. The key string links the parts: the spec tables name it, the
 * widget callbacks pass it to applySetting(), store() checks and writes the value under it, and
 * settingText() reads it back for refreshValues(). After each attempt all widgets are refilled
 * from the settings, so a refused text disappears. Text rows must be built before the toggles, and
 * both before the first refill.
 */
#include "app/editor/SettingsBox.h"

#include "app/boxes/ShortcutRows.h"
#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Palette.h"
#include "app/look/TextMeasures.h"
#include "app/panels/TypedNumber.h"
#include "core/numbers/reference_numbers.h"
#include "core/time/timecode.h"

#include <cmath>
#include <optional>
#include <string_view>

namespace vm_app
{

namespace
{

// The fixed x positions below are cut for this width: a label runs from 24 to 388, a field from
// 400 to 510 and its unit from 520 to 700.
constexpr int boxWidth = 720;
constexpr int firstRowY = 66;
constexpr int rowStep = 38;

// One typed setting. The key has to match the literals in store() and settingText(); a key that
// neither knows gives an empty field that refuses every text.
struct RowSpec
{
    const char* key;
    const char* label;
    const char* unit;
};

// Table order is screen order. Six rows sit at y 66 to 256 in steps of 38, the five toggles follow
// at 294 to 446 and end at 474, just above the reset button at 484. One more row or toggle would
// land on that button, so resetY and paragraphY in the header have to grow by 38 with it.
constexpr RowSpec textRowSpecs[] = {
    { "nudge", "An arrow key moves the selected markers by", "milliseconds" },
    { "nudgeLarge", "... with Shift, by", "milliseconds" },
    { "nudgeFine", "... with Ctrl, by", "milliseconds" },
    { "snapRadius", "A marker snaps to a beat or hit within", "pixels" },
    { "namePattern", "A new marker is named", "{n} is its number" },
    { "latencyTrim", "Live marker offset", "milliseconds" },
};

struct ToggleSpec
{
    const char* key;
    const char* caption;
    const char* tooltip;
};

// The timecode toggle stands for the words "down" (ticked) and "nearest"; the others stand for
// "on" and "off".
constexpr ToggleSpec toggleSpecs[] = {
    { "timecodeFrame", "Timecode: round down to the frame, as DAW rulers show it (off: round to the nearest frame)",
      "Rounded down, a marker gets the frame it falls in. Rounded to the nearest, about half of all markers move one "
      "frame later" },
    { "showPulse", "Show mode: pulse on the beat (off: only the counter changes)",
      "In Show mode, a soft glow on each beat and a stronger one on the downbeat, never a flash of the screen. Off: "
      "only the counter changes" },
    { "detectSections", "Detect sections when analysing (off: a new analysis has no sections)",
      "A new analysis (opening a song with no beat map, or Re-analyse) finds the song's sections and names them in "
      "the section band. Off: it finds the energy and no section; Detect sections in the section band's menu still "
      "makes them" },
    { "findVocals", "Find the vocals when analysing (off: a new analysis has no Vocals lane)",
      "A new analysis (opening a song with no beat map, or Re-analyse) also finds where someone sings: the Vocals "
      "lane, and Vocals in / out in Suggest cues. Off: the analysis is made as before, without them" },
    { "fastAnalysis",
      "Fast analysis (single pass): for slower computers (off: three passes, better bar lines, about three times "
      "longer)",
      "A new analysis (opening a song with no beat map, or Re-analyse) reads the song in a single pass: about three "
      "times faster, for an older computer. Off: three passes, the song also played at 96 % and 104 % and the "
      "average taken, which gives better bar lines and fewer wrong time-signature changes" },
};

const char* const standaloneParagraph =
    "Live marker offset: a marker added while the song plays lands later by this much. It goes where the song was "
    "heard when the key went down; the delay of the audio device is taken off already. If your markers still land "
    "early, raise it; if they land late, lower it (it may be below 0).";
const char* const pluginParagraph =
    "Live marker offset: a marker added while the DAW plays lands later by this much. It goes where the DAW's "
    "playhead was when the key went down. The delay of the DAW's audio output is not known to a plugin and is not "
    "taken off: if your markers land late, lower it by that delay (it may be below 0); if they land early, raise it.";

} // namespace

//==================================================================================================
EditorComponent::SettingsBox::SettingsBox (EditorComponent& owner)
    : editor (owner)
{
    setName ("settings box");
    for (auto* button : { &closeButton, &resetButton })
    {
        // Keeps the keyboard focus off the buttons, so Return or Space does not press one.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
    // addToggles() starts below the last text row, so the text rows have to exist first.
    addTextRows();
    addToggles();

    resetButton.setBounds (24, resetY, 130, 28);
    resetButton.setTooltip ("The side panel, the lanes and the marker list back to their first sizes (Ctrl+Shift+B)");
    resetButton.onClick = [this] { editor.resetLayout(); };

    // Laid out before setSize(), as the box's height depends on it, and at 672, the width paint()
    // draws it in (720 - 48).
    paragraph = layoutText (editor.processor.isStandalone() ? standaloneParagraph : pluginParagraph,
                            Look::uiFont (12.0f, 0), palette::textFaint, 672.0f);
    closeButton.setBounds (616, 16, 80, 28);
    closeButton.onClick = [this] {
        if (isVisible())
            editor.setSettingsShown (false);
    };
    // Rounding up keeps the last line whole: a paragraph 43.2 high gives 528 + 44 + 22 = 594.
    setSize (boxWidth, paragraphY + static_cast<int> (std::ceil (paragraph.getHeight())) + 22);
    refreshValues();
}

// Creates one field per spec and wires it to applySetting() with its key. Return applies the text
// whether or not it was edited, losing the focus applies it only when typed is set, and Escape
// refills every field from the settings and so drops the edit.
void EditorComponent::SettingsBox::addTextRows()
{
    int y = firstRowY;
    for (const auto& spec : textRowSpecs)
    {
        TextRow row { spec.key, spec.label, spec.unit, y, std::make_unique<juce::TextEditor> (spec.key) };
        // Refers to the editor on the heap, not to the row. The callbacks may keep this reference
        // because moving the row, or the vector growing, leaves the editor where it is.
        auto& field = *row.field;
        field.setMultiLine (false);
        field.setFont (Look::uiFont (12.0f, 0));
        field.setJustification (juce::Justification::centredLeft);
        field.setSelectAllWhenFocused (true);
        field.setBounds (400, y, 110, 28);
        const juce::String key = spec.key;
        // The position push_back gives this row below. The callbacks hold it instead of a
        // reference to the row, which would dangle when the vector reallocates; it stays right
        // only while rows are neither erased nor reordered.
        const auto index = rows.size();
        field.onTextChange = [this, index] { rows[index].typed = true; };
        // Applying refills the fields and clears typed, so a focus loss that follows does not
        // apply the same text again.
        field.onReturnKey = [this, key, &field] { applySetting (key, field.getText()); };
        // Passing through a field without typing chooses nothing.
        field.onFocusLost = [this, key, index, &field] {
            if (rows[index].typed)
                applySetting (key, field.getText());
        };
        field.onEscapeKey = [this] { refreshValues(); };
        addAndMakeVisible (field);
        rows.push_back (std::move (row));
        y += rowStep;
    }
}

void EditorComponent::SettingsBox::addToggles()
{
    // Needs at least one text row. The last one is at 66 + 5 * 38 = 256, so the first toggle lands
    // at 294.
    int y = rows.back().y + rowStep;
    for (const auto& spec : toggleSpecs)
    {
        ToggleRow row { spec.key, std::make_unique<juce::ToggleButton> (spec.caption) };
        auto& toggle = *row.toggle;
        toggle.setTooltip (spec.tooltip);
        toggle.setWantsKeyboardFocus (false);
        toggle.setBounds (22, y, 672, 28);
        const juce::String key = spec.key;
        toggle.onClick = [this, key, &toggle] {
            // The click has already flipped the toggle, so this is the state asked for. If the
            // setting does not take it, the refill in applySetting() flips the toggle back.
            const bool on = toggle.getToggleState();
            applySetting (key, key == "timecodeFrame" ? (on ? "down" : "nearest") : (on ? "on" : "off"));
        };
        addAndMakeVisible (toggle);
        toggles.push_back (std::move (row));
        y += rowStep;
    }
}

//==================================================================================================
bool EditorComponent::SettingsBox::applySetting (const juce::String& key, const juce::String& text)
{
    const bool taken = store (key, text);
    refreshValues();
    return taken;
}

// Finds the branch for the key, checks the text there, and either writes the value or, when it
// equals the one held, only reports the choice through settingChosen(). False means nothing was
// written: an unknown key, a wrong word, a name pattern that is too long or a number that is
// unreadable or out of range.
bool EditorComponent::SettingsBox::store (const juce::String& key, const juce::String& text)
{
    auto& processor = editor.processor;
    auto& model = processor.editorModel();
    const auto trimmed = text.trim();

    if (key == "namePattern")
    {
        // The pattern is used as typed, not trimmed, so spaces at either end are kept and count
        // towards the 60. An empty pattern is taken.
        if (text.length() > 60)
            return false;
        const auto pattern = text.toStdString();
        if (pattern != model.markerNamePattern)
        {
            model.markerNamePattern = pattern;
            processor.settingsChanged();
        }
        else
            processor.settingChosen ("markerNamePattern");
        return true;
    }

    const auto word = trimmed.toStdString();
    // Gives no value for anything but the two exact lower-case words, so the caller can tell "off"
    // from a text to refuse.
    const auto onOff = [&word] () -> std::optional<bool> {
        if (word == "on")
            return true;
        if (word == "off")
            return false;
        return std::nullopt;
    };
    if (key == "timecodeFrame")
    {
        if (word != "down" && word != "nearest")
            return false;
        const auto rounding = word == "down" ? velmora::timecode_rounding_down : velmora::timecode_rounding_nearest;
        if (rounding == processor.markerListModel().timecode.rounding)
            processor.settingChosen ("timecodeRounding");
        else
            processor.setTimecodeRounding (rounding);
        return true;
    }
    struct Switch
    {
        const char* name; ///< the box's key and the file's
        void (Processor::*set) (bool);
        bool (Processor::*get)() const noexcept;
    };
    // One name serves as the key and as the argument of settingChosen(), so both have to be the
    // same word here, unlike "timecodeFrame" and "timecodeRounding" above.
    const Switch switches[] = {
        { "showPulse", &Processor::setShowPulse, &Processor::pulseShown },
        { "detectSections", &Processor::setDetectSections, &Processor::sectionsDetected },
        { "findVocals", &Processor::setFindVocals, &Processor::vocalsFound },
        { "fastAnalysis", &Processor::setFastAnalysis, &Processor::analysisFast },
    };
    for (const auto& [name, set, get] : switches)
        if (key == name)
        {
            const auto on = onOff();
            if (! on)
                return false;
            if (*on == (processor.*get)())
                processor.settingChosen (name);
            else
                (processor.*set) (*on);
            return true;
        }

    // The limits are in the unit the user types, and scale divides that into the unit of the
    // stored value. For nudge, a typed 20 is checked against 0.1 to 10000 and kept as 20 / 1000 =
    // 0.02 seconds.
    struct NumberKey
    {
        const char* name;
        const char* fileKey;
        double lowest;
        double highest;
        double scale;
        double* stored;
    };
    // Only the live marker offset may be zero or negative. The pointers lead into the model, so
    // writing through one changes the setting itself.
    const NumberKey numbers[] = {
        { "nudge", "nudgeSeconds", 0.1, 10000.0, 1000.0, &model.nudgeSeconds },
        { "nudgeLarge", "nudgeLargeSeconds", 0.1, 60000.0, 1000.0, &model.nudgeLargeSeconds },
        { "nudgeFine", "nudgeFineSeconds", 0.1, 1000.0, 1000.0, &model.nudgeFineSeconds },
        { "snapRadius", "snapRadiusPixels", 1.0, 100.0, 1.0, &model.snapRadiusPixels },
        { "latencyTrim", "latencyTrimSeconds", -1000.0, 1000.0, 1000.0, &model.latencyTrimSeconds },
    };
    for (const auto& number : numbers)
        if (key == number.name)
        {
            const auto value = readTypedNumber (word, true);
            if (! value || *value < number.lowest || *value > number.highest)
                return false;
            // For snapRadius this holds pixels, as its scale is 1.
            const double seconds = *value / number.scale;
            // An exact comparison is enough for a retyped number: 20 / 1000 gives the same double
            // each time.
            if (seconds != *number.stored)
            {
                *number.stored = seconds;
                processor.settingsChanged();
            }
            else
                processor.settingChosen (number.fileKey);
            return true;
        }
    return false;
}

// Reads from where store() writes, in the units and words of the box: seconds become milliseconds,
// switches become "on" or "off".
juce::String EditorComponent::SettingsBox::settingText (const juce::String& key) const
{
    const auto& processor = editor.processor;
    const auto& model = editor.processor.editorModel();
    const auto ms = [] (double seconds) { return utf8Text (millisecondsText (seconds)); };
    const auto onOff = [] (bool on) { return juce::String (on ? "on" : "off"); };
    if (key == "nudge")
        return ms (model.nudgeSeconds);
    if (key == "nudgeLarge")
        return ms (model.nudgeLargeSeconds);
    if (key == "nudgeFine")
        return ms (model.nudgeFineSeconds);
    if (key == "latencyTrim")
        return ms (model.latencyTrimSeconds);
    // Only the shown text is rounded: a radius of 7.5 in the model reads as 8 here and stays 7.5.
    if (key == "snapRadius")
        return utf8Text (velmora::py_fixed (std::round (model.snapRadiusPixels), 0));
    if (key == "namePattern")
        return utf8Text (model.markerNamePattern);
    if (key == "timecodeFrame")
        return editor.processor.markerListModel().timecode.rounding == velmora::timecode_rounding_down ? "down" : "nearest";
    if (key == "showPulse")
        return onOff (processor.pulseShown());
    if (key == "detectSections")
        return onOff (processor.sectionsDetected());
    if (key == "findVocals")
        return onOff (processor.vocalsFound());
    if (key == "fastAnalysis")
        return onOff (processor.analysisFast());
    return {};
}

// Fills the widgets without notifications. A notifying setText() would mark the field as typed,
// and a notifying setToggleState() would run onClick, which applies the setting and comes back
// here.
void EditorComponent::SettingsBox::refreshValues()
{
    for (auto& row : rows)
    {
        row.field->setText (settingText (row.key), juce::dontSendNotification);
        row.typed = false;
    }
    for (auto& row : toggles)
    {
        const auto text = settingText (row.key);
        row.toggle->setToggleState (text == "down" || text == "on", juce::dontSendNotification);
    }
    repaint();
}

// Feeds only the note painted beside the live marker offset; it neither changes that offset nor
// reaches a setting.
void EditorComponent::SettingsBox::setDeviceLatency (double seconds)
{
    if (seconds == deviceLatency)
        return;
    deviceLatency = seconds;
    repaint();
}

// The box keeps ownership. The pointer holds for the box's lifetime, as rows are added only during
// construction.
juce::TextEditor* EditorComponent::SettingsBox::fieldFor (const juce::String& key) const
{
    for (const auto& row : rows)
        if (row.key == key)
            return row.field.get();
    return nullptr;
}

juce::ToggleButton* EditorComponent::SettingsBox::toggleFor (const juce::String& key) const
{
    for (const auto& row : toggles)
        if (row.key == key)
            return row.toggle.get();
    return nullptr;
}

// Labels, units and notes are painted rather than being child components, so they use the same
// row.y and resetY that place the widgets.
void EditorComponent::SettingsBox::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getLocalBounds());
    g.setColour (palette::text);
    g.setFont (Look::uiFont (15.0f, 2));
    g.drawText ("Settings", juce::Rectangle<int> (24, 16, 400, 28), juce::Justification::centredLeft, true);

    for (const auto& row : rows)
    {
        g.setColour (palette::text);
        g.setFont (Look::uiFont (12.0f, 0));
        g.drawText (row.label, juce::Rectangle<int> (24, row.y, 364, 28), juce::Justification::centredLeft, true);
        auto note = row.unit;
        // At the initial delay of 0 the note is the unit alone.
        if (row.key == "latencyTrim" && deviceLatency > 0.0)
            note += " (the device: " + utf8Text (millisecondsText (deviceLatency)) + " ms)";
        g.setColour (palette::textFaint);
        g.setFont (Look::uiFont (11.0f, 0));
        g.drawText (note, juce::Rectangle<int> (520, row.y, getWidth() - 540, 28), juce::Justification::centredLeft, true);
    }
    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f, 0));
    g.drawText ("The side panel, the lanes and the marker list back to the sizes they first had",
                juce::Rectangle<int> (166, resetY, getWidth() - 190, 28), juce::Justification::centredLeft, true);
    paragraph.draw (g, juce::Rectangle<float> (24.0f, static_cast<float> (paragraphY), static_cast<float> (getWidth() - 48),
                                               paragraph.getHeight()));
}

} // namespace vm_app
