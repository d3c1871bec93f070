#pragma once

// The editor's in-window question: a card with a title, a wrapped body and a right-aligned row
// of buttons, one of which may be the primary one that Return presses.

#include "app/editor/EditorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vm_app
{

class EditorComponent::PromptBox : public juce::Component
{
public:
    /** Given a button's action when the button is pressed. */
    using Runner = std::function<void (std::function<void()>)>;

    PromptBox();

    /** Loads the question: lays its body out, makes its buttons (the previous ones go) and
        sizes the box, 620 wide. */
    void ask (Prompt question, Runner runner);

    /** The question loaded last. */
    [[nodiscard]] const Prompt& question() const noexcept { return asked; }
    /** The buttons of the question, left to right. */
    [[nodiscard]] const std::vector<std::unique_ptr<juce::TextButton>>& buttons() const noexcept { return made; }
    /** Hands the action of the first button of exactly that caption to the runner; false when
        there is none. */
    bool press (const juce::String& caption);

    /** @internal */
    void paint (juce::Graphics& g) override;

private:
    Prompt asked;
    Runner run;
    juce::TextLayout body;
    std::vector<std::unique_ptr<juce::TextButton>> made;
    std::vector<std::unique_ptr<juce::TextButton>> retired;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PromptBox)
};

} // namespace vm_app
