/*
 * Keeps a playback speed as a whole percent and shows it as editable text. Typing changes only the
 * text until commitText() parses it, on Return or when the focus is lost; step() and setPercent()
 * change the stored speed directly. Steps and commits report through onSpeed while setPercent()
 * stays silent, so a listener may call it without starting a loop.
 */
#include "app/editor/SpeedField.h"

#include "app/look/Look.h"
#include "app/look/Palette.h"

#include <algorithm>

namespace vm_app
{

namespace
{

constexpr int wideIndent = 50;   // room for the painted "Speed" caption
constexpr int narrowIndent = 8;

} // namespace

SpeedField::SpeedField()
{
    setMultiLine (false);
    setFont (Look::uiFont (12.0f, 0));
    setJustification (juce::Justification::centredLeft);
    setSelectAllWhenFocused (true);
    // The filter acts on typed input; the space in "100 %" gets in because setText() bypasses it.
    setInputRestrictions (8, "0123456789%");
    setIndents (wideIndent, getTopIndent());
    setColour (backgroundColourId, palette::window);
    setColour (outlineColourId, palette::line);
    setColour (focusedOutlineColourId, palette::accent);
    setColour (textColourId, palette::text);
    setTitle ("Playback speed");
    onReturnKey = [this] {
        commitText();
        if (onDone)
            onDone();
    };
    // The text is restored before onDone, so a focus loss it causes commits the stored speed and
    // not the dropped text.
    onEscapeKey = [this] {
        setText (percentText(), juce::dontSendNotification);
        if (onDone)
            onDone();
    };
    onFocusLost = [this] { commitText(); };
    setText (percentText(), juce::dontSendNotification);
}

void SpeedField::setPercent (int newPercent)
{
    const int clamped = std::clamp (newPercent, 1, 200);
    if (clamped == speed && getText() == percentText())
        return;
    speed = clamped;
    // Text being edited is left alone; Escape then shows the new speed.
    if (! hasKeyboardFocus (true))
        showPercent();
}

void SpeedField::step (int delta)
{
    // Widened first so that a huge step cannot overflow before the clamp.
    speed = static_cast<int> (std::clamp (static_cast<long long> (speed) + delta, 1LL, 200LL));
    if (onSpeed)
        onSpeed (speed);
    showPercent();
    if (hasKeyboardFocus (true))
        selectAll();
}

void SpeedField::commitText()
{
    const auto digits = getText().retainCharacters ("0123456789");
    if (digits.isNotEmpty())
    {
        // "0" gives 1 and "350" gives 200. Testing the length first means getIntValue() never gets
        // a number above 999999.
        speed = digits.length() > 6 ? 200 : std::clamp (digits.getIntValue(), 1, 200);
        if (onSpeed)
            onSpeed (speed);
    }
    showPercent();
}

void SpeedField::setCompactForm (bool compact)
{
    if (compact == compactShown)
        return;
    compactShown = compact;
    setIndents (compact ? narrowIndent : wideIndent, getTopIndent());
    showPercent();
    repaint();
}

void SpeedField::showPercent()
{
    // Re-setting the text applies a changed indent as well.
    setText (percentText(), juce::dontSendNotification);
}

void SpeedField::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);
    // The caption spans x 10 to 50, but the compact text already starts at 8.
    if (compactShown)
        return;
    g.setFont (Look::uiFont (12.0f, 0));
    g.setColour (isEnabled() ? palette::textFaint : palette::textDisabled);
    g.drawText ("Speed", juce::Rectangle<int> (10, 0, 40, getHeight()), juce::Justification::centredLeft, false);
}

void SpeedField::focusGained (FocusChangeType cause)
{
    juce::TextEditor::focusGained (cause);
    selectAll();
}

} // namespace vm_app
