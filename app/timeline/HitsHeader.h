#pragma once

// The one-line bar over the timeline's hit-detection header: the hit sensitivity slider, its
// value and how many hits the lanes show of those found.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vm_app
{

class Processor;

class HitsHeader : public juce::Component, public juce::TooltipClient
{
public:
    explicit HitsHeader (Processor& processor);

    /** Whether a lane has a row in the timeline's layout; empty: every lane has one. */
    std::function<bool (std::size_t)> hasRow;

    void refresh();
    void setCompact (bool compact);

    [[nodiscard]] const juce::String& valueText() const noexcept { return value; }
    [[nodiscard]] const juce::String& summaryText() const noexcept { return summary; }
    [[nodiscard]] juce::Slider& sensitivitySlider() noexcept { return slider; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    Processor& processor;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::String value, summary;
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitsHeader)
};

} // namespace vm_app
