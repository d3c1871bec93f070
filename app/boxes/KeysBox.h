#pragma once

// The keyboard shortcuts card.

#include "app/boxes/ShortcutRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vm_app
{

class KeysBox : public juce::Component
{
public:
    /** Lays the rows out (descriptions wrapped at 736 px, each row at least 18 px apart) and
        sizes the box 940 wide; Close calls closeAction. */
    KeysBox (const std::vector<ShortcutRow>& shortcuts, std::function<void()> closeAction);

    /** Lays the rows out again for a window that leaves most pixels of height: 18 px apart
        when the card then fits, else closer (16 px apart), so that every row stays in sight
        in the smallest editor. */
    void fitHeight (int most);

    /** The top of each row, in order. */
    [[nodiscard]] std::vector<float> rowTops() const;
    /** The description of each row, in order, as the card shows it. */
    [[nodiscard]] juce::StringArray descriptions() const;

    //==============================================================================================
    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    /** Places the rows from y 48, each the previous one's text height rounded up plus gap
        below it, at least least; sizes the box to the last row's end plus 10. */
    void placeRows (float gap, float least);

    struct Row
    {
        juce::String keys;
        juce::String text; ///< what description lays out
        juce::TextLayout description;
        float top = 0.0f;
    };

    juce::TextButton closeButton { "Close" };
    std::function<void()> onClose;
    std::vector<Row> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeysBox)
};

} // namespace vm_app
