/*
 * Shows a question with buttons and passes the chosen action to a runner instead of calling it
 * itself. ask builds the whole card from the prompt, from the wrapped text down to the button row
 * and the final size; a click and press then both end in the runner. Since a runner may load
 * another question while it is still running, both work on copies of what ask would replace.
 */
#include "app/editor/PromptBox.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"

#include <algorithm>
#include <cmath>

namespace vm_app
{

namespace
{

constexpr int boxWidth = 620;
constexpr int rowRight = 604;
constexpr int buttonGap = 8;

} // namespace

EditorComponent::PromptBox::PromptBox()
{
    setName ("prompt box");
}

void EditorComponent::PromptBox::ask (Prompt question, Runner runner)
{
    // A button's own click may load the next question, so its buttons live on until the one after.
    retired.clear();
    for (auto& button : made)
    {
        removeChildComponent (button.get());
        retired.push_back (std::move (button));
    }
    made.clear();
    asked = std::move (question);
    run = std::move (runner);

    body = layoutText (asked.text, Look::uiFont (12.0f, 0), palette::text, 572.0f);
    // The body is drawn from 54 down, which leaves 20 pixels between its end and the buttons.
    const int rowTop = static_cast<int> (std::ceil (body.getHeight())) + 74;

    const auto captionFont = Look::uiFont (12.0f, 2);
    std::vector<int> widths;
    int total = 0;
    for (const auto& [caption, action] : asked.buttons)
    {
        // The 32 pixels are room around the caption, 16 on either side.
        widths.push_back (static_cast<int> (std::ceil (captionFont.getStringWidthFloat (caption))) + 32);
        total += widths.back() + buttonGap;
    }

    // The total counts a gap after the last button too. Widths of 80 and 100 make 196, so the row
    // starts at 408 and ends at 596, 24 short of the box's edge. A row too wide for the box starts
    // at 24 and runs on to the right.
    int x = std::max (rowRight - total, 24);
    for (std::size_t i = 0; i < asked.buttons.size(); ++i)
    {
        const auto& caption = asked.buttons[i].first;
        auto button = std::make_unique<juce::TextButton> (caption);
        button->setWantsKeyboardFocus (false);
        if (asked.defaultCaption.isNotEmpty() && caption == asked.defaultCaption)
            makePrimary (*button);
        button->onClick = [this, i] {
            // Copies, because the runner may call ask, which overwrites run and asked during this
            // call.
            auto runner = run;
            auto action = asked.buttons[i].second;
            if (runner)
                runner (std::move (action));
        };
        button->setBounds (x, rowTop, widths[i], 32);
        x += widths[i] + buttonGap;
        addAndMakeVisible (*button);
        made.push_back (std::move (button));
    }
    setSize (boxWidth, rowTop + 52);
    repaint();
}

bool EditorComponent::PromptBox::press (const juce::String& caption)
{
    for (const auto& [text, action] : asked.buttons)
        if (text == caption)
        {
            // The references into asked may dangle once the runner has loaded another question, so
            // they are not touched after the call.
            auto runner = run;
            auto chosen = action;
            if (runner)
                runner (std::move (chosen));
            return true;
        }
    return false;
}

void EditorComponent::PromptBox::paint (juce::Graphics& g)
{
    paintDialogBackground (g, getLocalBounds());
    g.setColour (palette::text);
    g.setFont (Look::uiFont (15.0f, 2));
    g.drawText (asked.title, juce::Rectangle<int> (24, 16, getWidth() - 48, 28), juce::Justification::centredLeft, true);
    body.draw (g, juce::Rectangle<float> (24.0f, 54.0f, static_cast<float> (getWidth() - 48), body.getHeight()));
}

} // namespace vm_app
