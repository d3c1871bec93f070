/*
 * Draws the card that reports a song being opened, and the colour button of the tool row.
 * setProgress stores the latest report and asks for a repaint; paint then works from that stored
 * report, filling the bar by the percent or letting a lit stretch run along it. A 30 Hz timer
 * drives the running stretch. updateSweep starts or stops that timer from the card's visibility
 * and the stored percent, so code that changes either of them has to call it afterwards.
 */
#include "app/editor/StatusPanel.h"

#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Palette.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

EditorComponent::StatusPanel::StatusPanel (std::function<void()> cancelAction)
{
    cancel.setWantsKeyboardFocus (false);
    cancel.setMouseClickGrabsKeyboardFocus (false);
    cancel.onClick = std::move (cancelAction);
    addAndMakeVisible (cancel);
}

void EditorComponent::StatusPanel::setProgress (const OpenProgress& progress)
{
    if (progress.name == shown.name && progress.stage == shown.stage && progress.percent == shown.percent)
        return;
    shown = progress;
    repaint();
    // Comes after shown is set, because sweeps reads it: going from 0 to 1 percent stops the
    // timer, and a new stage at 0 starts it again.
    updateSweep();
}

void EditorComponent::StatusPanel::visibilityChanged()
{
    updateSweep();
}

void EditorComponent::StatusPanel::updateSweep()
{
    if (isVisible() && sweeps())
    {
        // Starting a running timer restarts its interval, so reports arriving faster than one
        // every 33 ms could hold off the next frame again and again.
        if (! isTimerRunning())
            startTimerHz (30);
    }
    else
        stopTimer();
}

bool EditorComponent::StatusPanel::sweeps() const noexcept
{
    // The helper sends 0 as a stage begins, and most stages send nothing more until the next
    // begins (reading, resampling, the spectrogram, the transients): drawn as an empty bar, a
    // stage of several seconds would look like a hang.
    return shown.percent <= 0;
}

void EditorComponent::StatusPanel::timerCallback()
{
    // paint takes the stretch's position from the clock, so a late tick makes it jump ahead rather
    // than run slower.
    repaint (trackArea().getSmallestIntegerContainer());
}

juce::Rectangle<float> EditorComponent::StatusPanel::trackArea() const
{
    // The bar ends 16 pixels before Cancel: in a card 420 wide it runs from 24 to 280 and the
    // button starts at 296. Below a width of 164 it is empty rather than negative.
    return { 24.0f, 90.0f, static_cast<float> (std::max (getWidth() - 164, 0)), 6.0f };
}

void EditorComponent::StatusPanel::resized()
{
    cancel.setBounds (getWidth() - 124, 78, 100, 30);
}

void EditorComponent::StatusPanel::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getLocalBounds());
    const int w = getWidth();
    g.setFont (Look::uiFont (15.0f, 2));
    g.setColour (palette::text);
    g.drawText ("Opening " + shown.name, juce::Rectangle<int> (24, 18, w - 48, 26), juce::Justification::centredLeft,
                true);

    auto stage = shown.stage;
    if (shown.percent >= 1 && shown.percent <= 99)
        stage << "   " << shown.percent << " %";
    g.setFont (Look::uiFont (12.0f, 0));
    g.setColour (palette::textDim);
    g.drawText (stage, juce::Rectangle<int> (24, 48, w - 48, 22), juce::Justification::centredLeft, true);

    const auto track = trackArea();
    g.setColour (palette::hover);
    g.fillRoundedRectangle (track, 3.0f);
    if (sweeps())
    {
        // A stretch of a quarter of the bar crosses it every 1.6 s; what leaves on the right comes
        // back on the left, so the bar never looks empty for a moment, as if the work had stopped.
        constexpr double periodMs = 1600.0;
        const auto phase = static_cast<float> (std::fmod (juce::Time::getMillisecondCounterHiRes(), periodMs) / periodMs);
        const float stretch = track.getWidth() / 4.0f;
        const float x = track.getX() + phase * track.getWidth();
        g.setColour (palette::accent);
        // With a bar from 24 to 280 and a phase of 0.9, the first copy shows 254.4 to 280 and the
        // second 24 to 62.4, together the full 64 pixels.
        for (const float start : { x, x - track.getWidth() })
        {
            const auto lit = juce::Rectangle<float> (start, track.getY(), stretch, track.getHeight()).getIntersection (track);
            if (! lit.isEmpty())
                g.fillRoundedRectangle (lit, std::min (3.0f, lit.getWidth() / 2.0f));
        }
        return;
    }
    const float filled = std::max (static_cast<float> (std::clamp (shown.percent, 0, 100)) * track.getWidth() / 100.0f,
                                   0.0f);
    g.setColour (palette::accent);
    g.fillRoundedRectangle (track.withWidth (filled), 4.0f);
}

//==================================================================================================
EditorComponent::SwatchButton::SwatchButton() : juce::Button ("Colour")
{
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void EditorComponent::SwatchButton::setSwatchColour (juce::Colour newColour)
{
    if (newColour == colour)
        return;
    colour = newColour;
    repaint();
}

void EditorComponent::SwatchButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool enabled = isEnabled();
    if (enabled && (highlighted || down))
    {
        g.setColour (palette::hover);
        g.fillRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f);
    }
    const auto square = juce::Rectangle<float> (9.0f, (static_cast<float> (getHeight()) - 12.0f) / 2.0f, 12.0f, 12.0f);
    // Filling with a colour of alpha 0 would leave no mark at all, so that case and the disabled
    // button go to paintSwatch with a palette colour.
    if (enabled && colour.getAlpha() != 0)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (square, 3.0f);
    }
    else
        paintSwatch (g, square, enabled ? palette::markerDefault : palette::textDisabled, 3.0f);
    drawIcon (g, 5, { 25.0f, 0.0f, 13.0f, static_cast<float> (getHeight()) },
              enabled ? palette::textFaint : palette::textDisabled);
}

} // namespace vm_app
