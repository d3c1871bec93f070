#pragma once

// The playback speed field of the top bar: a whole percent from 1 to 200, typed or stepped,
// shown as the number followed by " %".

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vm_app
{

class SpeedField : public juce::TextEditor
{
public:
    /** Shows "100 %"; Return and losing the focus commit the text, Escape restores it. */
    SpeedField();

    /** Clamps to 1..200; when the value or the shown text differs, stores it and, unless the
        field has the keyboard focus, shows it. Never calls onSpeed. */
    void setPercent (int newPercent);

    /** Moves the speed by delta, clamped to 1..200, calls onSpeed with it and shows it; while
        focused the text is selected again. */
    void step (int delta);

    /** Takes the typed digits: none keep the speed and call nothing; up to 6 digits give their
        number clamped to 1..200, more give 200; the result is stored and handed to onSpeed
        (also when it did not change). In every case the text shows the stored speed again. */
    void commitText();

    /** The top bar's narrow form (level 2 and up): indent 8 instead of 50 and no "Speed"
        caption; rewrites the text when the form changes. */
    void setCompactForm (bool compact);

    [[nodiscard]] int percent() const noexcept { return speed; }
    [[nodiscard]] bool compactForm() const noexcept { return compactShown; }

    /** Called with a committed or stepped speed. */
    std::function<void (int)> onSpeed;
    /** Called when editing ends by Return or Escape. */
    std::function<void()> onDone;
    /** Called after a plain Space has committed the text; the key still reaches the editor. */
    std::function<void()> onSpace;

    /** Up and Down step by 1 (Shift: 10) while enabled; a plain Space commits and goes on. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** The vertical wheel steps by 1 (Shift: 10) in its direction while enabled. */
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** @internal */
    void paintOverChildren (juce::Graphics& g) override;
    /** @internal */
    void focusGained (FocusChangeType cause) override;

private:
    void showPercent();
    [[nodiscard]] juce::String percentText() const { return juce::String (speed) + " %"; }

    int speed = 100;
    bool compactShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeedField)
};

} // namespace vm_app
