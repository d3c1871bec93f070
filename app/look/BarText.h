#pragma once

// A caption-and-value readout for the tool row: the caption on the left, the value right-aligned.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

/** The label's own text is the caption, a space and the value; mouse clicks go through to the
    parent. The caller keeps the two texts short enough not to meet. */
class BarText : public juce::Label
{
public:
    BarText();

    /** When either text differs: stores both, sets the label's text (without notifying) and
        repaints. */
    void setTexts (const juce::String& caption, const juce::String& value);

    /** The value in the secondary text colour; repaints when it changes. */
    void setDim (bool isDim);

    [[nodiscard]] const juce::String& getCaption() const noexcept { return caption; }
    [[nodiscard]] const juce::String& getValue() const noexcept { return value; }
    [[nodiscard]] bool isDim() const noexcept { return dim; }

    /** Pixels kept free at each side of the text (8 each at first). */
    int leftInset = 8;
    int rightInset = 8;

private:
    void paint (juce::Graphics&) override;

    juce::String caption;
    juce::String value;
    bool dim = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarText)
};

} // namespace vm_app
