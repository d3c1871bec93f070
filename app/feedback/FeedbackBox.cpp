/*
 * Runs the feedback form and its background send. A change of a control leads to refresh(), which
 * rebuilds the preview from form(), measures it and calls layOut() to place everything and switch
 * Send on or off. send() checks the same conditions and hands a copy of the form to a worker
 * thread, whose answer returns through the message loop to finishSend(). The flag sending, the
 * text status and the token alive belong to the message thread; the worker shares only abortSend
 * with the box.
 */
#include "app/feedback/FeedbackBox.h"

#include "app/feedback/LayoutText.h"
#include "app/look/Cards.h"
#include "app/look/Look.h"
#include "app/look/Palette.h"
#include "app/look/Styles.h"
#include "app/threads/PreparedCall.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <system_error>

namespace vm_app
{

namespace
{

constexpr int boxWidth = 700;
// The preview panel is 652 wide and its text keeps 12 pixels free on both sides.
constexpr int previewWidth = 628;

// In the order of the combo box items: form() takes the selected id minus 1 as the index.
const char* const kindWords[] = { "bug", "idea", "question", "other" };

// A click on such a control leaves the keyboard focus where it was, for instance in the message
// field.
void keepFocusAway (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

void setUpField (juce::TextEditor& field, const juce::String& title, const juce::String& hint, int maxLength)
{
    field.setFont (Look::uiFont (12.0f));
    field.setTitle (title);
    field.setTextToShowWhenEmpty (hint, palette::textFaint);
    field.setInputRestrictions (maxLength);
}

} // namespace

FeedbackBox::FeedbackBox (std::function<void()> closeAction) : close (std::move (closeAction))
{
    // Ids start at 1 because 0 means "nothing selected" in a JUCE combo box.
    kind.addItem ("Bug", 1);
    kind.addItem ("Idea", 2);
    kind.addItem ("Question", 3);
    kind.addItem ("Other", 4);
    kind.setSelectedId (1, juce::dontSendNotification);

    message.setMultiLine (true, true);
    message.setReturnKeyStartsNewLine (true);
    setUpField (message, "Message", "What happened, or what you would like Velmora to do", 5000);
    setUpField (replyTo, "Reply to", "Your e-mail address, if you would like an answer (optional)", 254);

    makePrimary (sendButton);
    for (auto* control : std::initializer_list<juce::Component*> { &kind, &cores, &sendButton, &cancelButton })
        keepFocusAway (*control);

    message.onTextChange = [this] { refresh(); };
    replyTo.onTextChange = [this] { refresh(); };
    kind.onChange = [this] { refresh(); };
    cores.onClick = [this] { refresh(); };
    sendButton.onClick = [this] { send(); };
    // Cancel does not touch abortSend, so a send under way goes on and its answer is kept in
    // status.
    cancelButton.onClick = [this] {
        if (close)
            close();
    };

    for (auto* control :
         std::initializer_list<juce::Component*> { &kind, &message, &replyTo, &cores, &sendButton, &cancelButton })
        addAndMakeVisible (*control);
    // Gives the box its first preview and size and turns Send off while the message is empty.
    refresh();
}

FeedbackBox::~FeedbackBox()
{
    // From here on an answer still queued in the message loop finds its weak pointer expired and
    // does not touch the box. The join must come before the members go, since the thread reads
    // abortSend, and destroying a joinable std::thread ends the program.
    alive.reset();
    abortSend = true;
    if (sender.joinable())
        sender.join();
}

FeedbackInput FeedbackBox::form() const
{
    FeedbackInput input;
    // With no selection the id is 0, the index -1, and the clamp makes it "bug".
    input.kind = kindWords[std::clamp (kind.getSelectedId() - 1, 0, 3)];
    input.message = message.getText().toStdString();
    input.replyTo = replyTo.getText().trim().toStdString();
    input.addCores = cores.getToggleState();
    // The standard lets this return 0 when the number is not known.
    input.processorCount = static_cast<int> (std::thread::hardware_concurrency());
    return input;
}

void FeedbackBox::refresh()
{
    preview = feedbackPreview (form());
    juce::String text;
    for (const auto& [name, value] : preview.lines)
        if (name != "Message")
            text << juce::String::fromUTF8 (name.c_str()) << ": " << juce::String::fromUTF8 (value.c_str()) << "\n";
    previewLayout = layoutText (text, Look::uiFont (11.0f), palette::textDim, static_cast<float> (previewWidth));
    layOut();
    repaint();
}

int FeedbackBox::previewHeight() const
{
    return static_cast<int> (std::ceil (previewLayout.getHeight()));
}

void FeedbackBox::layOut()
{
    // The panel starts at 336 and is 28 higher than its text, so it ends at h + 364; 12 more
    // pixels lead to the buttons. A preview 56 high gives b = 432 and a box 480 high.
    const auto b = previewHeight() + 376;
    kind.setBounds (24, 56, 160, 28);
    message.setBounds (24, 92, 652, 140);
    replyTo.setBounds (24, 258, 652, 28);
    cores.setBounds (314, 296, 362, 28);
    sendButton.setBounds (468, b, 110, 28);
    cancelButton.setBounds (586, b, 90, 28);
    setSize (boxWidth, b + 48);
    // A path-like word stops the message here as well as in the sender.
    sendButton.setEnabled (! sending && message.getText().trim().isNotEmpty() && preview.problem.empty());
}

void FeedbackBox::send()
{
    // send() is public, so it cannot rely on the button being disabled.
    if (sending || ! preview.problem.empty())
        return;
    // An exception leaving the click would leave JUCE's message loop, which catches nothing,
    // and end the program (in a host, the host too).
    try
    {
        // Inside the try because getText() and trim() build strings, which may run out of memory.
        if (message.getText().trim().isEmpty())
            return;
        startSending();
    }
    catch (const std::system_error&)
    {
        endUnsent (noThreadText);
    }
    catch (const std::bad_alloc&)
    {
        endUnsent (outOfMemoryText);
    }
}

void FeedbackBox::startSending()
{
    // Set before layOut(), which reads it to turn Send off.
    sending = true;
    status = "Sending...";
    layOut();
    repaint();

    // The previous send has delivered its answer, so its thread has ended or is ending.
    if (sender.joinable())
        sender.join();
    abortSend = false;
    const std::weak_ptr<bool> weak (alive);
    // Made before the thread starts, so that the worker's catch block only has to post it.
    PreparedCall failed ([this, weak] {
        if (weak.lock() == nullptr)
            return;
        FeedbackResult result;
        result.text = feedback_out_of_memory_sentence;
        finishSend (result);
    });
    // form() runs here, on the message thread; the worker gets the copy and reads no control.
    sender = std::thread ([this, input = form(), weak, failed = std::move (failed)]() mutable {
        try
        {
            auto result = sendFeedback (input, &abortSend);
            juce::MessageManager::callAsync ([this, weak, result = std::move (result)] {
                // Checked on the message thread, where the box is also destroyed, so the box
                // cannot vanish between the check and the call.
                if (weak.lock() != nullptr)
                    finishSend (result);
            });
        }
        catch (...)
        {
            // Only memory runs out here; left to escape, it would end the program, and the
            // box would say "Sending..." to the end.
            failed.post();
        }
    });
}

// Calls layOut() rather than refresh(), which would build a new preview and need more memory.
// sending is cleared first so that layOut() can turn Send on again.
void FeedbackBox::endUnsent (const juce::String& sentence) noexcept
{
    sending = false;
    status = sentence; // shares the text made with the box, so it needs no memory now
    try
    {
        layOut();
        repaint();
    }
    catch (...)
    {
        // The controls keep their look until the next change of the form lays them out.
    }
}

void FeedbackBox::finishSend (const FeedbackResult& result)
{
    sending = false;
    status = juce::String::fromUTF8 (result.text.c_str());
    // A message that was not sent stays in the field for another try; the reply address and kind
    // stay in either case.
    if (result.sent)
        message.clear();
    refresh();
}

void FeedbackBox::paint (juce::Graphics& g)
{
    const auto h = previewHeight();
    // The same sum as in layOut(); both must change together, or the status line no longer sits
    // beside the buttons.
    const auto b = h + 376;
    paintDialogBackground (g, getLocalBounds());

    g.setColour (palette::text);
    g.setFont (Look::uiFont (15.0f, 2));
    g.drawText ("Send feedback", juce::Rectangle<int> (24, 16, 300, 28), juce::Justification::centredLeft, false);

    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f));
    g.drawText ("Please don't paste file paths or song names; we never collect audio or file names.",
                juce::Rectangle<int> (24, message.getBottom() + 4, 652, 18), juce::Justification::centredLeft, true);

    g.setColour (palette::raised);
    g.fillRoundedRectangle (juce::Rectangle<int> (24, previewTop, 652, h + 28).toFloat(), 8.0f);

    g.setColour (palette::textFaint);
    g.setFont (Look::uiFont (11.0f, 1));
    g.drawText ("What is sent with your message", juce::Rectangle<int> (36, previewTop + 4, 628, 16),
                juce::Justification::centredLeft, true);
    previewLayout.draw (g, juce::Rectangle<int> (36, previewTop + 22, previewWidth, h).toFloat());

    const bool warning = ! preview.problem.empty();
    if (! warning && status.isEmpty())
        return;
    g.setColour (warning ? palette::amber : palette::accent);
    g.setFont (Look::uiFont (12.0f, 1));
    g.drawFittedText (status.isNotEmpty() ? status : juce::String::fromUTF8 (preview.problem.c_str()),
                      juce::Rectangle<int> (24, b - 22, 332, 36), juce::Justification::centredLeft, 2);
}

} // namespace vm_app
