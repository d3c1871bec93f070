#pragma once

// The caption buttons of the custom window frame: minimise, maximise or restore, close.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vm_app
{

/** Named "Minimise", "Maximise" (or "Restore" while maximised) or "Close"; takes no keyboard
    focus. Lit while under the mouse or pressed: the close kind shows a white cross on red. */
class WindowButton : public juce::Button // JUCE 7's Button is already a SettableTooltipClient
{
public:
    /** kind 0 minimise, 1 maximise, 2 close. */
    explicit WindowButton (int kind);

    /** When it differs: stores it, renames the maximise kind, repaints. */
    void setMaximised (bool isMaximised);

    [[nodiscard]] int getKind() const noexcept { return kind; }
    [[nodiscard]] bool isMaximised() const noexcept { return maximised; }

private:
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    int kind;
    bool maximised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowButton)
};

} // namespace vm_app
