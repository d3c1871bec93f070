#pragma once

// The one-line bar over the timeline's hit-detection header: the hit sensitivity slider, its
// value and how many hits the lanes show of those found.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace vm_app
{

class Processor;

class HitsHeader : public juce::Component, public juce::TooltipClient
{
public:
    explicit HitsHeader (Processor& processor);

    /** Whether a lane has a row in the timeline's layout; empty: every lane has one. */
    std::function<bool (std::size_t)> hasRow;
    /** How many lanes, from the first, have rows in the timeline's layout, as the timeline lays
        them out. In place of hasRow when set: the summary is then counted again only when the
        lanes or their rows change, not at every refresh. */
    std::function<std::size_t()> rowCount;

    void refresh();
    void setCompact (bool compact);

    [[nodiscard]] const juce::String& valueText() const noexcept { return value; }
    [[nodiscard]] const juce::String& summaryText() const noexcept { return summary; }
    [[nodiscard]] juce::Slider& sensitivitySlider() noexcept { return slider; }
    /** How many lanes the summary's counts have walked over since the header was made. */
    [[nodiscard]] std::uint64_t lanesWalked() const noexcept { return walked; }

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    /** The summary of the shown lanes that have rows: the first rows of them, or those hasRow takes. */
    [[nodiscard]] juce::String summaryOf (std::optional<std::size_t> rows);

    Processor& processor;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    juce::String value, summary;
    /** The model's lane change count and the row count the summary was counted for. */
    std::optional<std::pair<std::uint64_t, std::size_t>> counted;
    std::uint64_t walked = 0;
    bool compact = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HitsHeader)
};

} // namespace vm_app
