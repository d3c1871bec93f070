// The prompt box: its row of buttons laid out right to left from 604, the primary button only
// where the default caption names one, answering by caption, and the "unsaved" card where the
// overlays are placed.

#include "tests/app/editor/leaving_support.h"

#include "app/editor/PromptBox.h"
#include "tests/support/window_fixture.h"

namespace
{

using velmora::test::EditorUnderTest;
using velmora::test::LeavingEditor;
using Prompt = vm_app::EditorComponent::Prompt;
using Wrapper = juce::AudioProcessor::WrapperType;

// Builds a prompt whose buttons append their own caption to pressed, so a test can read which ran
// and in what order. The vector is held by pointer and must outlive the last answer. The primary
// caption need not match a button.
Prompt question (std::vector<juce::String> captions, juce::String primary, std::vector<juce::String>* pressed)
{
    Prompt p;
    p.id = "test";
    p.title = "A question";
    p.text = "A body of a few words.";
    for (const auto& caption : captions)
        p.buttons.emplace_back (caption, [pressed, caption] { pressed->push_back (caption); });
    p.defaultCaption = std::move (primary);
    return p;
}

// The box marks the default button with a component property. A button without that property
// yields an empty var, which converts to false.
bool isPrimary (const juce::Component& button)
{
    return static_cast<bool> (button.getProperties()["primary"]);
}

// The row is measured from its right end. Each button adds its width and a gap of 8, the last one
// included, so widths of 70, 110 and 80 make a total of 284 and the first button starts at 604 -
// 284 = 320.
TEST (PromptBox, ButtonsEndAt604WithTheirCaptionWidthsAndOnlyTheDefaultIsPrimary)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    std::vector<juce::String> pressed;
    t.editor->showPrompt (question ({ "Save", "Don't save", "Cancel" }, "Save", &pressed));
    auto& box = t.editor->promptBox();
    const auto& buttons = box.buttons();
    ASSERT_EQ (buttons.size(), 3u);
    const auto font = vm_app::Look::uiFont (12.0f, 2);
    int total = 0;
    for (const auto& b : buttons)
    {
        // The text width is rounded up before the 32 pixels of padding are added, so a fractional
        // width cannot clip the caption.
        EXPECT_EQ (b->getWidth(), static_cast<int> (std::ceil (font.getStringWidthFloat (b->getButtonText()))) + 32);
        EXPECT_EQ (b->getHeight(), 32);
        // A focused JUCE button reacts to Return by itself, which would bypass the prompt's
        // default caption.
        EXPECT_FALSE (b->getWantsKeyboardFocus());
        total += b->getWidth() + 8;
    }
    EXPECT_EQ (buttons[0]->getX(), 604 - total);
    EXPECT_EQ (buttons[1]->getX(), buttons[0]->getRight() + 8);
    EXPECT_TRUE (isPrimary (*buttons[0]));
    EXPECT_FALSE (isPrimary (*buttons[1]));
    EXPECT_EQ (box.getWidth(), 620);
    EXPECT_EQ (box.getHeight(), buttons[0]->getY() + 52);
    EXPECT_TRUE (t.editor->isPromptShowing());
    // promptText gives the prompt's id and not its title or body, so tests can tell which question
    // shows without depending on its wording.
    EXPECT_EQ (t.editor->promptText(), "test");
}

// When the captions need more room than there is, counting back from 604 would put the first
// button off the left side, so its x stops at 24. The default "Save" matches none of the three
// captions here.
TEST (PromptBox, AWideRowStartsAt24AndADefaultOfNoButtonDrawsNoPrimary)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    std::vector<juce::String> pressed;
    const juce::String wide = "A caption long enough that three of them are wider than the row";
    t.editor->showPrompt (question ({ wide, wide + " too", wide + " also" }, "Save", &pressed));
    const auto& buttons = t.editor->promptBox().buttons();
    ASSERT_EQ (buttons.size(), 3u);
    EXPECT_EQ (buttons[0]->getX(), 24);
    for (const auto& b : buttons)
        EXPECT_FALSE (isPrimary (*b));
    // A caption that no button carries is refused: nothing runs and the question stays open,
    // unlike an answer that matches.
    EXPECT_FALSE (t.editor->answerPrompt (t.editor->promptBox().question().defaultCaption)) << "Return presses nothing";
    EXPECT_TRUE (pressed.empty());
    EXPECT_TRUE (t.editor->isPromptShowing());
}

TEST (PromptBox, AnAnswerHidesTheBoxThenRunsTheFirstButtonOfThatCaption)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    std::vector<juce::String> pressed;
    auto p = question ({ "Replace", "Cancel" }, "Cancel", &pressed);
    // A second button with the same caption shows that the search stops at the first match, since
    // only "Replace" is recorded.
    p.buttons.emplace_back ("Replace", [&pressed] { pressed.push_back ("second Replace"); });
    bool hiddenFirst = false;
    // Records from inside the handler whether the box is already gone. This order matters to
    // handlers that open another prompt, because hiding afterwards would close the new one.
    p.buttons[1].second = [&] { hiddenFirst = ! t.editor->isPromptShowing(); };
    t.editor->showPrompt (p);
    EXPECT_TRUE (t.editor->answerPrompt ("Replace"));
    EXPECT_EQ (pressed, std::vector<juce::String> { "Replace" });
    EXPECT_FALSE (t.editor->isPromptShowing());
    EXPECT_EQ (t.editor->promptText(), "");
    EXPECT_FALSE (t.editor->answerPrompt ("Replace")) << "no question shows";

    t.editor->showPrompt (p);
    t.editor->promptBox().buttons()[1]->triggerClick();
    // triggerClick only posts the click, so the handler runs once messages are pumped.
    // answerPrompt above needs no pumping, as it calls the handler directly.
    velmora::test::pump_for (50);
    EXPECT_TRUE (hiddenFirst);
}

TEST (PromptBox, AButtonMayAskTheNextQuestion)
{
    EditorUnderTest t (Wrapper::wrapperType_Standalone);
    std::vector<juce::String> pressed;
    auto first = question ({ "Next" }, "", &pressed);
    // This handler replaces the default one, so "Next" is not recorded. It calls showPrompt while
    // answerPrompt is still running, and the new question has to be showing when that call
    // returns.
    first.buttons[0].second = [&] { t.editor->showPrompt (question ({ "Done" }, "Done", &pressed)); };
    t.editor->showPrompt (first);
    ASSERT_TRUE (t.editor->answerPrompt ("Next"));
    EXPECT_TRUE (t.editor->isPromptShowing());
    ASSERT_TRUE (t.editor->answerPrompt ("Done"));
    EXPECT_EQ (pressed, std::vector<juce::String> { "Done" });
}

TEST (PromptBox, TheUnsavedCardStandsWhereTheOverlaysArePlaced)
{
    LeavingEditor t;
    velmora::test::WindowFixture window (*t.editor, 1320, 760);
    t.installEdited();
    // With edited work installed, asking to leave brings up the unsaved prompt. The action passed
    // in is empty because only the card's place and look are tested.
    t.editor->whenSafeToLeave ([] {}, vm_app::EditorComponent::Leaving::closeWindow);
    velmora::test::WindowFixture::pump (100);
    const auto shot = window.snapshot();
    velmora::test::keepSnapshot (shot, "unsaved-prompt");

    auto& box = t.editor->promptBox();
    const int top = 52;
    const int half = (760 - top) / 2;
    EXPECT_EQ (box.getX(), 1320 / 2 - 310);
    // The card is centred in the area below y 52 and kept at least 4 pixels off the bottom. With a
    // height of 160, for example, y is 354 - 80 + 52 = 326, inside the limits of 52 and 596.
    EXPECT_EQ (box.getY(), std::clamp (half - box.getHeight() / 2 + top, top, 760 - box.getHeight() - 4));

    const auto b = box.getBounds();
    using velmora::test::pixelAt;
    EXPECT_TRUE (velmora::test::isNear (pixelAt (shot, b.getX() + 12, b.getCentreY()), juce::Colour (0xff1b1e24u), 2))
        << velmora::test::hexOf (pixelAt (shot, b.getX() + 12, b.getCentreY()));
    EXPECT_TRUE (velmora::test::isNear (pixelAt (shot, b.getX(), b.getCentreY()), juce::Colour (0xff3a404bu), 40))
        << velmora::test::hexOf (pixelAt (shot, b.getX(), b.getCentreY()));
    const juce::Rectangle<int> title (b.getX() + 24, b.getY() + 16, 200, 28);
    // Glyph edges are blended with the background, so the test counts pixels near the text colour
    // instead of probing a fixed one.
    EXPECT_GT (velmora::test::countNear (shot, title, juce::Colour (0xffe3e6ecu), 40), 20) << "the title's text";

    const auto& buttons = box.buttons();
    ASSERT_EQ (buttons.size(), 3u);
    // Button bounds are relative to the box, so they are moved by the box's position to match the
    // snapshot. The probe sits 4 pixels from the left edge, within the padding and clear of the
    // caption.
    const auto inside = [&] (int i) {
        const auto r = buttons[static_cast<std::size_t> (i)]->getBounds().translated (b.getX(), b.getY());
        return pixelAt (shot, r.getX() + 4, r.getCentreY());
    };
    // Only the first button has the accent fill. The other two share the plain one, which shows on
    // screen that the default is the sole primary button.
    EXPECT_TRUE (velmora::test::isNear (inside (0), juce::Colour (0xff8c9effu), 8)) << velmora::test::hexOf (inside (0));
    EXPECT_TRUE (velmora::test::isNear (inside (1), juce::Colour (0xff242830u), 8)) << velmora::test::hexOf (inside (1));
    EXPECT_TRUE (velmora::test::isNear (inside (2), juce::Colour (0xff242830u), 8)) << velmora::test::hexOf (inside (2));
}

} // namespace
