#pragma once

// The colour chooser that "Another colour..." opens.

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <optional>

namespace vm_app
{

class ColourBox : public juce::Component
{
public:
    /** result hears the chosen colour, always opaque, or nothing after Cancel. The box does not
        remove itself: its owner deletes it after the result. */
    ColourBox (juce::Colour first, std::function<void (std::optional<juce::Colour>)> result);

    [[nodiscard]] juce::ColourSelector& selector() noexcept { return colours; }

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    juce::ColourSelector colours { juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders
                                       | juce::ColourSelector::showColourspace,
                                   4, 7 };
    juce::TextButton useButton { "Use this colour" };
    juce::TextButton cancelButton { "Cancel" };
    std::function<void (std::optional<juce::Colour>)> onResult;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourBox)
};

} // namespace vm_app
