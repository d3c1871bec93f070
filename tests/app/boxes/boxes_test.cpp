/*
 * Checks the about, shortcut and colour boxes without opening a window. Each box is built with
 * callbacks that count or record into local variables, its buttons are found by their text or
 * component ID, and onClick is called directly, so the effect is there on the next line with no
 * message loop. The text of the shortcut rows is checked on its own before the same rows are laid
 * out in a KeysBox. Positions are exact pixels, so a change of layout has to be repeated here.
 */
#include "app/boxes/AboutBox.h"
#include "app/boxes/ColourBox.h"
#include "app/boxes/KeysBox.h"
#include "app/boxes/ShortcutRows.h"
#include "app/build/AboutFacts.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

// Looks only at direct children and returns the first whose text matches exactly, or null. The
// parent keeps ownership, so the pointer is good only while the box lives.
juce::TextButton* buttonCalled (juce::Component& parent, const juce::String& text)
{
    for (auto* c : parent.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

TEST (AboutBox, HasACloseButtonOnlyWithACloseAction)
{
    vm_app::AboutBox bare (nullptr, [] (const std::string&) { return vm_app::FileOpening::opened; });
    EXPECT_EQ (bare.closeButtonIfAny(), nullptr);
    EXPECT_EQ (buttonCalled (bare, "Close"), nullptr);

    int closes = 0;
    vm_app::AboutBox box ([&] { ++closes; }, [] (const std::string&) { return vm_app::FileOpening::opened; });
    auto* close = buttonCalled (box, "Close");
    ASSERT_NE (close, nullptr);
    // The right edge is 456 + 80 = 536, which leaves 24 pixels to the box's width of 560.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (456, 18, 80, 28));
    close->onClick();
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (box.getWidth(), 560);
}

TEST (AboutBox, ANoticesFileThatDidNotOpenTurnsItsRowIntoTheSentenceAndStaysALink)
{
    const juce::String file (vm_app::thirdPartyNoticesFile);
    struct Case { const char* name; vm_app::FileOpening answer; juce::String sentence; };
    const Case cases[] = {
        { "missing", vm_app::FileOpening::notFound,
          file + " was not found beside the program. The installer puts it there; a build that was not installed has "
                 "none." },
        { "no opener", vm_app::FileOpening::notStarted,
          file + " is beside the program but could not be opened, because no program to show it could be started." },
    };
    for (const auto& c : cases)
    {
        // Declared before the box because the box's callback holds a reference to it; a fresh one
        // for each case keeps the counts apart.
        std::vector<std::string> asked;
        vm_app::AboutBox box (nullptr, [&] (const std::string& name) {
            asked.push_back (name);
            return c.answer;
        });
        auto* link = dynamic_cast<juce::Button*> (box.findChildWithID ("about-open:" + file));
        ASSERT_NE (link, nullptr) << c.name;
        EXPECT_EQ (link->getTooltip(), "Open " + file) << c.name;
        // Taken before the click, since the sentence replaces the row's text and must not make the
        // box taller.
        const int heightBefore = box.getHeight();

        link->onClick();
        ASSERT_EQ (asked.size(), 1u) << c.name;
        EXPECT_EQ (asked[0], vm_app::thirdPartyNoticesFile) << c.name;
        const auto texts = box.rowTexts();
        // Exactly one match: the sentence must take over the existing row, not turn up in a second
        // one as well.
        EXPECT_EQ (std::count (texts.begin(), texts.end(), c.sentence), 1) << c.name;
        EXPECT_LE (box.getHeight(), heightBefore) << c.name;
        EXPECT_TRUE (link->isVisible()) << c.name;
        // Uses the pointer found before the first click, so the box has to keep the same button
        // object when the row's text changes.
        link->onClick();
        EXPECT_EQ (asked.size(), 2u) << c.name << ": still a link";
    }
}

TEST (AboutBox, TheWebsiteRowComesThirdWithItsLink)
{
    vm_app::AboutBox box (nullptr, [] (const std::string&) { return vm_app::FileOpening::opened; });
    auto* site = dynamic_cast<juce::Button*> (box.findChildWithID ("about-website"));
    ASSERT_NE (site, nullptr);
    const auto texts = box.rowTexts();
    ASSERT_GE (texts.size(), 3u);
    // Built from the row's own text, so the test holds for whatever address the build carries.
    EXPECT_EQ (site->getTooltip(), "Open " + texts[2] + " in the web browser");
    EXPECT_EQ (site->getX(), 186);
    EXPECT_EQ (site->getRight(), 540);
    EXPECT_EQ (site->getTitle(), "Website");
}

TEST (AboutBox, AFeedbackActionGivesASendFeedbackLinkAfterTheWebsite)
{
    const auto opened = [] (const std::string&) { return vm_app::FileOpening::opened; };
    const vm_app::AboutBox without (nullptr, opened);
    EXPECT_EQ (without.findChildWithID ("about-feedback"), nullptr);

    int asked = 0;
    vm_app::AboutBox box (nullptr, opened, [&] { ++asked; });
    auto* link = dynamic_cast<juce::Button*> (box.findChildWithID ("about-feedback"));
    ASSERT_NE (link, nullptr);
    const auto texts = box.rowTexts();
    // Compared with a box that has no feedback action, so the check does not depend on how many
    // fact rows there are.
    ASSERT_EQ (texts.size(), without.rowTexts().size() + 1);
    ASSERT_GE (texts.size(), 4u);
    EXPECT_EQ (texts[3], "Send feedback") << "after the website row";
    EXPECT_EQ (link->getTitle(), "Feedback");
    EXPECT_EQ (link->getX(), 186);
    link->onClick();
    EXPECT_EQ (asked, 1);
}

TEST (ShortcutRows, MillisecondsTextIsWholeOrTwoDecimals)
{
    struct Case { double seconds; const char* text; };
    // Whole milliseconds lose their decimals and others are rounded to two: 0.0123456 s is 12.3456
    // ms and gives "12.35". The last case is 0.0001 ms, which is not whole, so it reads "0.00" and
    // not "0".
    const Case cases[] = { { 0.01, "10" }, { 0.1, "100" }, { 0.0015, "1.50" }, { 0.001, "1" },
                           { 0.0123456, "12.35" }, { 2.5, "2500" }, { 0.0000001, "0.00" } };
    for (const auto& c : cases)
        EXPECT_EQ (vm_app::millisecondsText (c.seconds), c.text) << c.seconds;
}

TEST (ShortcutRows, ThirtyRowsWithTheNudgeSizesInRowEight)
{
    // The three sizes are in seconds and appear in the order plain, Shift, Ctrl; 0.0015 s shows
    // that a size may have a fraction.
    const auto rows = vm_app::makeShortcutRows ({ 0.01, 0.1, 0.0015 });
    ASSERT_EQ (rows.size(), 30u);
    EXPECT_EQ (rows[7].first, "Left, Right");
    EXPECT_EQ (rows[7].second, "Move the selected markers by 10 ms (Shift: 100 ms, Ctrl: 1.50 ms). With no marker "
                               "selected: the previous, the next bar");
    EXPECT_EQ (rows[26].first, "[, ], \\");
    EXPECT_EQ (rows[29].second, "This card");
}

TEST (KeysBox, RowsAreAtLeast18PixelsApartAndTheBoxHoldsThemAll)
{
    int closes = 0;
    vm_app::KeysBox box (vm_app::makeShortcutRows ({}), [&] { ++closes; });
    const auto tops = box.rowTops();
    ASSERT_EQ (tops.size(), 30u);
    EXPECT_EQ (tops[0], 48.0f);
    // Starts at 1 because each top is compared with the one before it.
    for (std::size_t i = 1; i < tops.size(); ++i)
        EXPECT_GE (tops[i] - tops[i - 1], 18.0f) << "row " << i;
    EXPECT_EQ (box.getWidth(), 940);
    // The last row needs its 18 pixels inside the box too, or it would be cut off at the bottom.
    EXPECT_GT (box.getHeight(), static_cast<int> (tops.back()) + 18);
    auto* close = buttonCalled (box, "Close");
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (836, 14, 80, 28));
    close->onClick();
    EXPECT_EQ (closes, 1);
}

TEST (ColourBox, AnswersAnOpaqueColourOrNothing)
{
    std::vector<std::optional<juce::Colour>> answers;
    vm_app::ColourBox box (juce::Colour (0x80336699u), [&] (std::optional<juce::Colour> c) { answers.push_back (c); });
    EXPECT_EQ (box.getWidth(), 360);
    EXPECT_EQ (box.getHeight(), 420);
    auto* use = buttonCalled (box, "Use this colour");
    auto* cancel = buttonCalled (box, "Cancel");
    ASSERT_NE (use, nullptr);
    ASSERT_NE (cancel, nullptr);
    EXPECT_FALSE (use->getWantsKeyboardFocus());
    // No notification is sent, so the answer has to come from the selector's colour as it stands
    // at the click. Its alpha is 0x40, yet the answer must have 255.
    box.selector().setCurrentColour (juce::Colour (0x40ff0000u), juce::dontSendNotification);
    use->onClick();
    // An empty optional means cancelled, which keeps it apart from every real colour, black
    // included.
    cancel->onClick();
    ASSERT_EQ (answers.size(), 2u);
    ASSERT_TRUE (answers[0].has_value());
    EXPECT_EQ (answers[0]->getAlpha(), 255);
    EXPECT_EQ (answers[0]->getRed(), 255);
    EXPECT_FALSE (answers[1].has_value());
}

} // namespace
