/*
 * Checks a field that turns typed text into a whole percent from 1 to 200, shows it as "120 %" and
 * hands it to a callback. The fixture records each call in told, so a test sees both the stored
 * number and whether it was announced. Typed text counts only once commitText or the return key
 * takes it, and escape puts the stored number back. setPercent stores without telling, while step
 * and a commit that finds digits do tell.
 */
#include "app/editor/SpeedField.h"
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using velmora::test::pump_for;

class SpeedFieldTest : public ::testing::Test
{
protected:
    SpeedFieldTest()
    {
        field.onSpeed = [this] (int percent) { told.push_back (percent); };
    }

    // Declared before field, so JUCE is running before the component is built and shuts down only
    // after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    vm_app::SpeedField field;
    std::vector<int> told;
};

TEST_F (SpeedFieldTest, CommitTakesTheDigitsClampedAndShowsThePercentAgain)
{
    struct Case
    {
        const char* typed;
        int start;
        int expected;
        bool tells;
    };
    // Other characters are skipped and the digits left are read as one number: "1x5" gives 15,
    // "000150" gives 150, and 1000 is held at 200. Without any digit the starting 64 stays and
    // nobody is told.
    const Case cases[] = {
        { "1x5", 100, 15, true },
        { "0", 100, 1, true },
        { "1234567", 100, 200, true },
        { "123456", 100, 200, true },
        { "000150", 100, 150, true },
        { "1000", 100, 200, true },
        { "abc", 64, 64, false },
        { "", 64, 64, false },
        { "80 %", 80, 80, true }, // unchanged, and still handed on
    };
    for (const auto& c : cases)
    {
        field.setPercent (c.start);
        // Drops what the case before it told, so the comparison below sees this commit alone.
        told.clear();
        field.setText (c.typed, juce::dontSendNotification);
        field.commitText();
        EXPECT_EQ (field.percent(), c.expected) << c.typed;
        EXPECT_EQ (field.getText(), juce::String (c.expected) + " %") << c.typed;
        EXPECT_EQ (told, c.tells ? std::vector<int> { c.expected } : std::vector<int> {}) << c.typed;
    }
}

TEST_F (SpeedFieldTest, EscapeRestoresTheStoredSpeedWithoutTelling)
{
    field.setPercent (120);
    field.setText ("57", juce::dontSendNotification);
    field.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump_for (20); // the text editor hands the key on through its message queue
    EXPECT_EQ (field.getText(), "120 %");
    EXPECT_EQ (field.percent(), 120);
    EXPECT_TRUE (told.empty());
}

TEST_F (SpeedFieldTest, ReturnCommitsAndEndsTheEdit)
{
    int done = 0;
    field.onDone = [&done] { ++done; };
    field.setText ("90", juce::dontSendNotification);
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump_for (20); // the text editor hands the key on through its message queue
    EXPECT_EQ (field.percent(), 90);
    EXPECT_EQ (told, std::vector<int> { 90 });
    EXPECT_EQ (done, 1);
}

TEST_F (SpeedFieldTest, SetPercentClampsAndNeverTells)
{
    const int cases[][2] = { { 0, 1 }, { -50, 1 }, { 250, 200 }, { 75, 75 }, { 200, 200 } };
    for (const auto& c : cases)
    {
        field.setPercent (c[0]);
        EXPECT_EQ (field.percent(), c[1]) << c[0];
        EXPECT_EQ (field.getText(), juce::String (c[1]) + " %") << c[0];
    }
    EXPECT_TRUE (told.empty());
    // The same number with another text shown is shown again.
    field.setText ("7", juce::dontSendNotification);
    // The loop's last case left 200 stored, so a setter that returned early on an equal number
    // would leave "7" standing.
    field.setPercent (200);
    EXPECT_EQ (field.getText(), "200 %");
}

TEST_F (SpeedFieldTest, StepMovesWithinOneToTwoHundredAndTells)
{
    field.setPercent (195);
    field.step (10);
    EXPECT_EQ (field.percent(), 200);
    field.step (-1);
    EXPECT_EQ (field.percent(), 199);
    field.setPercent (3);
    field.step (-10);
    EXPECT_EQ (field.percent(), 1);
    // The stored 1 plus the largest int does not fit an int, and the step must still end at 200.
    field.step (std::numeric_limits<int>::max());
    EXPECT_EQ (field.percent(), 200);
    EXPECT_EQ (told, (std::vector<int> { 200, 199, 1, 200 }));
    EXPECT_EQ (field.getText(), "200 %");
}

TEST_F (SpeedFieldTest, TheCompactFormNarrowsTheIndent)
{
    EXPECT_EQ (field.getLeftIndent(), 50);
    field.setCompactForm (true);
    EXPECT_EQ (field.getLeftIndent(), 8);
    field.setCompactForm (false);
    EXPECT_EQ (field.getLeftIndent(), 50);
}

} // namespace
