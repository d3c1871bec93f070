#pragma once

// The card shown over the timeline while a song opens, and the tool row's colour swatch.

#include "app/editor/EditorComponent.h"

namespace vm_app
{

/** "Opening" and the file's name, the stage and a progress bar, with a Cancel button. While the
    stage gives no percent, or no more than the 0 it starts with, a stretch of the bar sweeps
    along it, so that a long stage does not look like a hang. */
class EditorComponent::StatusPanel : public juce::Component,
                                     private juce::Timer
{
public:
    /** cancelAction runs when Cancel is clicked. */
    explicit StatusPanel (std::function<void()> cancelAction);

    /** Stores what the card shows and repaints when it changed. */
    void setProgress (const OpenProgress& progress);

    [[nodiscard]] juce::TextButton& cancelButton() noexcept { return cancel; }

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;
    /** @internal */
    void resized() override;
    /** @internal */
    void visibilityChanged() override;

private:
    void timerCallback() override;
    /** Runs the sweep's timer while the card shows a stage without a percent. */
    void updateSweep();
    /** Whether the stage shown has no percent to fill the bar with. */
    [[nodiscard]] bool sweeps() const noexcept;
    [[nodiscard]] juce::Rectangle<float> trackArea() const;

    juce::TextButton cancel { "Cancel" };
    OpenProgress shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusPanel)
};

/** The colour of the selected markers or section, with a chevron to open the colour menu. */
class EditorComponent::SwatchButton : public juce::Button
{
public:
    SwatchButton();

    /** The colour shown; one of alpha 0 shows none. Repaints when it changed. */
    void setSwatchColour (juce::Colour colour);
    [[nodiscard]] juce::Colour swatchColour() const noexcept { return colour; }

    /** @internal */
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    juce::Colour colour { 0x00000000u };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwatchButton)
};

} // namespace vm_app
