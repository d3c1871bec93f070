#include "app/feedback/FeedbackBox.h"
#include "app/look/Palette.h"

#include "tests/support/failing_allocations.h"
#include "tests/support/look_on.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_feedback_server.h"
#include "tests/support/window_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

using velmora::test::countNear;
using velmora::test::pump_until;
using velmora::test::WindowFixture;

// About ten seconds of 10 ms rounds for a send to end.
constexpr int sendRounds = 1000;

// Returns the first direct child of the wanted type that matches; deeper descendants are not
// searched. It throws when there is none, so a renamed control ends the test with an exception and
// not with a bad reference.
template <typename Control>
Control& childOf (juce::Component& box, const std::function<bool (Control&)>& matches)
{
    for (auto* child : box.getChildren())
        if (auto* control = dynamic_cast<Control*> (child); control != nullptr && matches (*control))
            return *control;
    throw std::runtime_error ("no such control in the box");
}

juce::TextEditor& field (juce::Component& box, const char* title)
{
    return childOf<juce::TextEditor> (box, [title] (juce::TextEditor& e) { return e.getTitle() == title; });
}

juce::TextButton& button (juce::Component& box, const char* text)
{
    return childOf<juce::TextButton> (box, [text] (juce::TextButton& b) { return b.getButtonText() == text; });
}

/** The box with the look, in a real window. */
struct Shown
{
    // Counts the calls of the box's close callback. It stands before box so that it is initialised
    // before the callback could run.
    int closed = 0;
    vm_app::FeedbackBox box { [this] { ++closed; } };
    // Declared after box, so it is destroyed while the box it was given still exists.
    velmora::test::LookOn look { box };
};

/** b, the top of the buttons: the preview's height rounded up, plus 376. */
int buttonsTop (juce::Component& box)
{
    return button (box, "Send").getY();
}

juce::Rectangle<int> statusArea (juce::Component& box)
{
    // Runs from 22 pixels above the buttons to 14 below their top, but ends at x = 356, well left
    // of Send at 468. Send's own accent fill is therefore not counted as status text.
    return { 24, buttonsTop (box) - 22, 332, 36 };
}

TEST (FeedbackBox, TakesItsSizeFromThePreviewAndFillsSendByItsState)
{
    Shown shown;
    auto& box = shown.box;
    const WindowFixture fixture (box, box.getWidth(), box.getHeight());
    const auto b = buttonsTop (box);
    EXPECT_GT (b, 376) << "five preview lines stand above the buttons";
    EXPECT_EQ (box.getWidth(), 700);
    EXPECT_EQ (box.getHeight(), b + 48);
    // Cancel ends at 586 + 90 = 676, 24 pixels from the right edge, and Send at 468 + 110 = 578, 8
    // pixels before Cancel.
    EXPECT_EQ (button (box, "Cancel").getBounds(), juce::Rectangle<int> (586, b, 90, 28));
    EXPECT_EQ (button (box, "Send").getBounds(), juce::Rectangle<int> (468, b, 110, 28));

    struct Case { const char* name; const char* text; bool enabled; juce::Colour fill; };
    const Case cases[] = {
        { "spaces only", "   \n ", false, vm_app::palette::raised },
        { "a message", "The click drifts", true, vm_app::palette::accent },
    };
    for (const auto& c : cases)
    {
        // The true announces the change, but the text editor posts that as a message, so Send
        // follows only after the pump.
        field (box, "Message").setText (c.text, true);
        WindowFixture::pump();
        EXPECT_EQ (button (box, "Send").isEnabled(), c.enabled) << c.name;
        const auto snapshot = fixture.snapshot();
        // The point lies 8 pixels inside Send's left edge at half its height of 28, to read the
        // fill and not the label.
        EXPECT_EQ (velmora::test::hexOf (velmora::test::pixelAt (snapshot, 468 + 8, b + 14)), velmora::test::hexOf (c.fill))
            << c.name;
    }
    button (box, "Cancel").triggerClick();
    WindowFixture::pump();
    EXPECT_EQ (shown.closed, 1);
}

TEST (FeedbackBox, APathInTheMessageShowsAmberAndKeepsSendOff)
{
    Shown shown;
    auto& box = shown.box;
    const WindowFixture fixture (box, box.getWidth(), box.getHeight());
    field (box, "Message").setText ("It fails on C:\\x\\song.wav every time", true);
    WindowFixture::pump();
    EXPECT_FALSE (button (box, "Send").isEnabled());
    EXPECT_GT (countNear (fixture.snapshot(), statusArea (box), vm_app::palette::amber, 40), 20);
    // Called directly, since a click on the disabled button would not reach it.
    box.send();
    EXPECT_FALSE (box.isSending()) << "send refuses it too";
    // The amber text is drawn without being part of statusText(), which stays empty because no
    // send began.
    EXPECT_TRUE (box.statusText().isEmpty());
}

TEST (FeedbackBox, TheFormCarriesTheKindTheTrimmedReplyAndTheCores)
{
    Shown shown;
    auto& box = shown.box;
    field (box, "Message").setText ("  as typed  ", true);
    field (box, "Reply to").setText ("  me@example.com \t", true);
    auto form = box.form();
    EXPECT_EQ (form.kind, "bug");
    EXPECT_EQ (form.message, "  as typed  ");
    EXPECT_EQ (form.replyTo, "me@example.com");
    EXPECT_FALSE (form.addCores);
    // The count is in the form even while addCores is false.
    EXPECT_EQ (form.processorCount, static_cast<int> (std::thread::hardware_concurrency()));
    childOf<juce::ComboBox> (box, [] (juce::ComboBox&) { return true; }).setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (box.form().kind, "question");

    // Two spaces, eight characters and two spaces: the message keeps its blanks, unlike the reply
    // address.
    EXPECT_EQ (field (box, "Message").getTotalNumChars(), 12);
    field (box, "Message").setText (juce::String::repeatedString ("a", 6000), true);
    field (box, "Reply to").setText (juce::String::repeatedString ("b", 300), true);
    // setText bypasses the input filter; typing does not.
    field (box, "Message").clear();
    // The filter cuts an insert that is too long and does not refuse it: 5000 of the 6000
    // characters go in, and 254 of the 300 below.
    field (box, "Message").insertTextAtCaret (juce::String::repeatedString ("a", 6000));
    field (box, "Reply to").clear();
    field (box, "Reply to").insertTextAtCaret (juce::String::repeatedString ("b", 300));
    EXPECT_EQ (field (box, "Message").getTotalNumChars(), 5000);
    EXPECT_EQ (field (box, "Reply to").getTotalNumChars(), 254);
}

// Keeps requests to the local server away from any proxy the environment names. Both spellings are
// set because programs differ in which one they read.
class FeedbackBoxSending : public ::testing::Test
{
    velmora::test::ScopedEnv noProxy { "no_proxy", "127.0.0.1,localhost" };
    velmora::test::ScopedEnv noProxyUpper { "NO_PROXY", "127.0.0.1,localhost" };
};

TEST_F (FeedbackBoxSending, ASentMessageEmptiesTheFieldAndShowsTheAnswerInAccent)
{
    // Declared before shown, so the box is destroyed while the server it talks to is still there.
    velmora::test::StandInServer server ("ref");
    const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", server.address().c_str());
    Shown shown;
    auto& box = shown.box;
    const WindowFixture fixture (box, box.getWidth(), box.getHeight());
    field (box, "Message").setText ("The grid is lovely", true);
    button (box, "Send").triggerClick();
    // Needed before the wait: the click is only posted, and until it runs isSending() is false and
    // the wait would end at once.
    WindowFixture::pump();
    ASSERT_TRUE (pump_until ([&box] { return ! box.isSending(); }, sendRounds));
    EXPECT_EQ (box.statusText(), "Thank you. Your message was sent (A1-B2).");
    EXPECT_TRUE (field (box, "Message").isEmpty());
    // The emptied field leaves nothing to send, so the button is off again.
    EXPECT_FALSE (button (box, "Send").isEnabled());
    WindowFixture::pump();
    EXPECT_GT (countNear (fixture.snapshot(), statusArea (box), vm_app::palette::accent, 40), 20);
}

TEST_F (FeedbackBoxSending, AHiddenBoxStillGetsItsAnswer)
{
    velmora::test::StandInServer server ("not_json_503");
    const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", server.address().c_str());
    Shown shown;
    auto& box = shown.box;
    field (box, "Message").setText ("Keep me", true);
    // No message was pumped since the text was set, so send() has to work from the field itself
    // and not from a change it was told of.
    box.send();
    EXPECT_EQ (box.statusText(), "Sending...");
    EXPECT_FALSE (button (box, "Send").isEnabled());
    // Hidden while the answer is still due; the result must reach the status and the button all
    // the same.
    box.setVisible (false);
    ASSERT_TRUE (pump_until ([&box] { return ! box.isSending(); }, sendRounds));
    EXPECT_EQ (box.statusText(), "Your message was not sent: the server answered http_503.");
    EXPECT_EQ (field (box, "Message").getText(), "Keep me") << "a failed send keeps the message";
    EXPECT_TRUE (button (box, "Send").isEnabled());
}

TEST_F (FeedbackBoxSending, ASendThatRunsOutOfMemoryEndsWithASentence)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    velmora::test::StandInServer server ("ref");
    const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", server.address().c_str());
    Shown shown;
    auto& box = shown.box;
    field (box, "Message").setText ("Keep me", true);
    // The field's caret starts JUCE's timer thread, which allocates as it begins: it must be
    // running before the failures are armed.
    velmora::test::pump_for (200);
    {
        // Every allocation of the sender's thread fails.
        const velmora::test::WorkerAllocationsFail fail;
        // The wait lies within the failing scope too, because the thread goes on allocating after
        // send() has returned. The texts are compared once the failures are off.
        box.send();
        ASSERT_TRUE (pump_until ([&box] { return ! box.isSending(); }, sendRounds));
        // Without a failure that really struck, the checks below would say nothing about running
        // out of memory.
        EXPECT_TRUE (fail.failed());
    }
    EXPECT_EQ (box.statusText(), vm_app::feedback_out_of_memory_sentence);
    EXPECT_EQ (field (box, "Message").getText(), "Keep me") << "a failed send keeps the message";
    EXPECT_TRUE (button (box, "Send").isEnabled());
}

TEST_F (FeedbackBoxSending, ASendThatCannotStartEndsWithASentenceAndLeavesTheClick)
{
    if (! velmora::test::allocations_can_fail())
        GTEST_SKIP() << "the sanitizer's allocator cannot be made to fail";
    // This server makes even an unharmed send fail, so the message stays in the field and one
    // check of it fits every round.
    velmora::test::StandInServer server ("not_json_503");
    const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", server.address().c_str());
    Shown shown;
    auto& box = shown.box;
    field (box, "Message").setText ("Keep me", true);
    velmora::test::pump_for (200); // the caret's timer thread starts before the failures
    // Memory runs out at each allocation of the click in turn, until one send starts unharmed.
    bool started = false;
    // With 0 allowed the first allocation fails, with 1 the second, and so on through the click;
    // the limit of 10000 keeps the loop finite.
    for (std::size_t allowed = 0; allowed < 10000 && ! started; ++allowed)
    {
        bool escaped = false;
        {
            // Nothing else allocates on this thread while the failures are armed.
            const velmora::test::OwnAllocationsFailAfter fail (allowed);
            try
            {
                box.send();
            }
            catch (...)
            {
                // Only noted here and reported after the scope, since a test message would itself
                // allocate while the failures are armed.
                escaped = true;
            }
            // Read inside the scope, because fail is gone after it. A round without a failure is
            // the one whose send really started.
            started = ! fail.failed();
        }
        EXPECT_FALSE (escaped) << "after " << allowed << " allocations the click ended in an exception";
        if (! started)
        {
            EXPECT_FALSE (box.isSending()) << "after " << allowed << " allocations";
            EXPECT_EQ (box.statusText(), vm_app::feedback_out_of_memory_sentence) << "after " << allowed << " allocations";
        }
        // A send that could not start passes at once; the last round waits here for the server's
        // answer.
        ASSERT_TRUE (pump_until ([&box] { return ! box.isSending(); }, sendRounds));
        EXPECT_EQ (field (box, "Message").getText(), "Keep me") << "a failed send keeps the message";
    }
    EXPECT_TRUE (started);
    EXPECT_EQ (box.statusText(), "Your message was not sent: the server answered http_503.");
}

TEST_F (FeedbackBoxSending, DestroyingTheBoxAbortsItsSendAndWaitsForItsThread)
{
    velmora::test::StandInServer server ("stall");
    const velmora::test::ScopedEnv url ("VELMORA_FEEDBACK_URL", server.address().c_str());
    const auto started = std::chrono::steady_clock::now();
    {
        // The inner scope destroys the box in the middle of its send, so the time measured below
        // includes the destructor's wait for the thread.
        Shown shown;
        field (shown.box, "Message").setText ("Gone soon", true);
        shown.box.send();
        // Gives the transfer time to get under way, so that the abort meets a send that is waiting
        // for the server.
        WindowFixture::pump (200);
        ASSERT_TRUE (shown.box.isSending());
    }
    // The stall would last 15 s; the abort ends the transfer, and the late answer finds no box.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::seconds (8));
    // Runs the messages the send may have left behind, none of which may touch the destroyed box.
    WindowFixture::pump (100);
}

} // namespace
